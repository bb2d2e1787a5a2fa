/*
 * Draws search hits in the main window's preview box and compares the result, text and colours
 * together, with expected strings. The box is read back as tagged text, from which helpers pick
 * out matches and line numbers. A combined block comes from calling RenderPreview directly or from
 * a whole search run; a single-file page needs a current row, page bounds and a pattern in App()
 * before ShowPreview is called. Drawing processes events while it works, and the later tests use
 * timers to send clicks, new searches or a close into the middle of it.
 */
#include "engine/find_replace.h"
#include "platform/click_label.h"
#include "platform/control_geometry.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "tests/run_fixture.h"
#include "ui/main/hit_preview.h"
#include "ui/main/result_list.h"
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <random>

namespace {

// The box read back run by run: black plain text as it stands, every other run as {tag:text}
// with H for grey bold (a block's header), N for blue bold (line number, gap marker), M for red
// bold (a match). Touching runs of one look are one run.
QString Markup(const RichTextBox* box) {
    const QString text = box->Text();
    QString out;
    // A run's start and length are positions in the whole text, so the pieces joined in order give
    // the full text again with the tags added.
    for (int i = 0; i < box->RunCount(); ++i) {
        const TextRun run = box->RunAt(i);
        const QString piece = text.mid(run.start, run.length);
        // QColor::rgb carries an opaque alpha byte; masking it leaves a plain RRGGBB value to
        // compare.
        const QRgb rgb = run.format.color.rgb() & 0xFFFFFF;
        const bool bold = run.format.bold;
        if (rgb == 0x000000 && !bold) {
            out += piece;
            continue;
        }
        // A look without a letter of its own is tagged with its colour name, plus "b" if bold. Red
        // text that is not bold comes out as {#ff0000:...}, so a wrong format fails the comparison
        // instead of passing for a match.
        QString tag = QStringLiteral("%1%2").arg(run.format.color.name(), bold ? "b" : "");
        if (bold && rgb == 0x808080) tag = "H";
        if (bold && rgb == 0x0000FF) tag = "N";
        if (bold && rgb == 0xFF0000) tag = "M";
        out += "{" + tag + ":" + piece + "}";
    }
    return out;
}

// The texts of the runs with the given tag.
QStringList Tagged(const RichTextBox* box, const QString& tag) {
    // The piece ends at the first closing brace, so texts used with this helper must not contain
    // one. Colour-name tags begin with #, which \w does not match, so they are not found here.
    static const QRegularExpression piece(QStringLiteral("\\{(\\w+):([^}]*)\\}"));
    QStringList out;
    for (const QRegularExpressionMatch& m : piece.globalMatch(Markup(box)))
        if (m.captured(1) == tag) out << m.captured(2);
    return out;
}

// The line numbers shown, in order.
QList<int> LineNumbers(const RichTextBox* box) {
    // Gap markers have the same tag as line numbers; asking for six or more digits and the bar
    // leaves them out. toInt drops the padding, so "000007 | " gives 7.
    static const QRegularExpression prefix(QStringLiteral("^(\\d{6,}) \\| $"));
    QList<int> out;
    for (const QString& t : Tagged(box, "N")) {
        const QRegularExpressionMatch m = prefix.match(t);
        if (m.hasMatch()) out << m.captured(1).toInt();
    }
    return out;
}

// An empty box gives false, so a page that drew nothing cannot pass the font check.
bool AllInFont(const RichTextBox* box, const QString& name, double size) {
    for (int i = 0; i < box->RunCount(); ++i) {
        const RunFormat f = box->RunAt(i).format;
        if (f.fontName != name || f.fontSize != size) return false;
    }
    return box->RunCount() > 0;
}

// The line break belongs to the grey run and so stands inside the braces. This is the form for a
// block that shows all its hits; a shortened one also names the number shown.
QString Header(const QString& path, int found) {
    return QStringLiteral("{H:%1  (%2 Found)\r\n}").arg(path).arg(found);
}

// Lines "line N cat", CR LF, for N from 1.
QByteArray NumberedHits(int n) {
    QByteArray bytes;
    for (int i = 1; i <= n; ++i) bytes += "line " + QByteArray::number(i) + " cat\r\n";
    return bytes;
}

// Adds ways to draw one block or one page without a search run, on top of the form and temporary
// files that the base fixture supplies.
class HitPreviewTest : public RunTest {
protected:
    // The base set-up goes first because form is used below. A StopRequested left on by an earlier
    // test would cut combined blocks short after their first hit.
    void SetUp() override {
        RunTest::SetUp();
        App().ShowLineNos = true;
        App().StopRequested = false;
        box = form->RTB1;
    }

    // A combined block of `content` alone in the box, read back.
    QString Block(const QString& content, const QString& pattern = QStringLiteral("cat")) {
        // Blocks are added after what the box already holds, so it is emptied first. The pattern
        // is passed in, so App().LastPattern plays no part here.
        box->Clear();
        form->RenderPreview(content, "P", pattern, true);
        return Markup(box);
    }

