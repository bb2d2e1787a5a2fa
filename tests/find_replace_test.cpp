/*
 * Runs the find and replace text functions against tables of inputs with known results: counting,
 * checking, extracting and replacing by pattern, decoding typed escapes and replacing plain text.
 * Extraction is tried first with a recording sink and then with the real window that collects the
 * matches. The match limit, the simulated engine failure, the sink provider and the shutdown flag
 * outlive a single test, so a test that changes one sets it back before it ends.
 */
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "engine/extract_sink.h"
#include "engine/find_replace.h"
#include "platform/ansi_codec.h"
#include "platform/reg_exp.h"
#include "platform/vb_error.h"
#include "ui/main/extract_form.h"
#include "platform/rich_text_box.h"
#include "tests/run_fixture.h"
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class FakeSink : public ExtractSink {
public:
    void AppendAtEnd(const QString& block) override { blocks.append(block); }
    QStringList blocks;
};

// Sets up a sink for one test and removes it afterwards.
class ExtractMatchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetExtractSinkProvider([this]() -> ExtractSink* { return &sink; });
    }
    // The provider holds the fixture's address, and a later extraction would call into a destroyed
    // object if it stayed installed.
    void TearDown() override { SetExtractSinkProvider(nullptr); }
    FakeSink sink;
};

// The inner and outer plus can share out the 40 letters in 2^39 ways, and the final b makes each
// of them fail at the dollar sign, so backtracking runs into the match limit.
const QString kCatastrophic = u"(a+)+$"_s;
const QString kCatastrophicText = QString(40, u'a') + u"b"_s;

}  // namespace

TEST(CountMatches, CountsEveryMatchAndGivesZeroForABadPattern) {
    struct Case {
        QString text;
        QString pattern;
        bool ignoreCase;
        int32_t count;
    };
    // In "axb" the pattern x* matches four times: empty at 0, "x" at 1, empty at 2 and empty at
    // the end. Patterns that do not compile count as 0 and do not throw.
    const Case cases[] = {
        {u"banana"_s, u"a"_s, false, 3},
        {u"BANANA"_s, u"a"_s, true, 3},
        {u"BANANA"_s, u"a"_s, false, 0},
        {u"one\r\ntwo\rthree\nfour"_s, u"^\\w"_s, false, 4},  // Multiline is on
        {u"axb"_s, u"x*"_s, false, 4},
        {u"abc"_s, u"("_s, false, 0},
        {u"abc"_s, u"[z-a]"_s, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountMatches(c.text, c.pattern, c.ignoreCase), c.count) << c.pattern.toStdString();
}

TEST(CountMatches, PassesAResourceLimitFailureOnToTheCaller) {
    // A low limit makes the failure come quickly. It must reach the caller as an error, because a
    // 0 would read as a text without matches.
    RegExp::SetMatchLimit(100000);
    try {
        CountMatches(kCatastrophicText, kCatastrophic, false);
        ADD_FAILURE() << "a backtracking failure was reported as a count";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, VbErr::RegexResourceLimit);
    }
    EXPECT_EQ(CountMatches(kCatastrophicText, u"("_s, false), 0);
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
}

TEST(CountMatches, GivesZeroWhenTheEngineFails) {
    // The pattern is valid, so each result below comes from the simulated failure: counting gives
    // 0, checking says no and replacing throws.
    RegExp::SimulateEngineFailure(true);
    EXPECT_EQ(CountMatches(u"aaa"_s, u"a"_s, false), 0);
    EXPECT_FALSE(IsValidRegex(u"a"_s));
    EXPECT_THROW(RegexReplace(u"aaa"_s, u"b"_s, u"a"_s, false), VbError);
    RegExp::SimulateEngineFailure(false);
}

