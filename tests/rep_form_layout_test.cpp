/*
 * Checks how the main window rearranges its controls when it is resized or its splitter bar is
 * dragged, and how the preview caption is shortened to fit. Resizes go through the real window or
 * straight to ArrangeControlsFor, and drags are sent as mouse events; the resulting positions are
 * then read back in twips, 15 to a pixel. The steps of the large test run on one window and build
 * on each other, so their order matters.
 */
#include "platform/control_geometry.h"
#include "tests/rep_form_fixture.h"
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

enum class Prop { Left, Top, Width, Height };

struct Expect {
    const char* control;
    Prop prop;
    double twips;
};

// Twips are whole pixels times 15, so the results can be compared exactly with the expected
// figures.
double Read(const QWidget* w, Prop p) {
    switch (p) {
    case Prop::Left:
        return TwipsLeft(w);
    case Prop::Top:
        return TwipsTop(w);
    case Prop::Width:
        return TwipsWidth(w);
    case Prop::Height:
        return TwipsHeight(w);
    }
    // Reached only by a value outside the enum; the switch covers the four named ones.
    return 0;
}

const char* Name(Prop p) {
    switch (p) {
    case Prop::Left:
        return "left";
    case Prop::Top:
        return "top";
    case Prop::Width:
        return "width";
    case Prop::Height:
        return "height";
    }
    return "";
}

// The splitter and everything that hangs on it.
std::vector<Expect> Vertical(double dragTop, double prevTop, double lowerHeight, double prevHeight, double rtbHeight,
                             double listHeight, double progressTop) {
    // The figures hang together, which helps when adding a step. In the steps below, with the bar
    // at 3240, the preview frame starts 135 lower (3375), the progress bar sits 150 higher (3090)
    // and the list is 810 less in height (2430). The preview box is 405 lower in height than its
    // frame.
    return {{"DragLine", Prop::Top, dragTop},
            {"PrevFrame", Prop::Top, prevTop},
            {"LowerFrame", Prop::Height, lowerHeight},
            {"PrevFrame", Prop::Height, prevHeight},
            {"RTB1", Prop::Height, rtbHeight},
            {"ListView1", Prop::Height, listHeight},
            {"ProgressBar", Prop::Top, progressTop}};
}

// Widths and lefts that follow the window's width.
std::vector<Expect> Horizontal(double lower, double mid, double prev, double rtb, double inner, double previewLbl,
                               double folderLeft, double startDir, double checksLeft, double libLeft, double findText) {
    // Controls that share a figure move together: both upper frames take the same width, the three
    // check boxes the same left, and the find and replace boxes the same width.
    return {{"LowerFrame", Prop::Width, lower},
            {"MidFrame", Prop::Width, mid},
            {"UpperFrame", Prop::Width, mid},
            {"PrevFrame", Prop::Width, prev},
            {"RTB1", Prop::Width, rtb},
            {"ListView1", Prop::Width, inner},
            {"ProgressBar", Prop::Width, inner},
            {"DragLine", Prop::Width, inner},
            {"PreviewLbl", Prop::Width, previewLbl},
            {"FolderButton", Prop::Left, folderLeft},
            {"StartDir", Prop::Width, startDir},
            {"RegExpFind", Prop::Left, checksLeft},
            {"CaseSensChk", Prop::Left, checksLeft},
            {"WholeWordsChk", Prop::Left, checksLeft},
            {"ShowLibBtn", Prop::Left, libLeft},
            {"FindText", Prop::Width, findText},
            {"RepText", Prop::Width, findText}};
}

// The first list is taken by value, so it can be extended and returned without touching the
// caller's.
std::vector<Expect> Join(std::vector<Expect> a, const std::vector<Expect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RepFormLayout : public RepFormTest {
protected:
    // Gives the real window an outer size in pixels (the platform's frame included); its resize
    // handler runs.
    void ResizeOuter(int widthPx, int heightPx) {
        // resize() sets the size without the frame, so the frame's share is taken off first; it is
        // zero where no frame is drawn.
        const QSize frame = form->frameGeometry().size() - form->size();
        form->resize(widthPx - frame.width(), heightPx - frame.height());
        // The window system may apply the size later, so wait for it. A failed ASSERT leaves only
        // this helper: the calling test goes on, with the failure recorded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().size() == QSize(widthPx, heightPx); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(OuterWidthTwips(form), widthPx * 15.0);
        ASSERT_EQ(OuterHeightTwips(form), heightPx * 15.0);
    }

    // Drags the splitter bar by `dy` pixels with the left button, through the window as the
    // platform delivers the pointer: the moves land outside the bar.
    void Drag(int dy) {
        // The events go to the native window, so the bar's point is mapped to window coordinates.
        // The window must have been shown, or there is no handle.
        QWindow* window = form->windowHandle();
        const QPoint start = form->DragLine->mapTo(form, QPoint(20, 4));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(0, dy / 2));
        QTest::mouseMove(window, start + QPoint(0, dy));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, dy));
    }
};