    // A result row for a file written with `bytes`.
    QTreeWidgetItem* AddRow(const QString& rel, const QByteArray& bytes, int matches) {
        // Folder and name are in separate columns, and the folder ends in a slash so that column 1
        // followed by column 0 is the path. The match count is whatever the caller states; it is
        // not counted from the bytes. The list owns the row once it is added.
        WriteFile(P(rel), bytes);
        auto* item = new QTreeWidgetItem;
        const QFileInfo info(P(rel));
        item->setText(0, info.fileName());
        item->setText(1, info.absolutePath() + "/");
        item->setText(2, QString::number(matches));
        form->ListView1->addTopLevelItem(item);
        return item;
    }

    // Selects the row and draws its first page, as a click on it does.
    void ShowFirstPage(QTreeWidgetItem* row) {
        // Row and bounds must be in place before ShowPreview reads them. Bounds count from 1 and
        // include both ends, so 100 hits per page asks for 1 to 100; drawing lowers the end if the
        // file has fewer. The call returns after the drawing has ended, even though events are
        // handled inside it.
        form->ListView1->setCurrentItem(row);
        form->PageFirstHit = 1;
        form->PageLastHit = App().LinePrev;
        form->ShowPreview();
    }

    // This is the text as displayed, which may be shortened; PreviewTitle holds it in full.
    QString Caption() const { return form->PreviewLbl->text(); }

