/*
 * Drives the extracted-text window as a user would and reads the results back from its widgets. It
 * covers the layout in twips, the difference between hiding and really closing, appending text at
 * the end, and saving. Each test fetches the window through ExtractForm::Instance(), and text
 * enters it through AppendAtEnd. Saving is tested with a dialog hook that supplies the file name
 * and a BoxAnswerer that collects the message boxes, so nothing waits for a person.
 */
#include "app/app_state.h"
#include "platform/control_geometry.h"
#include "platform/twips.h"
#include "platform/file_dialog.h"
#include "platform/rich_text_box.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/main/extract_form.h"
#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

using ExtractFormTest = RepFormTest;

TEST_F(ExtractFormTest, ControlsStandInPlace) {
    ExtractForm* extract = ExtractForm::Instance();
    EXPECT_EQ(extract->windowTitle(), "Extracted Text");
    struct Control {
        const char* name;
        const char* caption;
        double left, top, width, height;
    };
    // Positions and sizes are in twips. At 15 twips to the pixel each number is a whole count of
    // pixels, for example 1215 is 81, so the doubles can be compared exactly.
    const Control controls[] = {{"ClearButton", "Clear Text", 120, 120, 1215, 375},
                                {"SaveBtn", "Save Text...", 1560, 120, 1095, 375},
                                {"HideBtn", "Hide", 4680, 120, 735, 375}};
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* b = extract->findChild<QPushButton*>(c.name);
        // Has to be an ASSERT, because the lines below dereference b.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.caption);
        EXPECT_EQ(TwipsLeft(b), c.left);
        EXPECT_EQ(TwipsTop(b), c.top);
        EXPECT_EQ(TwipsWidth(b), c.width);
        EXPECT_EQ(TwipsHeight(b), c.height);
        EXPECT_EQ(b->font().family(), "Times New Roman");
        EXPECT_EQ(b->font().pointSizeF(), 9);
    }
    EXPECT_EQ(extract->HideBtn->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
    // The object name and the member must lead to the same widget.
    ASSERT_EQ(extract->findChild<RichTextBox*>("ExtTxt"), extract->ExtTxt);
    EXPECT_EQ(TwipsLeft(extract->ExtTxt), 120);
    EXPECT_EQ(TwipsTop(extract->ExtTxt), 600);

    extract->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extract));
    EXPECT_EQ(PxToTwips(extract->width()), 5580);
    EXPECT_EQ(PxToTwips(extract->height()), 5175);
    // The text box follows the outer size, to the nearest pixel; the status bar is docked at the
    // bottom.
    EXPECT_NEAR(TwipsWidth(extract->ExtTxt), OuterWidthTwips(extract) - 500, 7.5);
    // The tolerance of 7.5 twips is half a pixel at 15 twips to the pixel, so rounding passes and
    // a whole pixel off fails.
    EXPECT_NEAR(TwipsHeight(extract->ExtTxt), OuterHeightTwips(extract) - 1500, 7.5);
    // QRect::bottom() is top + height - 1, so the last pixel row of the window is height() - 1.
    EXPECT_EQ(extract->StatusBar1->geometry().bottom(), extract->height() - 1);
    EXPECT_EQ(TwipsHeight(extract->StatusBar1), 255);

    extract->resize(700, 500);
    ASSERT_TRUE(WaitUntil([&] { return extract->width() == 700; }));
    EXPECT_NEAR(TwipsWidth(extract->ExtTxt), OuterWidthTwips(extract) - 500, 7.5);
    // Taken while the window is 700 by 500. Under the limits tested next the box must keep this
    // size instead of following the window: 60 pixels are 900 twips of client width, 150 are 2250
    // of height.
    const double width = TwipsWidth(extract->ExtTxt), height = TwipsHeight(extract->ExtTxt);
    extract->resize(60, 150);  // outer width 1000 twips or less, height 2500 or less
    ASSERT_TRUE(WaitUntil([&] { return extract->width() == 60; }));
    // Confirms the premise of the next two checks: a window held at a larger minimum width would
    // not reach the limit.
    EXPECT_LE(OuterWidthTwips(extract), 1000);
    EXPECT_EQ(TwipsWidth(extract->ExtTxt), width);
    EXPECT_EQ(TwipsHeight(extract->ExtTxt), height);
}