TEST_F(RepFormLayout, ResizingAndDraggingTheSplitter) {
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Expect> expect;
    };
    const auto startWidths = Horizontal(10215, 8535, 9975, 9855, 9975, 9135, 7980, 3255, 6240, 5760, 4695);
    const auto widths13500 = Horizontal(13155, 11550, 12810, 12765, 12810, 12090, 11055, 6300, 9315, 8820, 7710);
    // Below, H is the outer height. A drag keeps the bar between 2000 and H - 5000: at 9600,
    // dragging 200 pixels down from 1995 would give 4995, is held to 4600 and lands on pixel 307,
    // or 4605. At 6495 the upper limit is 1495, below 2000, and wins in a drag (1500), while a
    // resize puts the bar back to 2000 (1995). A height that would come out negative keeps its
    // last value: at 4995 the preview frame would get -465, so it stays at 1035.
    const Step steps[] = {
        {"10500 x 9600: no width changes",
         [&] { ResizeOuter(700, 640); },
         Join(Vertical(3240, 3375, 6420, 2895, 2490, 2430, 3090), startWidths)},
        {"10501 wide: every width and left follows",
         [&] { form->ArrangeControlsFor(10501, 9600); },
         Join(Vertical(3240, 3375, 6420, 2895, 2490, 2430, 3090),
              Horizontal(10155, 8550, 9810, 9765, 9810, 9090, 8055, 3300, 6315, 5820, 4710))},
        {"13500 x 10500",
         [&] { ResizeOuter(900, 700); },
         Join(Vertical(3240, 3375, 7320, 3795, 3390, 2430, 3090), widths13500)},
        {"back to 10500 wide: the designed widths and lefts again",
         [&] { ResizeOuter(700, 640); },
         Join(Vertical(3240, 3375, 6420, 2895, 2490, 2430, 3090), startWidths)},
        {"drag above 2000",
         [&] { Drag(-150); },  // 2000 twips is 133 pixels, 1995 twips
         Vertical(1995, 2130, 6420, 4140, 3735, 1185, 1845)},
        {"9600 high: drag below 4600",
         [&] { Drag(200); },  // 4600 twips is 307 pixels
         Vertical(4605, 4740, 6420, 1530, 1125, 3795, 4455)},
        {"a move without a button held does nothing",
         [&] { form->DragLine_MouseMove(-3000); },
         Vertical(4605, 4740, 6420, 1530, 1125, 3795, 4455)},
        {"6495 high: the resize keeps the bar at 2000",
         [&] { ResizeOuter(700, 433); },
         Vertical(1995, 2130, 3315, 1035, 630, 1185, 1845)},
        {"6495 high: dragging down stops at H - 5000",
         [&] { Drag(100); },
         Vertical(1500, 1635, 3315, 1530, 1125, 690, 1350)},
        {"then a resize moves the bar to 2000",
         [&] { ResizeOuter(690, 433); },
         Vertical(1995, 2130, 3315, 1035, 630, 1185, 1845)},
        {"4995 high: the preview frame's height would be negative",
         [&] { ResizeOuter(700, 333); },
         Vertical(1995, 2130, 1815, 1035, 630, 1185, 1845)},
        {"3000 high: the lower frame's height too",
         [&] { ResizeOuter(700, 200); },
         Vertical(1995, 2130, 1815, 1035, 630, 1185, 1845)},
    };
    // Controls that never move.
    const std::vector<Expect> fixed = {{"Picture2", Prop::Left, 120},
                                       {"Picture2", Prop::Top, 120},
                                       {"UpperFrame", Prop::Left, 1680},
                                       {"UpperFrame", Prop::Top, 120},
                                       {"MidFrame", Prop::Left, 1680},
                                       {"MidFrame", Prop::Top, 900},
                                       {"LowerFrame", Prop::Left, 60},
                                       {"LowerFrame", Prop::Top, 1980},
                                       {"ListView1", Prop::Top, 660},
                                       {"UpperFrame", Prop::Height, 675},
                                       {"MidFrame", Prop::Height, 1035}};

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Checked after each step, so a drag that does not end on release shows up at once and not
        // in a later step.
        EXPECT_FALSE(form->SplitterDragging);
        for (const auto* list : {&step.expect, &fixed}) {
            for (const Expect& e : *list) {
                const QWidget* w = Find(e.control);
                ASSERT_NE(w, nullptr) << e.control;
                EXPECT_EQ(Read(w, e.prop), e.twips) << e.control << " " << Name(e.prop);
            }
        }
    }
}