    // Set in SetUp and valid only as long as the form lives.
    RichTextBox* box = nullptr;
};

TEST(ClipToLine, KeepsTheTextUpToTheFirstOrAfterTheLastLineBreak) {
    struct Case {
        QString text;
        bool fromEnd;
        QString expected;
    };
    // CR and LF each count as a break on their own: "a\rb\nc" gives "c" from the end and "a" from
    // the start. Text without a break stays whole, and a break at the kept edge leaves nothing.
    const Case cases[] = {
        {"ab\r\ncd", true, "cd"},
        {"ab\r\ncd", false, "ab"},
        {"a\rb\nc", true, "c"},
        {"a\rb\nc", false, "a"},
        {"abc", true, "abc"},
        {"abc", false, "abc"},
        {"abc\n", true, ""},
        {"\nabc", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipToLine(c.text, c.fromEnd).toString(), c.expected) << c.text.toStdString() << c.fromEnd;
}

TEST_F(HitPreviewTest, DrawsEachHitInItsLineWithContextGapsAndLineNumbers) {
    // The 60 characters all differ, so a half cut one place too early or too late shows in the
    // comparison.
    const QString gap60 = "abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY0123456789";
    const QString gap62 = gap60 + "!?";
    struct Case {
        // EndPrev limits the text before a line's first hit and after its last one; MidPrev limits
        // the text between two hits on a line. The defaults let a case state just the limits it
        // varies.
        const char* name;
        QString content;
        int found;
        QString body;  // what follows the header
        int endPrev = 25;
        int midPrev = 50;
        bool lineNos = true;
    };
    // A gap up to MidPrev is shown whole; a longer one keeps half of MidPrev at each end around a
    // marker. The half is rounded to the even neighbour: 51 gives 25.5 and so 26, 5 gives 2.5 and
    // so 2, 1 gives 0.5 and so 0. Breaks not counted as lines still cut the text: with MidPrev 6
    // the gap "ab\ncd\nef" has halves "ab\n" and "\nef". The left one keeps what follows its last
    // break, the right one what precedes its first, so both end up empty.
    const Case cases[] = {
        {"line 7", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\nxx cat yy\r\n", 1, "{N:000007 | }xx {M:cat} yy\r\n\r\n"},
        {"seven-digit line number", QString(1234566, u'\n') + "cat", 1, "{N:1234567 | }{M:cat}\r\n\r\n"},
        {"CR-only lines count the CRs", "one\rtwo\rx cat\r", 1, "{N:000003 | }x {M:cat}\r\n\r\n"},
        {"a lone LF in a CR LF text opens no numbered line", "a\nb\r\ncat", 1, "{N:000002 | }{M:cat}\r\n\r\n"},
        {"one CR LF after thousands of lone CRs makes CR LF the sequence",
         QString("x\r").repeated(3000) + "cat\r\n",
         1,
         "{N:000001 | }{M:cat}\r\n\r\n"},
        {"context from the line's start only",
         "first line\r\n0123456789cat",
         1,
         "{N:000002 | }0123456789{M:cat}\r\n\r\n"},
        {"context and tail bounded by EndPrev", "abcdefcatghijkl", 1, "{N:000001 | }def{M:cat}ghi\r\n\r\n", 3},
        {"tail of a line before the next line",
         "cat tail one\r\nx cat y",
         2,
         "{N:000001 | }{M:cat} tail one\r\n{N:000002 | }x {M:cat} y\r\n\r\n"},
        {"gap of 10 in full", "cat0123456789cat", 2, "{N:000001 | }{M:cat}0123456789{M:cat}\r\n\r\n"},
        {"gap of exactly MidPrev in full",
         "cat0123456789cat",
         2,
         "{N:000001 | }{M:cat}0123456789{M:cat}\r\n\r\n",
         25,
         10},
        {"gap of 60: 25, marker, 25",
         "cat" + gap60 + "cat",
         2,
         "{N:000001 | }{M:cat}" + gap60.left(25) + "{N: ... }" + gap60.right(25) + "{M:cat}\r\n\r\n"},
        {"MidPrev 51 gives halves of 26",
         "cat" + gap62 + "cat",
         2,
         "{N:000001 | }{M:cat}" + gap62.left(26) + "{N: ... }" + gap62.right(26) + "{M:cat}\r\n\r\n",
         25,
         51},
        {"MidPrev 5 gives halves of 2", "cat123456cat", 2, "{N:000001 | }{M:cat}12{N: ... }56{M:cat}\r\n\r\n", 25, 5},
        {"MidPrev 1 gives halves of 0", "cat12cat", 2, "{N:000001 | }{M:cat}{N: ... }{M:cat}\r\n\r\n", 25, 1},
        {"adjacent hits: nothing between them", "catcat", 2, "{N:000001 | }{M:catcat}\r\n\r\n"},
        {"a gap is cut at a lone CR", "cat 12\r34 cat\r\n", 2, "{N:000001 | }{M:cat}34 {M:cat}\r\n\r\n"},
        {"halves of a long gap are cut on their own sides",
         "catab\ncd\nefcat\r\n",
         2,
         "{N:000001 | }{M:cat}{N: ... }{M:cat}\r\n\r\n",
         25,
         6},
        {"without line numbers", "a\nb cat c", 1, "b {M:cat} c\r\n\r\n", 25, 50, false},
        {"no hit: only the tail of the text's start", "abc\ndef", 0, "abc\r\n\r\n"},
    };
    for (const Case& c : cases) {
        // All three limits are set for every case, so nothing carries over from the case before.
        App().EndPrev = c.endPrev;
        App().MidPrev = c.midPrev;
        App().ShowLineNos = c.lineNos;
        EXPECT_EQ(Block(c.content), Header("P", c.found) + c.body) << c.name;
        // Drawing a combined block sets the page bounds itself. A text without hits leaves the
        // range 1 to 0.
        EXPECT_EQ(form->PageFirstHit, 1) << c.name;
        EXPECT_EQ(form->PageLastHit, c.found) << c.name;
    }
}

TEST_F(HitPreviewTest, LineNumbersAreTheLineBreaksInAllTheTextBeforeEachHit) {
    // Hits on the line-break characters themselves put page boundaries between CR and LF.
    struct Case {
        const char* name;
        QString alphabet;
        QString sequence;
    };
    // Letters are repeated to weight the random choice. The CR LF alphabet yields whole pairs as
    // well as lone CRs and LFs, and the lone ones must not be counted there.
    const Case cases[] = {
        {"CR LF", "ac\r\n\r\n", "\r\n"},
        {"CR", "aac\r", "\r"},
        {"LF", "aac\n", "\n"},
    };
    // Limits this large keep all hits on one page and leave no gap long enough for a marker.
    App().LinePrev = 1000000;
    App().MidPrev = 1000000;
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases) {
        QString text;
        for (int i = 0; i < 4000; ++i) text += c.alphabet[int(random() % c.alphabet.size())];
        // The line of each hit as the text before it counts it, kept where a new line opens.
        QList<int> expected;
        int last = 0;
        for (int i = 0; i < text.size(); ++i) {
            // These are the characters the pattern below matches; an "a" is never a hit.
            if (text[i] != u'c' && text[i] != u'\r' && text[i] != u'\n') continue;
            const QString before = text.left(i);
            const int line = 1 + int(before.size() - ReplaceText(before, c.sequence, "", 1, 2147483647, 0).size()) /
                                     int(c.sequence.size());
            // A number is drawn at the first hit of a line only, so a line is recorded when it is
            // higher than the last one.
            if (line > last) expected << line;
            last = line;
        }
        Block(text, "c|[\\r\\n]");
        EXPECT_EQ(LineNumbers(box), expected) << c.name;
        // Guards against a text with so few lines that equal lists would prove little.
        EXPECT_GT(expected.size(), 100) << c.name;
    }
}

TEST_F(HitPreviewTest, PagesOfAFileWithMoreHitsThanAPageHolds) {
    WriteFile(P("many.txt"), NumberedHits(250));
    const QString path = P("many.txt");

    // Combined: the header names both counts, and the first page of hits follows.
    App().PreviewAll = true;
    // A real run is used here, so the header and the row come from the search itself and not from
    // test data.
    SetInputs("cat");
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    EXPECT_TRUE(Markup(box).startsWith("{H:" + path + "  (250 Found - 100 Shown)\r\n}{N:000001 | }line 1 {M:cat}\r\n"));
    EXPECT_EQ(Tagged(box, "M").size(), 100);
    EXPECT_EQ(LineNumbers(box).last(), 100);
    // The closing blank line is drawn even though 150 hits are left out.
    EXPECT_TRUE(Markup(box).endsWith("{N:000100 | }line 100 {M:cat}\r\n\r\n"));
    EXPECT_EQ(form->PageFirstHit, 1);
    EXPECT_EQ(form->PageLastHit, 100);

    // Single-file pages, turned with the page labels.
    App().PreviewAll = false;
    // Changed after the run, to show that the font is read when a page is drawn.
    App().Fname = "Courier New";
    App().Fsize = 12;
    ShowFirstPage(form->ListView1->topLevelItem(0));
    struct Page {
        int first, last;
        bool back, fwd;
    };
    // The last page stops at hit 250 and not 300. Turning back from it must still go back by a
    // full page, from 201 to 101, not by the 50 hits it shows.
    const Page pages[] = {
        {1, 100, false, true}, {101, 200, true, true}, {201, 250, true, false}, {101, 200, true, true}};
    for (int i = 0; i < 4; ++i) {
        const Page& p = pages[i];
        // Page 0 is already drawn. Pages 1 and 2 are reached forwards and page 3 by one step back.
        if (i == 3) QTest::mouseClick(form->LineBackButton, Qt::LeftButton);
        else if (i > 0) QTest::mouseClick(form->LineFwdButton, Qt::LeftButton);
        const QString title = QStringLiteral(" Results %1-%2: ").arg(p.first).arg(p.last) + path;
        EXPECT_EQ(form->PreviewTitle, title) << i;
        EXPECT_EQ(Caption(), title) << i;
        EXPECT_EQ(form->PreviewLbl->toolTip(), title) << i;
        EXPECT_EQ(form->LineBackButton->isEnabled(), p.back) << i;
        EXPECT_EQ(form->LineFwdButton->isEnabled(), p.fwd) << i;
        const QList<int> lines = LineNumbers(box);
        // Stops the test on a wrong count, since first and last may not be called on an empty
        // list.
        ASSERT_EQ(lines.size(), p.last - p.first + 1) << i;
        EXPECT_EQ(lines.first(), p.first) << i;
        EXPECT_EQ(lines.last(), p.last) << i;
        EXPECT_EQ(Tagged(box, "M").size(), p.last - p.first + 1) << i;
        EXPECT_TRUE(Markup(box).startsWith(
            QStringLiteral("{N:%1 | }line %2 {M:cat}\r\n").arg(p.first, 6, 10, QChar(u'0')).arg(p.first)))
            << i;
        EXPECT_TRUE(AllInFont(box, "Courier New", 12)) << i;
        // The caret returns to the start after the text has been added, so the page is not left at
        // its end.
        EXPECT_EQ(box->SelStart(), 0) << i;
        EXPECT_TRUE(box->isEnabled()) << i;
    }
}

TEST_F(HitPreviewTest, CombinedBlocksFollowEachOtherThroughARun) {
    WriteFile(P("a.txt"), "one cat\n");
    WriteFile(P("b.txt"), "two cat cat\n");
    App().PreviewAll = true;
    SetInputs("cat");
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    QString expected;
    for (int i = 0; i < 2; ++i) {
        // Expected text follows the order of the rows, since the order in which the two files are
        // found is not fixed.
        const QTreeWidgetItem* row = form->ListView1->topLevelItem(i);
        const QString path = row->text(1) + row->text(0);
        expected += row->text(0) == "a.txt" ? Header(path, 1) + "{N:000001 | }one {M:cat}\r\n\r\n"
                                            : Header(path, 2) + "{N:000001 | }two {M:cat} {M:cat}\r\n\r\n";
    }
    // Nothing is cleared between files: the second header follows directly on the first block's
    // blank line.
    EXPECT_EQ(Markup(box), expected);
    EXPECT_TRUE(AllInFont(box, "Arial", 10));
}

TEST_F(HitPreviewTest, LongPathIsShortenedToTheCaptionLabel) {
    // Sixty nested folders add 300 characters to the path, too wide for the label.
    const QString rel = QString("deep/").repeated(60) + "long.txt";
    QTreeWidgetItem* row = AddRow(rel, "a cat\n", 1);
    // There was no search run, so the pattern that one would leave behind is set by hand. With it
    // empty, nothing would be drawn.
    App().LastPattern = "cat";
    ShowFirstPage(row);
    const QString title = " Results 1-1: " + P(rel);
    EXPECT_EQ(form->PreviewTitle, title);
    EXPECT_EQ(form->PreviewLbl->toolTip(), title);
    // The space allowed for the caption is 96 percent of the label's width in pixels, rounded to a
    // whole number.
    const int width = CInt32(TwipsWidth(form->PreviewLbl) / kTwipsPerPixelX * 0.96);
    EXPECT_NE(Caption(), title);
    // Folders in the middle give way to dots, while the hit range and the file name remain
    // readable.
    EXPECT_TRUE(Caption().startsWith(" Results 1-1: "));
    EXPECT_TRUE(Caption().endsWith(".../long.txt"));
    EXPECT_LE(form->PreviewLbl->fontMetrics().horizontalAdvance(Caption()), width);
}

TEST_F(HitPreviewTest, RowWithoutMatchesOrRunWithoutPatternDrawsNothing) {
    struct Case {
        const char* name;
        int matches;
        QString lastPattern;
        QString text;     // the box afterwards
        QString caption;  // the caption afterwards
    };
    // The two cases differ in what they leave behind: a row with no matches empties box and
    // caption, while an empty pattern touches neither.
    const Case cases[] = {
        {"row with 0 matches", 0, "cat", "", ""},
        {"queue mode left no pattern", 1, "", "old text", "old caption"},
    };
    QTreeWidgetItem* row = nullptr;
    for (const Case& c : cases) {
        // Deleting a row also takes it out of the list. On the first pass the pointer is null,
        // which delete accepts.
        delete row;
        row = AddRow("a.txt", "a cat\n", c.matches);
        App().LastPattern = c.lastPattern;
        // Old contents are put in first so that "emptied" can be told from "left alone".
        box->SetText("old text");
        form->PreviewLbl->setText("old caption");
        form->LineFwdButton->setEnabled(true);
        ShowFirstPage(row);
        EXPECT_EQ(box->Text(), c.text) << c.name;
        EXPECT_EQ(Caption(), c.caption) << c.name;
        EXPECT_TRUE(form->LineFwdButton->isEnabled()) << c.name;  // the page labels keep their state
    }
}

TEST_F(HitPreviewTest, StopEndsACombinedBlockButNeverASingleFilePage) {
    App().StopRequested = true;
    // The first hit is still drawn, and the rest of its line follows as plain text within EndPrev.
    // The header names all three hits, because they are counted before drawing stops.
    EXPECT_EQ(Block("cat x cat y cat"), Header("P", 3) + "{N:000001 | }{M:cat} x cat y cat\r\n\r\n");

    QTreeWidgetItem* row = AddRow("many.txt", NumberedHits(150), 150);
    App().LastPattern = "cat";
    ShowFirstPage(row);
    // The flag is still on, yet the page shows its full 100 hits.
    EXPECT_EQ(LineNumbers(box).size(), 100);
    EXPECT_TRUE(Markup(box).endsWith("{N:000100 | }line 100 {M:cat}\r\n\r\n"));
}

TEST_F(HitPreviewTest, CaseSensitiveBoxIsReadWhenThePageIsDrawn) {
    WriteFile(P("a.txt"), "Cat cat CAT\n");
    SetInputs("cat");
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    QTreeWidgetItem* row = form->ListView1->topLevelItem(0);
    EXPECT_EQ(row->text(2), "3");
    ShowFirstPage(row);
    EXPECT_EQ(Tagged(box, "M"), (QStringList{"Cat", "cat", "CAT"}));

    // The row keeps its count of 3 from the run. The page is matched afresh with the box now
    // checked, so it finds one hit and its caption says 1-1.
    form->CaseSensChk->setChecked(true);
    ShowFirstPage(row);
    EXPECT_EQ(Markup(box), "{N:000001 | }Cat {M:cat} CAT\r\n\r\n");
    EXPECT_EQ(form->PreviewTitle, " Results 1-1: " + P("a.txt"));
    EXPECT_FALSE(form->LineFwdButton->isEnabled());

    // A page without hits: the start of the text, and a range that ends before it starts.
    App().LastPattern = "cAt";
    // With case still sensitive, "cAt" occurs nowhere in the file.
    ShowFirstPage(row);
    EXPECT_EQ(Markup(box), "Cat cat CAT\r\n\r\n");
    EXPECT_EQ(form->PreviewTitle, " Results 1-0: " + P("a.txt"));
}

TEST_F(HitPreviewTest, FailedDrawingShowsUnableToShowFile) {
    struct Case {
        const char* name;
        int endPrev = 25;
        int midPrev = 50;
        int pageFirst = 1;
        QString pattern = "cat";
        QString caption;    // what the drawing had set before it failed
        bool back = false;  // "<" as the drawing left it
    };
    const QString path = P("a.txt");
    const Case cases[] = {
        {"pattern that does not compile", 25, 50, 1, "(", ""},
    };
    // The row claims two matches, so drawing goes ahead and fails at the pattern, not at the check
    // for rows without matches.
    QTreeWidgetItem* row = AddRow("a.txt", "a cat and a cat\n", 2);
    form->ListView1->setCurrentItem(row);
    for (const Case& c : cases) {
        App().EndPrev = c.endPrev;
        App().MidPrev = c.midPrev;
        App().LastPattern = c.pattern;
        form->PageFirstHit = c.pageFirst;
        // Both ends are included, hence the minus one: a start of 1 with 100 hits per page ends at
        // 100.
        form->PageLastHit = c.pageFirst + App().LinePrev - 1;
        form->ShowPreview();
        // The message replaces the page, and the box must be enabled again although the drawing
        // did not finish normally.
        EXPECT_EQ(box->Text(), "Unable to show file.") << c.name;
        EXPECT_TRUE(box->isEnabled()) << c.name;
        EXPECT_EQ(Caption(), c.caption) << c.name;
        EXPECT_EQ(form->LineBackButton->isEnabled(), c.back) << c.name;
    }
}

// A negative EndPrev or MidPrev lays the hits out as 0 does, and keeps the setting as typed; a
// page that would start below the first hit starts at it.
TEST_F(HitPreviewTest, NegativeLimitsCountAsZeroAndPagesStartAtTheFirstHit) {
    struct Case {
        const char* name;
        int endPrev, midPrev, pageFirst;
        QString body;
        QString caption;
    };
    const QString path = P("a.txt");
    const QString bothWhole = "{N:000001 | }a {M:cat} and a {M:cat} b\r\n\r\n";
    // EndPrev below 0 removes "a " and " b" at the outer ends, but the 7 characters between the
    // hits stay because MidPrev is 50. MidPrev at or below 0 leaves just the marker between them.
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"EndPrev -1", -1, 50, 1, "{N:000001 | }{M:cat} and a {M:cat}\r\n\r\n", " Results 1-2: " + path},
        {"EndPrev far below 0", -2147483647 - 1, 50, 1, "{N:000001 | }{M:cat} and a {M:cat}\r\n\r\n",
         " Results 1-2: " + path},
        {"MidPrev -2 with two hits on a line", 25, -2, 1, "{N:000001 | }a {M:cat}{N: ... }{M:cat} b\r\n\r\n",
         " Results 1-2: " + path},
        {"MidPrev 0 as the same", 25, 0, 1, "{N:000001 | }a {M:cat}{N: ... }{M:cat} b\r\n\r\n",
         " Results 1-2: " + path},
        {"page start 0", 25, 50, 0, bothWhole, " Results 1-2: " + path},
        {"page start -79", 25, 50, -79, bothWhole, " Results 1-2: " + path},
    };
    QTreeWidgetItem* row = AddRow("a.txt", "a cat and a cat b\n", 2);
    form->ListView1->setCurrentItem(row);
    App().LastPattern = "cat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().EndPrev = c.endPrev;
        App().MidPrev = c.midPrev;
        form->PageFirstHit = c.pageFirst;
        // The end is worked out from the raw start: -79 with 100 hits per page asks for -79 to 20,
        // which still covers both hits, and the caption must say 1-2.
        form->PageLastHit = c.pageFirst + App().LinePrev - 1;
        form->ShowPreview();
        EXPECT_EQ(Markup(box), c.body);
        EXPECT_EQ(form->PreviewTitle, c.caption);
        EXPECT_FALSE(form->LineBackButton->isEnabled());
        // The limit is raised to 0 for the layout only; the stored settings must come through
        // unchanged.
        EXPECT_EQ(App().EndPrev, c.endPrev);
        EXPECT_EQ(App().MidPrev, c.midPrev);

