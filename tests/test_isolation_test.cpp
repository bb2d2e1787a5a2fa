#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "app/program_folder.h"
#include "platform/c_registry.h"
#include "platform/message_box.h"
#include "tests/reg_test_support.h"
#include "tests/test_support.h"
#include "ui/main/rep_form.h"
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>

// Two tests in order: the first leaves behind what tests used to leave, the second, in the same
// process, must find none of it. One process per test passes them trivially; the one-process run
// of the test program is what they are for.
namespace {

TEST(TestIsolation, AFirstTestLeavesWindowsABoxSettingsFilesAndAHook) {
    Main({});
    ASSERT_NE(RepForm::Existing(), nullptr);
    RepForm::Existing()->SplashTimer->stop();
    SeedSettings({{"LinePrev", " 7"}});
    WriteFile(ProgramFolder() + "/BatchJobs.txt", "job\r\n");
    WriteFile(QDir::homePath() + "/left.txt", "left");
    App().LinePrev = 7;
    SetEndProgramHook([] { ADD_FAILURE() << "a hook of an ended test ran"; });
    // A box that the window's turn of the message loop would show after the test has ended.
    QTimer::singleShot(0, [] { MsgBox(QStringLiteral("left over"), MsgIcon::Exclamation); });
}

TEST(TestIsolation, TheNextTestFindsAFreshProcess) {
    EXPECT_EQ(RepForm::Existing(), nullptr);
    EXPECT_EQ(LoadedForms::Instance().Count(), 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_EQ(App().LinePrev, AppState{}.LinePrev);
    EXPECT_FALSE(CRegistry().OpenKey(kSettingsKey));
    EXPECT_TRUE(QDir(ProgramFolder()).isEmpty());
    EXPECT_TRUE(QDir(QDir::homePath()).isEmpty());
    EndProgramNow();  // the test program's own hook: nothing happens
    BoxAnswerer boxes;
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.seen.isEmpty());
}

}  // namespace