TEST(IsValidRegex, TellsWhetherThePatternExecutes) {
    struct Case {
        QString pattern;
        bool valid;
    };
    // A pattern needs no match to be valid, as "zzz" shows. "[^]" is accepted as in ECMAScript,
    // where it stands for any character.
    const Case cases[] = {{u"("_s, false},
                          {u"["_s, false},
                          {u"a{2,1}"_s, false},
                          {u"\\"_s, false},
                          {u"a"_s, true},
                          {u"zzz"_s, true},
                          {u"(?<=a)b"_s, true},
                          {u"^$"_s, true},
                          {u"[^]"_s, true},
                          {u"(a)|\\1"_s, true}};
    for (const Case& c : cases) EXPECT_EQ(IsValidRegex(c.pattern), c.valid) << c.pattern.toStdString();
}

TEST_F(ExtractMatchesTest, AppendsOneBlockOfTheMatchesPerCall) {
    struct Case {
        QString text;
        QString pattern;
        bool ignoreCase;
        int32_t count;
        QString block;
    };
    // Each match is followed by a line break, an empty match too, so the four matches of x* in
    // "axb" give three bare breaks and one after the x.
    const Case cases[] = {
        {u"ab ac"_s, u"a."_s, false, 2, u"ab\r\nac\r\n"_s},
        {u"AB ac"_s, u"a."_s, true, 2, u"AB\r\nac\r\n"_s},
        {u"axb"_s, u"x*"_s, false, 4, u"\r\nx\r\n\r\n\r\n"_s},
        {u"l1\r\nl2"_s, u"^l\\d$"_s, false, 2, u"l1\r\nl2\r\n"_s},
        {u"ab ac"_s, u"z"_s, false, 0, QString()},
    };
    for (const Case& c : cases) {
        sink.blocks.clear();
        EXPECT_EQ(ExtractMatches(c.text, c.pattern, c.ignoreCase), c.count) << c.pattern.toStdString();
        // Without a match the sink must not be called at all; a single empty block would fail
        // here.
        EXPECT_EQ(sink.blocks, c.count ? QStringList{c.block} : QStringList{});
    }
}

TEST_F(ExtractMatchesTest, PassesFailuresOnAndAppendsNothing) {
    EXPECT_THROW(ExtractMatches(u"abc"_s, u"("_s, false), VbError);
    RegExp::SetMatchLimit(100000);
    EXPECT_THROW(ExtractMatches(kCatastrophicText, kCatastrophic, false), VbError);
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    EXPECT_TRUE(sink.blocks.isEmpty());

    // Without a provider the call fails only when there is something to append: "z" is not in
    // "abc", "a" is.
    SetExtractSinkProvider(nullptr);
    EXPECT_EQ(ExtractMatches(u"abc"_s, u"z"_s, false), 0);  // no match: the window is not needed
    EXPECT_THROW(ExtractMatches(u"abc"_s, u"a"_s, false), VbError);
}

TEST(ExtractMatchesWindow, AppendsAtTheEndOfTheBoxWithoutShowingIt) {
    InstallExtractFormSink();
    EXPECT_EQ(ExtractMatches(u"ab ac"_s, u"z"_s, false), 0);
    EXPECT_EQ(ExtractForm::Existing(), nullptr);  // not created for nothing

    ExtractForm* form = ExtractForm::Instance();
    auto* box = form->findChild<RichTextBox*>(u"ExtTxt"_s);
    ASSERT_NE(box, nullptr);
    // The "x" shows that new text goes after what the box holds: 1 + 4 + 4 characters, with the
    // caret left at 9, so a line break counts as two.
    box->SetText(u"x"_s);

    EXPECT_EQ(ExtractMatches(u"ab ac"_s, u"a."_s, false), 2);
    EXPECT_EQ(box->Text(), u"xab\r\nac\r\n"_s);
    EXPECT_EQ(box->SelStart(), box->Text().size());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ExtractMatches(u"ab ac"_s, u"z"_s, false), 0);
    EXPECT_EQ(box->Text(), u"xab\r\nac\r\n"_s);
    SetExtractSinkProvider(nullptr);
}