        // The combined block of a run lays out the same way.
        box->Clear();
        // RenderPreview adds to the box, so the page drawn above has to be cleared before this
        // block is compared.
        form->RenderPreview("a cat and a cat b\n", "P", "cat", true);
        EXPECT_EQ(Markup(box), Header("P", 2) + c.body);
    }
}

// Turning back after the hits per page were raised starts the page at the first hit.
TEST_F(HitPreviewTest, BackAfterRaisingTheHitsPerPageStartsAtTheFirstHit) {
    WriteFile(P("many.txt"), NumberedHits(250));
    SetInputs("cat");
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    // Smaller pages than the run used, so that several turns are possible in 250 hits.
    App().LinePrev = 20;
    ShowFirstPage(form->ListView1->topLevelItem(0));
    // Five turns of 20 hits lead from 1 to 101.
    for (int i = 0; i < 5; ++i) QTest::mouseClick(form->LineFwdButton, Qt::LeftButton);
    ASSERT_EQ(form->PageFirstHit, 101);
    // Going back 200 from 101 would give -99. The page must start at 1 and still hold 200 hits,
    // not end where a start of -99 would put it.
    App().LinePrev = 200;
    QTest::mouseClick(form->LineBackButton, Qt::LeftButton);
    EXPECT_EQ(form->PageFirstHit, 1);
    EXPECT_EQ(form->PreviewTitle, " Results 1-200: " + P("many.txt"));
    const QList<int> lines = LineNumbers(box);
    ASSERT_EQ(lines.size(), 200);
    EXPECT_EQ(lines.first(), 1);
    EXPECT_FALSE(form->LineBackButton->isEnabled());
    // Fifty hits remain after the first 200.
    EXPECT_TRUE(form->LineFwdButton->isEnabled());
}

