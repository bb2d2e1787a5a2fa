/*
 * Checks a rich text widget from outside, through its text, format runs, line index, caret, scroll
 * bar, clipboard, input and painted pixels. Edits go through the caret: a test places it or a
 * selection, sets colour and boldness, then inserts, and the order matters because placing the
 * caret also picks up a format. Results are read back as flattened runs or per-character formats
 * and compared with hand-written values or with a simple model that recomputes line starts from
 * the text. Tests that read scroll geometry or pixels show the box and let pending events run
 * first. Within a test the box keeps its state from one loop case to the next, so a case that
 * needs an empty box clears it.
 */
#include "platform/rich_text_box.h"
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

struct Piece {
    QString text;
    QColor color;
    bool bold;
};

// Appends the pieces at the end, each in its colour and boldness, as the preview does.
void AppendPieces(RichTextBox& box, const QList<Piece>& pieces) {
    for (const Piece& p : pieces) {
        // The caret moves first because moving it replaces the insertion format with that of the
        // text before it; colour and boldness set earlier would be lost.
        box.SetSelStart(int(box.Text().size()));
        box.SetSelColor(p.color);
        box.SetSelBold(p.bold);
        box.SetSelText(p.text);
    }
}

// A run as (start, length, colour, bold), for comparing against expectations.
struct RunSpec {
    int start, length;
    QColor color;
    bool bold;
    // Field-by-field equality lets whole vectors of runs be compared with one EXPECT_EQ.
    bool operator==(const RunSpec&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints readable runs instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const RunSpec& r) {
    return os << "{" << r.start << "," << r.length << "," << r.color.name().toStdString() << "," << r.bold << "}";
}

// Flattens the box's runs in order. Font name and size are left out, but two neighbours differing
// only in font still come out as two entries, so a comparison by count notices them.
std::vector<RunSpec> Runs(const RichTextBox& box) {
    std::vector<RunSpec> out;
    for (int i = 0; i < box.RunCount(); ++i) {
        const TextRun r = box.RunAt(i);
        out.push_back({r.start, r.length, r.format.color, r.format.bold});
    }
    return out;
}

// Line starts computed from scratch: after every LF, and after every CR that no LF follows.
std::vector<int> ReferenceLineStarts(const QString& s) {
    // Position 0 starts a line even in an empty text, so the result has at least one entry.
    std::vector<int> starts{0};
    for (int p = 1; p <= s.size(); ++p) {
        const QChar c = s[p - 1];
        // The end test comes before s[p], so a final CR never reads past the text. A break at the
        // very end adds s.size(), an empty last line. For "a\r\r\nb" the first CR gives 2, the
        // second waits for its LF, which gives 4: starts are 0, 2, 4.
        if (c == u'\n' || (c == u'\r' && (p == s.size() || s[p] != u'\n'))) starts.push_back(p);
    }
    return starts;
}

// GoogleTest builds a new fixture for each test, so no text, font or caret carries over between
// tests. The box is a widget and needs a QApplication to exist before the fixture is constructed.
class RichTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Font and size are fixed because later expectations measure text in Arial 10, and the
        // widget size bounds how many rows fit in the view.
        box.SetFontName(QStringLiteral("Arial"));
        box.SetFontSize(10);
        box.resize(400, 200);
    }
    RichTextBox box;
};

TEST_F(RichTextBoxTest, SetTextReplacesEverythingInTheBoxFont) {
    const QString cases[] = {QString(), QStringLiteral("abc"), QStringLiteral("one\r\ntwo\rthree\nfour")};
    for (const QString& text : cases) {
        // Red bold text goes in first so that SetText has a foreign format to discard and a caret
        // away from 0 to bring back.
        AppendPieces(box, {{QStringLiteral("old red text"), kRed, true}});
        box.SetText(text);
        EXPECT_EQ(box.Text(), text);
        EXPECT_EQ(box.SelStart(), 0);
        EXPECT_EQ(box.SelLength(), 0);
        // Empty text has no runs at all, yet FormatAt(0) below must still answer with the box font
        // in plain black.
        EXPECT_EQ(box.RunCount(), text.isEmpty() ? 0 : 1);
        const RunFormat f = box.FormatAt(0);
        EXPECT_EQ(f.color, kBlack);
        EXPECT_FALSE(f.bold);
        EXPECT_EQ(f.fontName, QStringLiteral("Arial"));
        EXPECT_EQ(f.fontSize, 10);
    }
    box.Clear();
    EXPECT_TRUE(box.Text().isEmpty());
    // No text still counts as one line, matching the reference, which starts from position 0.
    EXPECT_EQ(box.LineCount(), 1);
}

