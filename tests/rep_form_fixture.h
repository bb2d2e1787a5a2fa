#pragma once
#include "app/main_mod.h"
#include "ui/main/rep_form.h"
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The main window, loaded and shown. Closing windows never ends the test process.
class RepFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEndProgramHook([] {});
        form = RepForm::Instance();
        // Each test process starts as a first run, whose About splash would wait modally.
        form->SplashTimer->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    QWidget* Find(const char* name) const { return form->findChild<QWidget*>(QLatin1String(name)); }

    RepForm* form = nullptr;
};
