#include "ui/main/rep_form.h"
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

// Saves pictures of the main window at its normal size for a person to look at. Runs only when
// SCRIVELMOOR_SCREENSHOT_DIR names the folder to write to (tests/screenshot.sh under Xvfb).
TEST(RepFormScreenshot, SavesTheMainWindowAtItsNormalSize) {
    const QString dir = qEnvironmentVariable("SCRIVELMOOR_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SCRIVELMOOR_SCREENSHOT_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(dir));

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
}