TEST_F(HitPreviewTest, SwitchingTheCombinedPreview) {
    QTreeWidgetItem* row = AddRow("a.txt", "a cat\n", 1);
    form->ListView1->setCurrentItem(row);
    App().LastPattern = "cat";
    App().Fname = "Courier New";
    App().Fsize = 14;
    form->PageFirstHit = 1;
    form->PageLastHit = 100;
    // A marked tooltip shows that switching clears the caption but leaves the tooltip alone.
    form->PreviewLbl->setToolTip("kept");
    form->PreviewLbl->setText("caption");

    // trigger acts like a choice from the menu: it flips the check mark and runs the action's
    // handler.
    form->mAllFound->trigger();
    EXPECT_TRUE(App().PreviewAll);
    EXPECT_TRUE(form->mAllFound->isChecked());
    EXPECT_EQ(box->Text(), "Preview will not be updated until the search is performed again.");
    EXPECT_EQ(box->FormatAt(0).fontName, "Courier New");
    EXPECT_EQ(box->FormatAt(0).fontSize, 14);
    EXPECT_EQ(Caption(), "");
    EXPECT_EQ(form->PreviewLbl->toolTip(), "kept");

    // The page labels do nothing while the combined preview is on.
    form->LineFwdButton->setEnabled(true);
    // The label was enabled by hand just before, since a disabled widget would ignore the click
    // whatever the mode.
    QTest::mouseClick(form->LineFwdButton, Qt::LeftButton);
    EXPECT_EQ(form->PageFirstHit, 1);
    EXPECT_EQ(box->Text(), "Preview will not be updated until the search is performed again.");

    form->mAllFound->trigger();
    EXPECT_FALSE(App().PreviewAll);
    EXPECT_FALSE(form->mAllFound->isChecked());
    // Switching back draws the current row at once, without a new click on it. The bounds 1 to 100
    // set earlier shrink to the one hit there is.
    EXPECT_EQ(Markup(box), "{N:000001 | }a {M:cat}\r\n\r\n");
    EXPECT_EQ(Caption(), " Results 1-1: " + P("a.txt"));
}