TEST(ExtractMatchesWindow, ClosingOnlyHidesUntilShutDown) {
    ExtractForm* form = ExtractForm::Instance();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->ExtTxt->SetText(u"kept"_s);
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(ExtractForm::Existing(), form);
    EXPECT_EQ(form->ExtTxt->Text(), u"kept"_s);
    EXPECT_TRUE(LoadedForms::Instance().Contains(form));

    // With the flag set, unloading removes the form and does not just hide it. Deletion is
    // deferred, so the posted deletes are run before the form is looked for.
    App().ShuttingDown = true;
    EXPECT_TRUE(LoadedForms::Instance().Unload(form));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ExtractForm::Existing(), nullptr);
    App().ShuttingDown = false;
}

TEST(RegexReplace, ReplacesEveryMatchWithDollarSubstitutions) {
    struct Case {
        QString text;
        QString replacement;
        QString pattern;
        bool ignoreCase;
        QString result;
    };
    // The replacement comes before the pattern in the argument order. The pattern ^ matches once
    // per line and not between \r and \n, so three lines get three "> ".
    const Case cases[] = {
        {u"abc"_s, u"[$1]"_s, u"(b)"_s, false, u"a[b]c"_s},
        {u"abc"_s, u"x\\ty"_s, u"b"_s, false, u"ax\\tyc"_s},  // a backslash stays a backslash
        {u"abab"_s, u"-"_s, u"B"_s, true, u"a-a-"_s},
        {u"abab"_s, u"-"_s, u"B"_s, false, u"abab"_s},
        {u"a\r\nb\nc"_s, u"> "_s, u"^"_s, false, u"> a\r\n> b\n> c"_s},
        {u"key=value"_s, u"$2=$1"_s, u"(\\w+)=(\\w+)"_s, false, u"value=key"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegexReplace(c.text, c.replacement, c.pattern, c.ignoreCase), c.result) << c.pattern.toStdString();
    EXPECT_THROW(RegexReplace(u"abc"_s, u"x"_s, u"("_s, false), VbError);
}

// A replacement whose result would pass the longest text ends the run through its failure
// report; the file keeps its bytes.
TEST_F(RunTest, ReplacementTooLargeForATextEndsTheRunAndKeepsTheFile) {
    // The replacement $` inserts the text before the match, so match number n, counted from 0,
    // adds n characters. The result would have 70000 * 69999 / 2 = 2449965000 characters, more
    // than 2147483647.
    const QByteArray original(70'000, 'a');
    WriteFile(P("a.txt"), original);
    form->RegExpFind->setChecked(true);
    SetInputs(u"a"_s, u"$`"_s);
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].text.startsWith(u"Error in Find/Replace process!\r\n"_s)) << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains(u"too large"_s)) << boxes[1].text.toStdString();
    EXPECT_TRUE(boxes[1].text.contains(P(u"a.txt"_s)));
    EXPECT_EQ(ReadFileBytes(P(u"a.txt"_s)), original);
}