TEST_F(RepFormLayout, BarFollowsThePointerWhileAButtonIsHeld) {
    // At this size the bar may travel from 2000 to 4600, so the moves below, to 3540 and 3390,
    // meet no limit.
    ResizeOuter(700, 640);
    QWindow* window = form->windowHandle();
    const QPoint start = form->DragLine->mapTo(form, QPoint(20, 0));
    QTest::mousePress(window, Qt::RightButton, {}, start);  // any button
    EXPECT_TRUE(form->SplitterDragging);
    QTest::mouseMove(window, start + QPoint(0, 20));
    EXPECT_EQ(TwipsTop(form->DragLine), 3240 + 20 * 15);
    // The second move is 10 pixels from the press, not from the previous move, so the bar goes
    // back up to 3390.
    QTest::mouseMove(window, start + QPoint(0, 10));
    EXPECT_EQ(TwipsTop(form->DragLine), 3240 + 10 * 15);
    QTest::mouseRelease(window, Qt::RightButton, {}, start + QPoint(0, 10));
    EXPECT_FALSE(form->SplitterDragging);
    // The preview frame is checked after the release: the bar's 3390 plus 135 is 3525.
    EXPECT_EQ(TwipsTop(form->PrevFrame), 3240 + 150 + 135);
}

TEST_F(RepFormLayout, PreviewCaptionIsShortenedOnAWideResize) {
    const QString title = QStringLiteral(
        " Results 1-100: /home/user/projects/a/rather/long/folder/name/that/"
        "goes/on/and/on/for/quite/a/while/longer/still/and/then/some/more/folders/"
        "before/the/file/itself/comes/at/the/very/end/notes.txt");
    // The window keeps the full text here, apart from the label, whose own text gets shortened.
    form->PreviewTitle = title;
    form->PreviewLbl->setText(title);
    form->PreviewLbl->setToolTip(title);
    form->ArrangeControlsFor(13500, 10500);  // the caption label becomes 12090 twips wide
    const QString caption = form->PreviewLbl->text();
    // 12090 twips are 806 pixels; 96 percent of that is 773.76, and less 50 it rounds to 724.
    const int width = qRound(12090.0 / 15 * 0.96 - 50);  // 724 pixels
    EXPECT_NE(caption, title);
    EXPECT_LE(form->PreviewLbl->fontMetrics().horizontalAdvance(caption), width);
    // The lower bound makes sure the caption uses the room it has and is not cut far shorter than
    // needed.
    EXPECT_GT(form->PreviewLbl->fontMetrics().horizontalAdvance(caption), width - 40);
    EXPECT_TRUE(caption.startsWith(" Results 1-100: /home/"));
    EXPECT_TRUE(caption.endsWith(".../notes.txt"));
    EXPECT_EQ(form->PreviewLbl->toolTip(), title);

    // At 10500 or less the label is back at its designed width, and the caption fits it again.
    form->ArrangeControlsFor(10500, 10500);
    const QString narrow = form->PreviewLbl->text();
    // The same rule for the designed width: 609 pixels give 535.
    EXPECT_LE(form->PreviewLbl->fontMetrics().horizontalAdvance(narrow), qRound(9135.0 / 15 * 0.96 - 50));
    EXPECT_LT(narrow.size(), caption.size());
    EXPECT_TRUE(narrow.endsWith(".../notes.txt"));

    // An emptied caption stays empty.
    form->PreviewLbl->clear();
    // PreviewTitle has not been cleared by this test, so this also shows that the arrangement does
    // not bring the old title back into an empty label.
    form->ArrangeControlsFor(13500, 10500);
    EXPECT_TRUE(form->PreviewLbl->text().isEmpty());
}

}  // namespace