TEST_F(HitPreviewTest, ANewerDrawingDuringAYieldTakesTheBoxOver) {
    QTreeWidgetItem* first = AddRow("a.txt", NumberedHits(5), 5);
    QTreeWidgetItem* second = AddRow("b.txt", "only one cat\n", 1);
    App().LastPattern = "cat";
    // The newer drawing comes in the first drawing's yield before its first hit, or after its
    // third hit, as a click on another row would.
    for (const int atYield : {1, 4}) {
        bool disabledWhileDrawing = false;
        int yields = 0;
        QTimer probe;
        // A timer with interval 0 fires whenever events are processed, so its timeouts can stand
        // for the drawing's yields.
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, form, [&] {
            if (++yields < atYield) return;
            // Stopped before the inner drawing starts, as that one yields too and would run this
            // handler again.
            probe.stop();
            // A disabled box is the sign that the outer drawing is still in progress.
            disabledWhileDrawing = !box->isEnabled();
            // The newer page is drawn completely inside this handler. Only then does the older
            // drawing continue, and it must notice that it was overtaken and add nothing.
            ShowFirstPage(second);
        });
        probe.start();
        ShowFirstPage(first);
        // Confirms that the newer drawing came at the intended yield: 1 is before the first hit, 4
        // follows three hits.
        EXPECT_EQ(yields, atYield);
        EXPECT_TRUE(disabledWhileDrawing) << atYield;
        EXPECT_EQ(Markup(box), "{N:000001 | }only one {M:cat}\r\n\r\n") << atYield;
        EXPECT_EQ(form->PreviewTitle, " Results 1-1: " + P("b.txt")) << atYield;
        EXPECT_TRUE(box->isEnabled()) << atYield;
    }
}