TEST(DecodeReplacementEscapes, DecodesTheEscapesAndNothingElse) {
    const QString y{QChar(kAnsiByte255)};  // ÿ, which an older decoder used as a stand-in
    struct Case {
        QString input;
        QString output;
    };
    // Input is read from left to right and a pair of backslashes is taken as one unit, so two
    // backslashes and n give a backslash and the letter n, not a line feed. The letter's case does
    // not matter, and unknown escapes and $1 stay as typed.
    const Case cases[] = {
        {u"a\\Tb"_s, u"a\tb"_s},
        {u"C:\\\\dir"_s, u"C:\\dir"_s},
        {u"\\\\n"_s, u"\\n"_s},
        {u"\\x"_s, u"\\x"_s},
        {u"\\r\\N\\t"_s, u"\r\n\t"_s},
        {u"\\\\\\n"_s, u"\\\n"_s},
        {u"$1\\u0041"_s, u"$1\\u0041"_s},
        {u"a"_s + y + u"b"_s, u"a"_s + y + u"b"_s},  // a typed ÿ stays ÿ
        {y + u"\\\\"_s + y + u"\\t"_s, y + u"\\"_s + y + u"\t"_s},
        {u"\\\\\\\\r\\"_s, u"\\\\r\\"_s},  // two pairs, then "r" and a lone backslash at the end
        {u"\u0178\\\\"_s, u"\u0178\\"_s},
        {QString(), QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeReplacementEscapes(c.input), c.output) << c.input.toStdString();
}

TEST(ReplaceText, ReplacesLiteralOccurrences) {
    struct Case {
        QString text, find, replacement;
        int32_t start, count, compare;
        QString result;
    };
    const int32_t all = 2147483647;
    // Start counts from 1, values below 1 mean the beginning, and text before it is kept: start 3
    // in "a b c" spares the first space. Compare 1 ignores case, 0 does not. The search goes on
    // after each match, so "aaa" with "aa" to "b" gives "ba".
    const Case cases[] = {
        {u"a b c"_s, u" "_s, QString(), 1, all, 0, u"abc"_s},
        {u"a b c"_s, u" "_s, QString(), 1, 1, 0, u"ab c"_s},
        {u"a b c"_s, u" "_s, QString(), 3, all, 0, u"a bc"_s},
        {u"a b c"_s, u" "_s, QString(), -7, all, 0, u"abc"_s},
        {u"a b c"_s, u" "_s, u"_"_s, 99, all, 0, u"a b c"_s},
        {u"AxA"_s, u"a"_s, u"bb"_s, 1, 5, 1, u"bbxbb"_s},
        {u"AxA"_s, u"a"_s, u"bb"_s, 1, 5, 0, u"AxA"_s},
        {u"AxA"_s, QString(), u"bb"_s, 1, 5, 0, u"AxA"_s},
        {u"aaa"_s, u"aa"_s, u"b"_s, 1, 5, 0, u"ba"_s},
        {u"aXbxc"_s, u"x"_s, u"-"_s, 1, all, 1, u"a-b-c"_s},  // same length, in place
        {u"\u00c9t\u00e9"_s, u"\u00e9"_s, u"e"_s, 1, all, 1, u"ete"_s},
        {u"l1\r\nl2\r\nl3"_s, u"\r\n"_s, QString(), 1, all, 0, u"l1l2l3"_s},
        {u"abc"_s, u"b"_s, u"xyz"_s, 1, 0, 0, u"abc"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement, c.start, c.count, c.compare), c.result)
            << c.text.toStdString() << " / " << c.find.toStdString() << " / " << c.replacement.toStdString();
}

// The work buffer persists between calls and grows: calls of mixed sizes must never show text
// left over from an earlier call.
TEST(ReplaceText, AgreesWithAPlainReplaceAcrossCallsOfMixedSizes) {
    // The fixed seed makes a failing round come back on the next run.
    QRandomGenerator rng(12345);
    const QString alphabet = u"ab\r\n"_s;
    auto randomText = [&](int maxLen) {
        QString s;
        const int len = int(rng.bounded(maxLen + 1));
        for (int i = 0; i < len; ++i) s += alphabet.at(rng.bounded(int(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 600; ++round) {
        // Every third text may be long and the next two are short, so leftovers of the long one
        // would show.
        const QString text = randomText(round % 3 == 0 ? 400 : 30);
        // The first draw only picks the branch; both branches end in "a", so the search text is
        // never empty.
        const QString find = randomText(3).isEmpty() ? u"a"_s : randomText(3) + u"a"_s;
        const QString replacement = randomText(round % 2 ? 8 : 2);
        const int32_t start = int32_t(rng.bounded(5));
        const int32_t count = round % 4 == 0 ? int32_t(rng.bounded(4)) : 2147483647;

        // The expected text is built without the work buffer. left() stops at the end of the text,
        // so a start beyond it leaves nothing to search.
        QString expected = text.left(std::max(start - 1, 0));
        qsizetype pos = expected.size();
        int32_t done = 0;
        for (qsizetype at; done < count && (at = text.indexOf(find, pos)) >= 0; ++done) {
            expected += text.mid(pos, at - pos) + replacement;
            pos = at + find.size();
        }
        expected += text.mid(pos);
        ASSERT_EQ(ReplaceText(text, find, replacement, start, count, 0), expected) << "round " << round;
    }
}