TEST_F(ExtractFormTest, CloseBoxAndHideKeepTheTextUntilShutDown) {
    ExtractForm* extract = ExtractForm::Instance();
    extract->AppendAtEnd(QStringLiteral("match one\r\n"));
    form->mViewExtrWin->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(extract));
    // QWidget::close() returns false when the close event is refused, so the window object and its
    // text live on.
    EXPECT_FALSE(extract->close());  // the close box only hides it
    EXPECT_FALSE(extract->isVisible());
    form->mViewExtrWin->trigger();
    // Showing the window again must reuse the hidden one, not build a second.
    EXPECT_EQ(ExtractForm::Existing(), extract);
    EXPECT_TRUE(extract->isVisible());
    EXPECT_EQ(extract->ExtTxt->Text(), "match one\r\n");
    QTest::mouseClick(extract->HideBtn, Qt::LeftButton);
    EXPECT_FALSE(extract->isVisible());
    EXPECT_EQ(extract->ExtTxt->Text(), "match one\r\n");
    QTest::mouseClick(extract->ClearButton, Qt::LeftButton);
    EXPECT_EQ(extract->ExtTxt->Text(), "");
    // With this flag set the window accepts the close. The flag belongs to the application, so it
    // is put back straight afterwards.
    App().ShuttingDown = true;
    EXPECT_TRUE(extract->close());
    App().ShuttingDown = false;
    // Deferred deletion waits for an event loop and processEvents() does not carry it out, so it
    // is sent by hand here. From this line on, extract must not be dereferenced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed window goes
    EXPECT_EQ(ExtractForm::Existing(), nullptr);
}

// A run's block goes at the end wherever the user left the caret or a selection, and the view
// then shows the end.
TEST_F(ExtractFormTest, BlocksGoAtTheEndAndTheViewFollows) {
    ExtractForm* extract = ExtractForm::Instance();
    RichTextBox* box = extract->ExtTxt;
    box->Clear();
    QString lines;
    // Enough lines to overflow the view; otherwise there would be no scroll range to test.
    for (int i = 0; i < 200; ++i) lines += QStringLiteral("line %1\r\n").arg(i);
    extract->AppendAtEnd(lines);
    struct Case {
        const char* name;
        int selStart;  // -1: left where the last block put it
        int selLength;
    };
    // The cases share one box and run in order, each adding a line to the text left by the one
    // before.
    const Case cases[] = {{"caret at the end", -1, 0}, {"caret at the start", 0, 0}, {"a selection", 10, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.selStart >= 0) {
            box->SetSelStart(c.selStart);
            box->SetSelLength(c.selLength);
        }
        QCoreApplication::processEvents();
        const QString before = box->Text();
        extract->AppendAtEnd(QStringLiteral("hit\r\n"));
        EXPECT_EQ(box->Text(), before + "hit\r\n");
        // A line end counts as two characters. The 200 lines make 80 + 810 + 1000 = 1890
        // characters, so after the first "hit" the caret stands at 1895.
        EXPECT_EQ(box->SelStart(), box->Text().size());
        EXPECT_EQ(box->SelLength(), 0);
        QCoreApplication::processEvents();
        QScrollBar* v = box->verticalScrollBar();
        // Without a scroll range the next check would pass with both values at zero.
        EXPECT_GT(v->maximum(), 0);
        EXPECT_EQ(v->value(), v->maximum());
    }
    box->Clear();
}

TEST_F(ExtractFormTest, SaveTextAsksOnlyWhenThereIsTextAndReportsAFailure) {
    QTemporaryDir dir;
    QList<DialogRequest> asked;
    QString answer;
    // The hook captures answer by reference, so each assignment to it below decides what the next
    // dialog returns.
    SetDialogHookForTest([&](const DialogRequest& r) {
        asked.append(r);
        return answer;
    });
    ExtractForm* extract = ExtractForm::Instance();
    BoxAnswerer boxes;
    QTest::mouseClick(extract->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(asked.isEmpty());  // an empty text opens no dialog

    extract->AppendAtEnd(QStringLiteral("naïve €\r\nПуть\r\n"));
    answer = dir.path() + "/matches.txt";
    QTest::mouseClick(extract->SaveBtn, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].nameFilters, QStringList{"Plain Text files (*.txt)"});
    EXPECT_EQ(asked[0].defaultSuffix, "txt");
    // Comparing raw bytes shows that the file is UTF-8 without a byte order mark and keeps its CR
    // LF line ends.
    EXPECT_EQ(ReadFileBytes(answer), QStringLiteral("naïve €\r\nПуть\r\n").toUtf8());

    answer = dir.path() + "/matches.rtf";  // a name typed with "rtf" gives rich text
    QTest::mouseClick(extract->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(ReadFileBytes(answer).startsWith("{\\rtf1"));
    EXPECT_TRUE(boxes.seen.isEmpty());

    answer = dir.path();  // a folder cannot be replaced by a file
    QTest::mouseClick(extract->SaveBtn, Qt::LeftButton);
    // The hook refers to locals of this test, so it is removed before the next ASSERT, which may
    // return early.
    SetDialogHookForTest({});
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_TRUE(boxes.seen[0].text.contains(dir.path())) << boxes.seen[0].text.toStdString();
    EXPECT_TRUE(boxes.seen[0].text.contains("Is a directory")) << boxes.seen[0].text.toStdString();
    // A failed save must leave the text in the window, so the user can try another name.
    EXPECT_EQ(extract->ExtTxt->Text(), QStringLiteral("naïve €\r\nПуть\r\n"));
}

}  // namespace
