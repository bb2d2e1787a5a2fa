#include "ui/main/rep_form.h"
#include "ui/tools/frm_options.h"
#include "ui/tools/reg_ex_test_frm.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include "ui/tools/batch_frm.h"
#include "platform/message_box.h"
#include "tests/test_support.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The folder to write pictures to; empty (and the test skipped) unless tests/screenshot.sh runs it.
QString ScreenshotDir() {
    const QString dir = qEnvironmentVariable("SCRIVELMOOR_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

void ShowMainWindow() {
    RepForm* form = RepForm::Instance();
    form->SplashTimer->stop();  // a first run: its About splash would wait modally
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
}

// Saves a picture of the expression tester with a pattern, a replacement and a test text.
TEST(ToolsScreenshot, SavesTheExpressionTester) {
    const QString dir = ScreenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ShowMainWindow();
    RepForm::Existing()->lvButtons_H1->click();
    RegExTestFrm* tester = RegExTestFrm::Existing();
    ASSERT_NE(tester, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tester));
    QString text;
    for (int i = 1; i <= 120; ++i)
        text += QStringLiteral("Item %1 costs %2.%3 EUR\n").arg(i).arg(i * 3).arg(i % 100, 2, 10, QLatin1Char('0'));
    tester->SetTestText(text);
    tester->RText->setText(QStringLiteral("$1,$2 \u20ac"));
    tester->FText->setText(QStringLiteral("(\\d+)\\.(\\d\\d) EUR"));
    QTest::qWait(200);
    EXPECT_TRUE(tester->grab().save(dir + "/reg_ex_test_frm.png"));
    EXPECT_TRUE(SaveFramedPicture(tester, dir + "/reg_ex_test_frm_framed.png"));
}

// Saves a picture of the options dialog as it opens.
TEST(ToolsScreenshot, SavesTheOptionsDialog) {
    const QString dir = ScreenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ShowMainWindow();
    frmOptions* options = frmOptions::Instance();
    options->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    QTest::qWait(200);
    EXPECT_TRUE(options->grab().save(dir + "/frm_options.png"));
    EXPECT_TRUE(SaveFramedPicture(options, dir + "/frm_options_framed.png"));
    options->close();
}

// Saves pictures of the expression library and the batch window as they open, frame included, and
// of a message box.
TEST(ToolsScreenshot, SavesTheLibraryTheBatchWindowAndAMessageBox) {
    const QString dir = ScreenshotDir();
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ShowMainWindow();
    struct Shown {
        QWidget* window;
        const char* file;
    };
    for (const Shown& s : {Shown{RegExLibFrm::Instance(), "reg_ex_lib_frm"}, Shown{BatchFrm::Instance(), "batch_frm"}}) {
        SCOPED_TRACE(s.file);
        s.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(s.window));
        QTest::qWait(300);
        EXPECT_TRUE(SaveFramedPicture(s.window, dir + "/" + s.file + "_framed.png"));
        s.window->close();
    }

    BoxAnswerer boxes;
    boxes.onBox = [&](const SeenBox&) {
        QTest::qWait(300);
        if (QWidget* box = QApplication::activeModalWidget()) {
            EXPECT_TRUE(SaveFramedPicture(box, dir + "/msg_box_framed.png"));
        }
    };
    MsgBox(QStringLiteral("You have chosen to replace this with nothing. Sure?"), MsgIcon::Question, MsgButtons::YesNo);
    EXPECT_EQ(boxes.seen.size(), 1);
}

}  // namespace