TEST_F(RichTextBoxTest, AppendedPiecesKeepTheirFormats) {
    AppendPieces(box,
                 {{QStringLiteral("000007 | "), kBlue, true},
                  {QStringLiteral("before "), kBlack, false},
                  {QStringLiteral("HIT"), kRed, true},
                  {QStringLiteral(" after\r\n"), kBlack, false}});
    EXPECT_EQ(box.Text(), QStringLiteral("000007 | before HIT after\r\n"));
    EXPECT_EQ(box.SelStart(), box.Text().size());
    // Each start is the sum of the lengths before it: 9, then 9 + 7 = 16, then 16 + 3 = 19, and
    // the last 8 characters, CR and LF included, end at 27.
    const std::vector<RunSpec> want = {
        {0, 9, kBlue, true}, {9, 7, kBlack, false}, {16, 3, kRed, true}, {19, 8, kBlack, false}};
    EXPECT_EQ(Runs(box), want);
    struct Probe {
        int pos;
        QColor color;
        bool bold;
    };
    // The probes sit on both sides of run borders: 8 is the last blue character and 9 the first
    // black one. Positions outside the text take the nearest end, so 500 reads as the last run and
    // -3 as the first.
    for (const Probe& p : {Probe{0, kBlue, true},
                           Probe{8, kBlue, true},
                           Probe{9, kBlack, false},
                           Probe{18, kRed, true},
                           Probe{26, kBlack, false},
                           Probe{500, kBlack, false},
                           Probe{-3, kBlue, true}}) {
        EXPECT_EQ(box.FormatAt(p.pos).color, p.color) << p.pos;
        EXPECT_EQ(box.FormatAt(p.pos).bold, p.bold) << p.pos;
    }
}

// A block appended whole ends as the same pieces appended one by one would: text, runs, line
// starts, caret and insertion format, also when the box ends in a CR that the block's LF
// completes, when pieces of one look follow each other, and when the caret is not at the end.
TEST_F(RichTextBoxTest, AStyledBlockIsThePiecesAppendedOneByOne) {
    // The first LF can complete a CR already in the box, and the CR after "more" meets its LF only
    // in the next, differently coloured piece. "plain " and "more\r" share a look, so they must
    // end as one run.
    const QList<Piece> block = {{QStringLiteral("\nhead\r\n"), kBlue, true},
                                {QStringLiteral("plain "), kBlack, false},
                                {QStringLiteral("more\r"), kBlack, false},
                                {QStringLiteral("\nHIT"), kRed, true},
                                {QStringLiteral(" tail\r\n\r\n"), kBlack, false}};
    struct Case {
        QString before;
        int caret;  // -1: at the end
    };
    for (const Case& c : {Case{"", -1}, Case{"ends in CR\r", -1}, Case{"two\r\nlines", -1}, Case{"caret inside", 3}}) {
        RichTextBox piecewise, whole;
        for (RichTextBox* b : {&piecewise, &whole}) {
            // Both boxes get the same font and starting text, so a difference found later can only
            // come from the way the block was inserted.
            b->SetFontName(QStringLiteral("Arial"));
            b->SetFontSize(10);
            AppendPieces(*b, {{c.before, kBlack, false}});
            if (c.caret >= 0) b->SetSelStart(c.caret);
        }
        QString text;
        std::vector<RichTextBox::StyledRun> runs;
        for (const Piece& p : block) {
            // The start is taken before the text grows, so it is an offset within the block, not
            // within the box. No length is given: a run reaches to the next start or the end of
            // the block. Here the starts are 0, 7, 13, 18 and 22.
            runs.push_back({int(text.size()), p.color.rgb(), p.bold});
            text += p.text;
            // The caret is not moved between pieces, unlike in AppendPieces. Each insertion leaves
            // it after the new text, so with a caret of 3 the whole block lands inside the old
            // text, and AppendStyled must do the same.
            piecewise.SetSelColor(p.color);
            piecewise.SetSelBold(p.bold);
            piecewise.SetSelText(p.text);
        }
        whole.AppendStyled(text, runs);
        const std::string name = c.before.toStdString();
        EXPECT_EQ(whole.Text(), piecewise.Text()) << name;
        EXPECT_EQ(Runs(whole), Runs(piecewise)) << name;
        // The count is held against the reference and not against the other box, so an error
        // common to both ways of inserting would still show.
        EXPECT_EQ(whole.LineCount(), int(ReferenceLineStarts(whole.Text()).size())) << name;
        for (int p = 0; p <= whole.Text().size(); ++p)
            ASSERT_EQ(whole.GetLineFromChar(p), piecewise.GetLineFromChar(p)) << name << " at " << p;
        EXPECT_EQ(whole.SelStart(), piecewise.SelStart()) << name;
        EXPECT_EQ(whole.SelLength(), 0) << name;
        whole.SetSelText(QStringLiteral("x"));
        piecewise.SetSelText(QStringLiteral("x"));
        EXPECT_EQ(Runs(whole), Runs(piecewise)) << "the next insertion takes the last piece's look: " << name;
    }
}

