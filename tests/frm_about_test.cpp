/*
 * Opens the About window from the Help menu and checks its look, its links and the ways to leave
 * it. The menu action returns only when the window closes, so each check runs from a timer set
 * beforehand. Closing unloads the window, and its deferred deletion is carried out before the next
 * step looks for it.
 */
#include "app/loaded_forms.h"
#include "platform/click_label.h"
#include "platform/control_geometry.h"
#include "platform/twips.h"
#include "platform/shell.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/main/frm_about.h"
#include "ui/main/web_pages.h"
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

class AboutTest : public RepFormTest {
protected:
    // Opens the About window from the Help menu and runs `inside` while it is shown.
    template <class Inside>
    void WhileShown(Inside inside) {
        // Set before the menu action, which blocks until the window closes. The captured
        // references stay valid because this call is still waiting.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitUntil([] { return frmAbout::Existing() && frmAbout::Existing()->isVisible(); }));
            inside(frmAbout::Existing());
            // The check may have closed the window itself; otherwise OK must be clicked, or the
            // menu action would not return.
            if (frmAbout::Existing()) QTest::mouseClick(frmAbout::Existing()->CmdOK, Qt::LeftButton);
        });
        form->mAbout->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ShellOpenRecorder shell;
};

TEST_F(AboutTest, ShowsItsTextsAndPicturesModallyOverTheMainWindow) {
    WhileShown([&](frmAbout* about) {
        EXPECT_EQ(about->windowTitle(), "About Scrivelmoor");
        EXPECT_EQ(QApplication::activeModalWidget(), about);
        // The version is written differently in the two windows: "1.1-2" here, "1.1.2" in the main
        // window.
        EXPECT_EQ(about->lblVersion->text(), "Version 1.1-2");
        EXPECT_EQ(form->VLabel->text(), "Version 1.1.2");
        EXPECT_EQ(about->Label->text(), "By");
        EXPECT_EQ(about->Label3->text(), "Click here to check for updates on website");
        EXPECT_TRUE(about->Label3->font().underline());
        EXPECT_TRUE(about->Label3->font().bold());
        EXPECT_EQ(about->Label3->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(about->Image1->pixmap().size(), QSize(245, 47));
        EXPECT_EQ(about->Image2->pixmap().size(), QSize(93, 98));
        for (QWidget* link : {static_cast<QWidget*>(about->Image1),
                              static_cast<QWidget*>(about->Image2),
                              static_cast<QWidget*>(about->Label3)})
            EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(about->Label1->palette().color(QPalette::Window), QColor(Qt::white));
        // Sizes are in twips, 1440 to the inch; at 96 dpi 15 twips make a pixel, so 6270 is 418
        // pixels.
        EXPECT_EQ(PxToTwips(about->width()), 6270);
        EXPECT_EQ(PxToTwips(about->height()), 3945);
        EXPECT_EQ(TwipsLeft(about->CmdOK), 2280);
        EXPECT_EQ(TwipsTop(about->CmdOK), 3480);
        EXPECT_EQ(about->focusWidget(), about->CmdOK);
        // Centred over the main window.
        EXPECT_LE((about->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 2);
        // The panel lies behind the pictures.
        EXPECT_LT(about->children().indexOf(about->Label1), about->children().indexOf(about->Image1));
    });
    EXPECT_EQ(frmAbout::Existing(), nullptr);
}

TEST_F(AboutTest, LinksOpenTheWebPagesAndTheWindowStaysOpen) {
    WhileShown([&](frmAbout* about) {
        QTest::mouseClick(about->Image1, Qt::LeftButton);
        QTest::mouseClick(about->Image2, Qt::LeftButton);
        QTest::mouseClick(about->Label3, Qt::LeftButton);
        QTest::mouseClick(about->Label, Qt::LeftButton);   // "By" does nothing
        QTest::mouseClick(about->Label1, Qt::LeftButton);  // nor does the panel
        EXPECT_TRUE(about->isVisible());
    });
    // Three entries for five clicks, in click order: the second picture and the underlined label
    // lead to the same page.
    EXPECT_EQ(shell.opened, QStringList({kMakerWebPage, kProductWebPage, kProductWebPage}));
}

TEST_F(AboutTest, EveryWayOutUnloadsSoEachShowingIsFresh) {
    QPointer<frmAbout> first;
    WhileShown([&](frmAbout* about) {
        first = about;
        // The changed text would show up again if the next opening reused this window.
        about->lblVersion->setText("changed");
    });
    EXPECT_TRUE(first.isNull());
    WhileShown([&](frmAbout* about) {
        EXPECT_EQ(about->lblVersion->text(), "Version 1.1-2");
        QTest::keyClick(about, Qt::Key_Escape);
    });
    EXPECT_EQ(frmAbout::Existing(), nullptr);
    WhileShown([&](frmAbout* about) { about->close(); });  // the close box
    EXPECT_EQ(frmAbout::Existing(), nullptr);
    // The one form left is the main window.
    EXPECT_EQ(LoadedForms::Instance().Count(), 1);
}

}  // namespace