// A request that comes in during a drawing's yield wins over it whether or not it draws anything;
// the older drawing then leaves the box enabled and the box shows what the newer one left.
TEST_F(HitPreviewTest, ARequestDuringADrawingsYieldWinsAndLeavesTheBoxEnabled) {
    QTreeWidgetItem* five = AddRow("a.txt", NumberedHits(5), 5);
    QTreeWidgetItem* none = AddRow("none.txt", "no hit here\n", 0);
    App().LastPattern = "cat";
    App().LinePrev = 2;
    const QString notice = "Preview will not be updated until the search is performed again.";
    const auto clickRow = [this](QTreeWidgetItem* row) {
        // visualItemRect is in viewport coordinates, which is why the click goes to the viewport
        // and not to the list itself.
        const QRect cell = form->ListView1->visualItemRect(row);
        QTest::mouseClick(form->ListView1->viewport(), Qt::LeftButton, {}, cell.center());
        // The list's release handler runs from the event queue: deliver it inside this yield.
        QCoreApplication::sendPostedEvents(form->Results, QEvent::MetaCall);
    };
    struct Case {
        const char* name;
        bool afterFirstHit;  // the request comes at the first yield, or the first one after a hit is shown
        std::function<void()> request;
        QString markup;  // what the box shows afterwards
    };
    const QString page2 = "{N:000003 | }line 3 {M:cat}\r\n{N:000004 | }line 4 {M:cat}\r\n\r\n";
    // Requests that draw or print something decide the contents. With no row selected, nothing new
    // is drawn, so what the older drawing had shown remains: nothing, or its first hit without the
    // closing line breaks, because it stopped there.
    const Case cases[] = {
        {"next page", false, [&] { QTest::mouseClick(form->LineFwdButton, Qt::LeftButton); }, page2},
        {"next page", true, [&] { QTest::mouseClick(form->LineFwdButton, Qt::LeftButton); }, page2},
        // No row selected: the turn moves the bounds and draws nothing; the older drawing stops.
        {"next page, no row selected",
         false,
         [&] {
             form->ListView1->clearSelection();
             QTest::mouseClick(form->LineFwdButton, Qt::LeftButton);
         },
         ""},
        {"next page, no row selected",
         true,
         [&] {
             form->ListView1->clearSelection();
             QTest::mouseClick(form->LineFwdButton, Qt::LeftButton);
         },
         "{N:000001 | }line 1 {M:cat}"},
        {"row without matches", false, [&] { clickRow(none); }, ""},
        {"row without matches", true, [&] { clickRow(none); }, ""},
        {"combined preview on", false, [&] { form->mAllFound->trigger(); }, notice},
        {"combined preview on", true, [&] { form->mAllFound->trigger(); }, notice},
    };
    for (const Case& c : cases) {
        const std::string what = c.name + std::string(c.afterFirstHit ? " after the first hit" : " before any hit");
        // The combined cases switch the mode on. setChecked does not emit triggered, so the
        // setting and the check mark are each put back by hand.
        App().PreviewAll = false;
        form->mAllFound->setChecked(false);
        bool disabledWhileDrawing = false;
        bool requested = false;
        // The drawing yields while its pattern runs on a worker (as often as that takes) and after
        // each hit it shows; the request waits for the yield its case names.
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, form, [&] {
            // Text in the box means a hit has been shown; until then the timer keeps firing and
            // does nothing.
            if (c.afterFirstHit && box->Text().isEmpty()) return;
            // The request may yield as well, so the timer is stopped first to make it happen once.
            probe.stop();
            requested = true;
            disabledWhileDrawing = !box->isEnabled();
            c.request();
        });
        probe.start();
        ShowFirstPage(five);
        // Without this, a request that never came would leave the remaining checks to judge an
        // undisturbed drawing.
        EXPECT_TRUE(requested) << what;
        EXPECT_TRUE(disabledWhileDrawing) << what;
        EXPECT_EQ(Markup(box), c.markup) << what;
        EXPECT_TRUE(box->isEnabled()) << what;
    }
}