TEST_F(RichTextBoxTest, KeepsItsOwnCopyOfTextThatItDoesNotOwn) {
    // A piece handed over as a view of the caller's buffer, into an empty box.
    QString source = QStringLiteral("ab") + u'c';  // a buffer of its own, written in place below
    // fromRawData wraps the caller's characters without copying them, so a box that merely shared
    // this string would go on reading the caller's buffer.
    box.SetSelText(QString::fromRawData(source.constData(), source.size()));
    // The view does not count as a reference to source, so this write happens in place instead of
    // detaching to a new buffer. A box still pointing there would now read "xbc".
    source[0] = u'x';
    EXPECT_EQ(box.Text(), QStringLiteral("abc"));
}

TEST_F(RichTextBoxTest, EqualRunsMerge) {
    // Touching pieces in one format make one run, however they came to touch.
    AppendPieces(box, {{QStringLiteral("ab"), kBlack, false}, {QStringLiteral("cd"), kBlack, false}});
    EXPECT_EQ(box.RunCount(), 1);

    // Gives "abcdXef" with the red bold X alone at position 4, between two runs that match each
    // other.
    AppendPieces(box, {{QStringLiteral("X"), kRed, true}, {QStringLiteral("ef"), kBlack, false}});
    ASSERT_EQ(box.RunCount(), 3);
    box.SetSelStart(4);
    box.SetSelLength(1);
    // Colour alone leaves the X black but bold, so it still stands apart; only when the boldness
    // goes too can the three runs join into one of 7 characters.
    box.SetSelColor(kBlack);
    box.SetSelBold(false);
    EXPECT_EQ(Runs(box), (std::vector<RunSpec>{{0, 7, kBlack, false}}));

    box.SetSelStart(2);  // the insertion format is the black of the text before the caret
    box.SetSelText(QStringLiteral("zz"));
    EXPECT_EQ(Runs(box), (std::vector<RunSpec>{{0, 9, kBlack, false}}));
    EXPECT_EQ(box.Text(), QStringLiteral("abzzcdXef"));
}

