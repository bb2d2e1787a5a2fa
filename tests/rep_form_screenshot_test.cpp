#include "app/main_mod.h"
#include "app/program_folder.h"
#include "platform/rich_text_box.h"
#include "ui/main/extract_form.h"
#include "ui/main/frm_about.h"
#include "ui/main/rep_form.h"
#include <QFile>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include "tests/test_support.h"
#include <gtest/gtest.h>

// Saves pictures of the main window at its normal size for a person to look at. Runs only when
// SCRIVELMOOR_SCREENSHOT_DIR names the folder to write to (tests/screenshot.sh under Xvfb).
TEST(RepFormScreenshot, SavesTheMainWindowAtItsNormalSize) {
    const QString dir = qEnvironmentVariable("SCRIVELMOOR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(dir));
    // The welcome text the build puts beside the program.
    ASSERT_TRUE(QFile::copy(QT_TESTCASE_SOURCEDIR "/resources/intro.rtf", ProgramFolder() + "/intro.rtf"));

    RepForm* form = RepForm::Instance();
    form->SplashTimer->stop();  // a first run: its About splash would wait modally
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QTest::qWait(200);

    const QPixmap picture = form->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(dir + "/rep_form.png"));
    // What the display server really shows, frame included where a window manager draws one.
    const QPixmap screen = form->screen()->grabWindow(0);
    EXPECT_TRUE(screen.save(dir + "/screen.png"));
    EXPECT_TRUE(SaveFramedPicture(form, dir + "/rep_form_framed.png"));

    // Wider and taller, with the splitter dragged down: the controls follow.
    form->resize(900, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() == 900 && form->height() == 700; }));
    QWindow* window = form->windowHandle();
    const QPoint bar = form->DragLine->mapTo(form, QPoint(40, 4));
    QTest::mousePress(window, Qt::LeftButton, {}, bar);
    QTest::mouseMove(window, bar + QPoint(0, 60));
    QTest::mouseRelease(window, Qt::LeftButton, {}, bar + QPoint(0, 60));
    QTest::qWait(200);
    EXPECT_TRUE(form->grab().save(dir + "/rep_form_wide.png"));

    // Maximized, and restored again.
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowMaximized; }));
    QTest::qWait(300);
    EXPECT_TRUE(SaveFramedPicture(form, dir + "/rep_form_maximized.png"));
    form->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowNoState; }));
    QTest::qWait(300);
    EXPECT_TRUE(SaveFramedPicture(form, dir + "/rep_form_restored.png"));
}

// The extracted-text window with a few matches, and the About window.
TEST(RepFormScreenshot, SavesTheExtractedTextAndAboutWindows) {
    const QString dir = qEnvironmentVariable("SCRIVELMOOR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(dir));
    SetEndProgramHook([] {});
    RepForm* form = RepForm::Instance();
    form->SplashTimer->stop();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    ExtractForm* extract = ExtractForm::Instance();
    for (const char* match : {"alpha@example.org", "beta@example.net", "gamma@example.com"})
        extract->AppendAtEnd(QString::fromLatin1(match) + "\r\n");
    extract->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extract));
    QTest::qWait(200);
    EXPECT_TRUE(extract->grab().save(dir + "/extract_form.png"));
    EXPECT_TRUE(SaveFramedPicture(extract, dir + "/extract_form_framed.png"));
    extract->hide();

    // Shown without its modal loop, so that the test can take its picture.
    frmAbout* about = frmAbout::Instance();
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    QTest::qWait(200);
    EXPECT_TRUE(about->grab().save(dir + "/about.png"));
    EXPECT_TRUE(SaveFramedPicture(about, dir + "/about_framed.png"));
    about->close();
}
