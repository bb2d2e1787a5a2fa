#pragma once
#include "app/app_state.h"
#include "app/main_mod.h"
#include "platform/events.h"
#include "tests/test_support.h"
#include "ui/main/rep_form.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

// The real main window, started as the program starts, over a temporary folder tree.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEndProgramHook([] {});
        SetYieldIntervalForTest(0);  // every yield takes a turn, so Stop lands where a test wants
        Main({});
        form = RepForm::Existing();
        ASSERT_NE(form, nullptr);
        form->SplashTimer->stop();
        AppState& s = App();
        s.ScanSub = true;
        s.Baks = false;
        s.ClrTxt = true;
        s.PreviewAll = false;
        s.ShowAll = false;
        s.LinePrev = 100;
        s.EndPrev = 25;
        s.MidPrev = 50;
        s.Fname = QStringLiteral("Arial");
        s.Fsize = 10;
        root = tmp.path() + QStringLiteral("/tree/");
        QDir().mkpath(root);
    }

    QString P(const QString& rel) const { return root + rel; }

    void SetInputs(const QString& find, const QString& rep = QString(), const QString& filter = QStringLiteral("*.txt"),
                   const QString& dir = QString()) {
        form->FindText->setEditText(find);
        form->RepText->setEditText(rep);
        form->FilterCombo->setEditText(filter);
        form->StartDir->setEditText(dir.isNull() ? root : dir);
    }

    // Clicks a run button; the boxes that come up are answered in order.
    QList<SeenBox> Click(QPushButton* button, QList<QMessageBox::StandardButton> answers = {}) {
        BoxAnswerer boxes(std::move(answers));
        QTest::mouseClick(button, Qt::LeftButton);
        return boxes.seen;
    }

    // Presses Stop as a user would, once `when` holds while Stop is shown; `poll` asks until then.
    void PressStopWhen(QTimer& poll, std::function<bool()> when) {
        poll.callOnTimeout(form, [this, &poll, when = std::move(when)] {
            if (when() && form->StopBtn->isVisible()) {
                poll.stop();
                QTest::mouseClick(form->StopBtn, Qt::LeftButton);
            }
        });
        poll.start(5);
    }

    QStringList RowNames() const {
        QStringList names;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i)
            names << form->ListView1->topLevelItem(i)->text(0);
        return names;
    }

    QTemporaryDir tmp;
    QString root;
    RepForm* form = nullptr;
};