TEST_F(RichTextBoxTest, InsertsAndReplacesInTheMiddle) {
    struct Case {
        const char* name;
        int start, length;
        bool bold;  // the inserted text is blue, bold or not
        QString text;
        QString wantText;
        std::vector<RunSpec> wantRuns;
    };
    // The box starts as "aaaa" blue, "RRRR" red bold, "bbbb" blue. A selection is restyled before
    // it is replaced, as the selection formats apply to it.
    const Case cases[] = {
        {"insert inside the red run",
         6,
         0,
         true,
         QStringLiteral("xy"),
         QStringLiteral("aaaaRRxyRRbbbb"),
         {{0, 4, kBlue, false}, {4, 2, kRed, true}, {6, 2, kBlue, true}, {8, 2, kRed, true}, {10, 4, kBlue, false}}},
        {"insert at the start",
         0,
         0,
         false,
         QStringLiteral("x"),
         QStringLiteral("xaaaaRRRRbbbb"),
         {{0, 5, kBlue, false}, {5, 4, kRed, true}, {9, 4, kBlue, false}}},
        {"replace across runs", 2, 8, false, QStringLiteral("Q"), QStringLiteral("aaQbb"), {{0, 5, kBlue, false}}},
        {"delete the red run", 4, 4, false, QString(), QStringLiteral("aaaabbbb"), {{0, 8, kBlue, false}}},
        {"replace everything", 0, 12, true, QStringLiteral("new"), QStringLiteral("new"), {{0, 3, kBlue, true}}},
        {"replace the tail",
         10,
         2,
         false,
         QStringLiteral("\r\n"),
         QStringLiteral("aaaaRRRRbb\r\n"),
         {{0, 4, kBlue, false}, {4, 4, kRed, true}, {8, 4, kBlue, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is shared by the cases, so each one rebuilds the same 12 characters from empty.
        box.Clear();
        AppendPieces(box,
                     {{QStringLiteral("aaaa"), kBlue, false},
                      {QStringLiteral("RRRR"), kRed, true},
                      {QStringLiteral("bbbb"), kBlue, false}});
        box.SetSelStart(c.start);
        box.SetSelLength(c.length);
        // With a length of 0 these two calls only set the format for the coming insertion; with a
        // selection they restyle it first, and the replacement then takes that look. In "replace
        // across runs" positions 2 to 9 go, and the blue "aa", "Q" and "bb" left over form one run
        // of 5.
        box.SetSelColor(kBlue);
        box.SetSelBold(c.bold);
        box.SetSelText(c.text);
        EXPECT_EQ(box.Text(), c.wantText);
        // After a replacement the caret stands behind the new text with nothing selected; for a
        // deletion that is the old selection start.
        EXPECT_EQ(box.SelStart(), c.start + c.text.size());
        EXPECT_EQ(box.SelLength(), 0);
        EXPECT_EQ(Runs(box), c.wantRuns);
        EXPECT_EQ(box.LineCount(), c.wantText.endsWith(u'\n') ? 2 : 1);
    }
}

TEST_F(RichTextBoxTest, RestylesTheSelectedRange) {
    AppendPieces(box, {{QStringLiteral("aaaa"), kBlack, false}, {QStringLiteral("bbbb"), kRed, true}});
    box.SetSelStart(2);
    box.SetSelLength(4);  // "aabb"
    // Colour is changed on its own and each part keeps its boldness, so the selection stays two
    // runs, plain from 2 and bold from 4.
    box.SetSelColor(kBlue);
    EXPECT_EQ(
        Runs(box),
        (std::vector<RunSpec>{{0, 2, kBlack, false}, {2, 2, kBlue, false}, {4, 2, kBlue, true}, {6, 2, kRed, true}}));
    // Now both halves are blue and bold and merge into one run of 4, while the unselected ends
    // stay as they were.
    box.SetSelBold(true);
    EXPECT_EQ(Runs(box), (std::vector<RunSpec>{{0, 2, kBlack, false}, {2, 4, kBlue, true}, {6, 2, kRed, true}}));
    box.SetSelFontSize(14);
    box.SetSelFontName(QStringLiteral("Courier New"));
    // The selection covers positions 2 to 5, so 3 must change while 1 and 6, just outside it, must
    // keep the old font.
    EXPECT_EQ(box.FormatAt(3).fontSize, 14);
    EXPECT_EQ(box.FormatAt(3).fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(box.FormatAt(1).fontSize, 10);
    EXPECT_EQ(box.FormatAt(6).fontName, QStringLiteral("Arial"));
    EXPECT_EQ(box.Text(), QStringLiteral("aaaabbbb"));
    EXPECT_EQ(box.SelStart(), 2);
    EXPECT_EQ(box.SelLength(), 4);
}

TEST_F(RichTextBoxTest, InsertionFormatFollowsTheCaretAndTheSelectionFormats) {
    AppendPieces(box, {{QStringLiteral("plain "), kBlack, false}, {QStringLiteral("red"), kRed, true}});
    // Placing the caret at the end picks up the red of the last character, as the extracted
    // text relies on when it appends.
    box.SetSelStart(int(box.Text().size()));
    box.SetSelText(QStringLiteral("+more"));
    // "plain red" is 9 characters long, so position 10 lies within the appended text.
    EXPECT_EQ(box.FormatAt(10).color, kRed);
    EXPECT_TRUE(box.FormatAt(10).bold);
    // At the start the first character's format applies.
    box.SetSelStart(0);
    box.SetSelText(QStringLiteral(">"));
    EXPECT_EQ(box.FormatAt(0).color, kBlack);
    // With an empty selection the formats are for the next piece only.
    box.SetSelFontSize(20);
    box.SetSelFontName(QStringLiteral("Times New Roman"));
    box.SetSelText(QStringLiteral("big"));
    // The text now begins ">big", so 1 is the first large character and 4 is the "p" of the old
    // text, which keeps its size.
    EXPECT_EQ(box.FormatAt(1).fontSize, 20);
    EXPECT_EQ(box.FormatAt(1).fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(box.FormatAt(4).fontSize, 10);
    // Clear starts again from the box's font, black, plain.
    box.SetFontSize(12);
    // Clearing comes after the font change, so the next insertion must use size 12 and forget the
    // earlier red, bold and larger formats.
    box.Clear();
    box.SetSelText(QStringLiteral("x"));
    EXPECT_EQ(box.FormatAt(0).fontSize, 12);
    EXPECT_EQ(box.FormatAt(0).color, kBlack);
    EXPECT_FALSE(box.FormatAt(0).bold);
}

TEST_F(RichTextBoxTest, CaretAndSelectionAreClamped) {
    box.SetText(QStringLiteral("0123456789"));
    struct Case {
        int start, length;
        int wantStart, wantLength;
    };
    for (const Case& c :
         {Case{-5, 0, 0, 0}, Case{1000, 3, 10, 0}, Case{4, 1000, 4, 6}, Case{4, -2, 4, 0}, Case{3, 4, 3, 4}}) {
        // The start goes first because the length is limited by what remains after it. Of 10
        // characters, start 4 leaves room for 6, so 1000 becomes 6, while start 1000 becomes 10
        // and leaves room for none. Negative values become 0.
        box.SetSelStart(c.start);
        box.SetSelLength(c.length);
        EXPECT_EQ(box.SelStart(), c.wantStart) << c.start << "," << c.length;
        EXPECT_EQ(box.SelLength(), c.wantLength) << c.start << "," << c.length;
        EXPECT_EQ(box.SelText(), box.Text().mid(c.wantStart, c.wantLength));
    }
}

TEST_F(RichTextBoxTest, CountsLinesAtEveryKindOfBreak) {
    struct Case {
        QString text;
        int lines;
    };
    const Case cases[] = {{QString(), 1},
                          {QStringLiteral("a"), 1},
                          {QStringLiteral("a\r\nb"), 2},
                          {QStringLiteral("a\rb"), 2},
                          {QStringLiteral("a\nb"), 2},
                          {QStringLiteral("a\r\n"), 2},
                          {QStringLiteral("\n\r"), 3},
                          {QStringLiteral("a\r\r\nb\n\nc"), 5},
                          {QStringLiteral("\r\n\r\n\r"), 4}};
    for (const Case& c : cases) {
        const std::vector<int> starts = ReferenceLineStarts(c.text);
        // The reference is itself checked against a line count written by hand before it is used
        // to judge the box.
        ASSERT_EQ(int(starts.size()), c.lines) << c.text.toStdString();
        // The same text set whole, and appended in two pieces split at every place (a CR LF
        // split between two pieces is still one break).
        for (int split = -1; split <= c.text.size(); ++split) {
            // Split -1 stands for setting the text in one go. Splits 0 and size() make one of the
            // two pieces empty, which must not add a line.
            if (split < 0) {
                box.SetText(c.text);
            } else {
                box.Clear();
                box.SetSelText(c.text.left(split));
                box.SetSelText(c.text.mid(split));
            }
            ASSERT_EQ(box.LineCount(), c.lines) << c.text.toStdString() << " split " << split;
            for (int p = 0; p <= c.text.size(); ++p) {
                const int want = int(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
                EXPECT_EQ(box.GetLineFromChar(p), want) << c.text.toStdString() << " at " << p;
            }
        }
    }
}

// Random edits anywhere, checked against a plain model after each: the text, a format per
// character, merged runs and the line index.
TEST_F(RichTextBoxTest, RandomEditsMatchAPlainModel) {
    // The seed is fixed, so a failure at a given step comes back on the next run. Adding or
    // removing a call to rng changes every edit after it.
    std::mt19937 rng(7);
    // Two of the six characters are CR and LF, so edits often join, split or half delete a line
    // break.
    const QString alphabet = QStringLiteral("ab\r\n\t\u00e9");
    const QColor colors[] = {kBlack, kRed, kBlue};
    QString text;
    // Holds one entry per character of text; each edit below must change both by the same amount,
    // or the comparison goes out of step.
    std::vector<std::pair<QRgb, bool>> formats;
    for (int step = 0; step < 400; ++step) {
        const int length = int(text.size());
        // The added 1 lets the caret stand at the end and keeps the divisor above zero while the
        // text is empty.
        const int start = int(rng() % unsigned(length + 1));
        // Selects up to 5 characters but never more than remain, so the model needs no clamping of
        // its own.
        const int sel = int(rng() % unsigned(std::min(length - start, 5) + 1));
        const QColor color = colors[rng() % 3];
        const bool bold = rng() % 2;
        box.SetSelStart(start);
        box.SetSelLength(sel);
        box.SetSelColor(color);
        if (rng() % 4 == 0) {
            box.SetSelBold(bold);  // a restyle only
            for (int i = start; i < start + sel; ++i) formats[size_t(i)] = {color.rgb(), bold};
            // With nothing selected the text and runs are unchanged, so there is nothing to check.
            // The pending format does not leak into the next step, which sets both colour and
            // boldness again.
            if (sel == 0) continue;
        } else {
            box.SetSelBold(bold);
            QString piece;
            // Takes 0 to 4 characters; an empty piece over a selection is a plain deletion.
            for (unsigned n = rng() % 5; n > 0; --n) piece += alphabet[int(rng() % unsigned(alphabet.size()))];
            box.SetSelText(piece);
            text.replace(start, sel, piece);
            // The iterators are taken afresh from begin() for each call, because erase and insert
            // invalidate earlier ones.
            formats.erase(formats.begin() + start, formats.begin() + start + sel);
            formats.insert(formats.begin() + start, size_t(piece.size()), {color.rgb(), bold});
        }
        ASSERT_EQ(box.Text(), text) << "step " << step;
        for (int i = 0; i < text.size(); ++i) {
            const RunFormat f = box.FormatAt(i);
            ASSERT_EQ(std::make_pair(f.color.rgb(), f.bold), formats[size_t(i)]) << "step " << step << " at " << i;
        }
        // Walks the runs as tiles: each must start where the last one ended, hold at least one
        // character and differ from its neighbour, and together they must cover the text exactly.
        int covered = 0;
        for (int r = 0; r < box.RunCount(); ++r) {
            const TextRun run = box.RunAt(r);
            ASSERT_EQ(run.start, covered) << "step " << step;
            ASSERT_GT(run.length, 0) << "step " << step;
            if (r > 0) {
                ASSERT_FALSE(run.format == box.RunAt(r - 1).format) << "unmerged at step " << step;
            }
            covered += run.length;
        }
        ASSERT_EQ(covered, text.size());
        const std::vector<int> starts = ReferenceLineStarts(text);
        ASSERT_EQ(box.LineCount(), int(starts.size())) << "step " << step;
        for (int p = 0; p <= text.size(); ++p) {
            const int want = int(std::upper_bound(starts.begin(), starts.end(), p) - starts.begin()) - 1;
            ASSERT_EQ(box.GetLineFromChar(p), want) << "step " << step << " at " << p;
        }
    }
}

TEST_F(RichTextBoxTest, ScrollsTheCaretIntoView) {
    QString text;
    for (int i = 0; i < 200; ++i) text += QStringLiteral("line %1\r\n").arg(i);
    box.show();
    box.SetText(text);
    QApplication::processEvents();
    QScrollBar* bar = box.verticalScrollBar();
    // The scroll bar counts in lines: its value is the first line shown and its page step the
    // number of rows that fit.
    const int rows = bar->pageStep();
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 150);
    EXPECT_EQ(bar->value(), 0);
    // The jumps go down, further down, far up and down again, so scrolling is needed in both
    // directions.
    for (const int line : {150, 199, 3, 120}) {
        box.SetSelStart(int(text.indexOf(QStringLiteral("line %1\r").arg(line))));
        EXPECT_EQ(box.GetLineFromChar(box.SelStart()), line);
        EXPECT_LE(bar->value(), line) << line;
        EXPECT_GT(bar->value() + rows, line) << line;
    }
    box.SetSelStart(0);
    EXPECT_EQ(bar->value(), 0);
    // Appending at the caret brings it back into view once the event loop has run.
    box.SetSelStart(int(text.size()));
    // Scrolls the view away without moving the caret, so only the insertions that follow can bring
    // it back.
    bar->setValue(0);
    for (int i = 0; i < 50; ++i) box.SetSelText(QStringLiteral("more\r\n"));
    QApplication::processEvents();
    // At the maximum the last line sits on the bottom row: the last full page starts at the line
    // count minus the rows in view.
    EXPECT_EQ(bar->maximum(), box.LineCount() - rows);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(RichTextBoxTest, LineHeightFollowsTheLargestFontInUse) {
    QString text;
    for (int i = 0; i < 100; ++i) text += QStringLiteral("x\r\n");
    box.show();
    box.SetText(text);
    QApplication::processEvents();
    const int rowsSmall = box.verticalScrollBar()->pageStep();
    // The caret is still at 0 after SetText, with nothing selected, so the size applies only to
    // the "BIG" inserted next.
    box.SetSelFontSize(30);
    box.SetSelText(QStringLiteral("BIG"));
    QApplication::processEvents();
    const int rowsBig = box.verticalScrollBar()->pageStep();
    // Scrolling goes by rows of one common height, so a single large piece makes fewer rows fit.
    // The font is three times as large; asking only for less than half the rows leaves room for
    // rounding.
    EXPECT_LT(rowsBig * 2, rowsSmall);
    box.SetSelStart(0);
    box.SetSelLength(3);
    box.SetSelText(QString());  // the big text is gone
    QApplication::processEvents();
    // Once the large text is deleted the row height must shrink back, so it cannot be a maximum
    // that only grows.
    EXPECT_EQ(box.verticalScrollBar()->pageStep(), rowsSmall);
}

TEST_F(RichTextBoxTest, CtrlCCopiesTheSelectionAsPlainText) {
    box.show();
    box.setFocus();
    AppendPieces(box, {{QStringLiteral("hello"), kBlack, false}, {QStringLiteral("\r\nworld"), kRed, true}});
    // A known text on the clipboard shows whether the copy with an empty selection wrote anything.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);  // nothing selected: nothing copied
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    box.SetSelStart(3);
    // Six characters from position 3 are "lo", CR, LF and "wo", so the copy crosses both a format
    // change and a line break.
    box.SetSelLength(6);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("lo\r\nwo"));
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello\r\nworld"));
    EXPECT_EQ(box.Text(), QStringLiteral("hello\r\nworld"));  // read-only for the user
}

TEST_F(RichTextBoxTest, KeysMoveTheCaret) {
    box.show();
    box.setFocus();
    box.SetFontName(QStringLiteral("Courier New"));  // columns line up
    box.SetText(QStringLiteral("abc\r\ndefgh\r\nij"));
    // The wanted start is the lower end of the selection, whichever end the caret is on.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int wantStart, wantLength;
    };
    // The steps build on each other, so their order matters. The lines start at 0, 5 and 12 and
    // the text ends at 14. Down from 3 keeps column 3 and gives 5 + 3 = 8. Shift with Home and
    // then Up holds the anchor at 14 while the caret goes to 12 and then 5, selecting 2 and then 9
    // characters.
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 0},
        {Qt::Key_End, Qt::NoModifier, 3, 0},
        {Qt::Key_Right, Qt::NoModifier, 5, 0},  // CR LF is one step
        {Qt::Key_Left, Qt::NoModifier, 3, 0},
        {Qt::Key_Down, Qt::NoModifier, 8, 0},   // the same column
        {Qt::Key_Down, Qt::NoModifier, 14, 0},  // a shorter line: its end
        {Qt::Key_Home, Qt::ShiftModifier, 12, 2},
        {Qt::Key_Up, Qt::ShiftModifier, 5, 9},
        {Qt::Key_Left, Qt::NoModifier, 5, 0},  // collapses at the selection's start
        {Qt::Key_End, Qt::ControlModifier, 14, 0},
        {Qt::Key_PageUp, Qt::NoModifier, 2, 0},      // the first line, same column
        {Qt::Key_Right, Qt::ControlModifier, 5, 0},  // the start of the next word
    };
    for (const Step& s : steps) {
        QTest::keyClick(&box, s.key, s.mods);
        EXPECT_EQ(box.SelStart(), s.wantStart) << QKeySequence(s.key | s.mods).toString().toStdString();
        EXPECT_EQ(box.SelLength(), s.wantLength) << QKeySequence(s.key | s.mods).toString().toStdString();
    }
}

TEST_F(RichTextBoxTest, MouseSelectsByDragAndWordsByDoubleClick) {
    box.show();
    box.SetText(QStringLiteral("alpha beta\r\ngamma"));
    QApplication::processEvents();
    // Measured for the viewport so that the widths match the resolution it paints with.
    const QFontMetricsF fm(QFont(QStringLiteral("Arial"), 10), box.viewport());
    const int y = int(fm.height() / 2);
    // Gives the x of the gap after s: the 2 pixel margin plus the width of the text, rounded to a
    // whole pixel.
    const auto xAfter = [&](const QString& s) { return 2 + int(std::lround(fm.horizontalAdvance(s))); };
    QWidget* view = box.viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(xAfter("al"), y));
    QTest::mouseMove(view, QPoint(xAfter("alpha be"), y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(xAfter("alpha be"), y));
    EXPECT_EQ(box.SelText(), QStringLiteral("pha be"));
    // Dragging down to the second line takes the line break with it.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(xAfter("alpha "), y));
    // One row height further down is the middle of the second line.
    QTest::mouseMove(view, QPoint(xAfter("ga"), y + int(fm.height())));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(xAfter("ga"), y + int(fm.height())));
    EXPECT_EQ(box.SelText(), QStringLiteral("beta\r\nga"));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(xAfter("alpha b"), y));
    EXPECT_EQ(box.SelText(), QStringLiteral("beta"));
}