// A run started during a drawing's yield empties the box; the drawing does not go on into it.
TEST_F(HitPreviewTest, ARunStartedDuringADrawingsYieldEndsTheDrawing) {
    QTreeWidgetItem* five = AddRow("a.txt", NumberedHits(5), 5);
    App().LastPattern = "cat";
    int yields = 0;
    QList<SeenBox> boxes;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, form, [&] {
        // Lets the first yield pass and starts the run at the second.
        if (++yields < 2) return;
        probe.stop();
        // The text occurs in no file, so the run draws no block and anything in the box afterwards
        // would come from the old drawing.
        SetInputs("nowhere to be found");
        // The run goes from start to end inside this handler, and Click returns the message boxes
        // it brought up.
        boxes = Click(form->FindBtn);
    });
    probe.start();
    ShowFirstPage(five);
    EXPECT_EQ(yields, 2);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "No matches found in files.");
    // Had the older drawing gone on after the run, its remaining hits would stand here.
    EXPECT_EQ(box->Text(), "");
    EXPECT_TRUE(box->isEnabled());
}

// A page whose pattern takes long over its file leaves the window answering: StopDrawing, or a
// newer request (a click on another row), ends the drawing while the pattern still runs.
TEST_F(HitPreviewTest, ALongMatchEndsAtStopDrawingOrANewerRequest) {
    QByteArray heavy;
    // A run of 22 letters can be split among the nested groups in 2^21 ways, about two million,
    // and the "!" makes all of them fail. The "ab" after it then matches, which gives the one hit
    // per line that the row's count states.
    for (int i = 0; i < 5000; ++i) heavy += QByteArray(22, 'a') + "!ab\n";  // minutes of backtracking
    QTreeWidgetItem* slow = AddRow("slow.txt", heavy, 5000);
    QTreeWidgetItem* quick = AddRow("quick.txt", "one ab\n", 1);
    App().LastPattern = "(a+)+b";
    struct Case {
        const char* name;
        bool newerRequest;
        QString text;  // what the box holds afterwards
    };
    const Case cases[] = {{"StopDrawing", false, ""}, {"a newer request", true, "000001 | one ab\r\n\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stoppedWhileDrawing = false;
        QTimer probe;
        // Fires once, the first time events are processed, while the pattern is still at work on
        // the file.
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, form, [&] {
            stoppedWhileDrawing = !box->isEnabled();
            // A newer page is drawn inside the handler; stopping just ends the current one and
            // leaves the box empty.
            if (c.newerRequest) ShowFirstPage(quick);
            else form->StopPreviewDrawing();
        });
        probe.start(0);
        ShowFirstPage(slow);
        EXPECT_TRUE(stoppedWhileDrawing);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_TRUE(box->isEnabled());
    }
    // A stop ends the drawing in progress and must not hold back the next one.
    ShowFirstPage(quick);  // a later drawing works as usual
    EXPECT_EQ(box->Text(), "000001 | one ab\r\n\r\n");
    EXPECT_TRUE(Caption().contains("quick.txt"));
}

// Closing the window while a page waits for its pattern ends the drawing first: the window
// closes once the drawing has returned, never under it.
TEST_F(HitPreviewTest, ClosingTheWindowDuringADrawingClosesItAfterTheDrawing) {
    QByteArray heavy;
    for (int i = 0; i < 5000; ++i) heavy += QByteArray(22, 'a') + "!ab\n";  // minutes of backtracking
    QTreeWidgetItem* slow = AddRow("slow.txt", heavy, 5000);
    App().LastPattern = "(a+)+b";
    // Starts as true so that the test fails if the timer never fires.
    bool closedAtOnce = true;
    QTimer probe;
    probe.setSingleShot(true);
    // close returns false when the window refuses it, which it must do while the drawing is still
    // using the form.
    QObject::connect(&probe, &QTimer::timeout, form, [&] { closedAtOnce = form->close(); });
    probe.start(0);
    ShowFirstPage(slow);
    EXPECT_FALSE(closedAtOnce);
    // The drawing has returned and the form still exists, so nothing was deleted while in use.
    EXPECT_EQ(RepForm::Existing(), form);
    // The actual close comes later from the event queue. Deferred deletions are sent by hand
    // because nested event processing can leave them waiting. From here on form and box point to
    // deleted objects and must not be used.
    EXPECT_TRUE(WaitUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return RepForm::Existing() == nullptr;
    }));
    // App() outlives the form, so the flag is cleared for the tests that follow.
    App().ShuttingDown = false;
}

}  // namespace