// Where the red pixels of the painted view begin and end, or {-1, -1}.
std::pair<int, int> RedColumns(const QImage& image) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // The limits accept the softened edges of red letters but reject black, grey and
            // white: the dark ones lack red, the light ones have too much green and blue.
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
                // The first hit fixes the left edge, while each later column with red moves the
                // right one. One red pixel settles a column, hence the break.
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(RichTextBoxTest, PaintsPiecesInTheirColourAtTheirPlace) {
    box.show();
    const QFontMetricsF plain(QFont(QStringLiteral("Arial"), 10), box.viewport());
    QFont boldFont(QStringLiteral("Arial"), 10);
    boldFont.setBold(true);
    const QFontMetricsF bold(boldFont, box.viewport());
    // The red piece is bold, so its width has to come from the bold metrics; the plain ones would
    // put its right edge in the wrong place.
    const qreal redWidth = bold.horizontalAdvance(QStringLiteral("WWW"));
    struct Case {
        QString before;  // black text before the red piece
        qreal redStart;  // where the red piece starts, from the text's left edge
    };
    // Tab stops lie 48 pixels apart, so "\t" and "AB\t" both lead to 48, the two letters being
    // narrower than that. After a line break the red piece begins at the left edge again.
    const Case cases[] = {{QStringLiteral("AAAA"), plain.horizontalAdvance(QStringLiteral("AAAA"))},
                          {QStringLiteral("\t"), 48},
                          {QStringLiteral("AB\t"), 48},
                          {QStringLiteral("Line one\r\n"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.toStdString());
        box.Clear();
        AppendPieces(box, {{c.before, kBlack, false}, {QStringLiteral("WWW"), kRed, true}});
        box.SetSelStart(0);
        QApplication::processEvents();
        const QImage image = box.viewport()->grab().toImage();
        const auto [first, last] = RedColumns(image);
        const qreal left = 2 + c.redStart;  // the text stands 2 pixels from the frame
        // Letter shapes do not fill their advance width exactly and edges are smoothed, so a few
        // pixels of difference are allowed.
        EXPECT_NEAR(first, left, 2.5);
        EXPECT_NEAR(last, left + redWidth, 3);
    }
    // Disabled, the text is grey.
    box.setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(RedColumns(box.viewport()->grab().toImage()).first, -1);
    box.setEnabled(true);
    // A selected piece is drawn highlighted, not red.
    box.SetSelStart(int(box.Text().size()) - 3);
    box.SetSelLength(3);
    QApplication::processEvents();
    const QImage selected = box.viewport()->grab().toImage();
    EXPECT_EQ(RedColumns(selected).first, -1);
    // Whether the test window is active depends on the desktop, so the highlight colour of either
    // state is accepted.
    const QColor highlight = box.palette().color(QPalette::Inactive, QPalette::Highlight);
    const QColor active = box.palette().color(QPalette::Active, QPalette::Highlight);
    bool found = false;
    for (int x = 0; x < selected.width() && !found; ++x)
        for (int y = 0; y < selected.height() && !found; ++y)
            found = selected.pixelColor(x, y) == highlight || selected.pixelColor(x, y) == active;
    EXPECT_TRUE(found);
}

}  // namespace
