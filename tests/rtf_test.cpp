/*
 * Checks that a styled document turned into RTF and back keeps its text and the look of each
 * character, and that foreign or damaged RTF ends in a consistent document or a refusal. Doc
 * builds a document from pieces, WriteRtf turns it into bytes, Read parses them with kBase as the
 * fallback look, and Looks spreads the spans over the characters so that documents compare
 * whatever their format tables. The box tests send the same round trip through RichTextBox. Two
 * tests let the external program unrtf judge the output and are skipped without it, and the last
 * one feeds seeded mutations to the reader.
 */
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"
#include "tests/run_fixture.h"
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <random>

namespace {

// A document without a font table takes its font from here. Text under a font table that states no
// size is still expected at 12, RTF's own default of 24 half-points, not at this 10.
const RunFormat kBase{QColor(Qt::black), false, QStringLiteral("Arial"), 10};

// One character's look, for comparing documents whatever their span boundaries.
struct Look {
    // Held as QRgb so that colours compare by their 8-bit channels; QColor's own comparison also
    // looks at how the colour was specified.
    QRgb color;
    bool bold;
    QString font;
    double size;
    // Comparing the size exactly works because RTF counts in half points: 9.5 travels as \fs19 and
    // is exact in binary.
    bool operator==(const Look&) const = default;
};

// The document as text plus the look of each character, checking its spans on the way.
std::vector<Look> Looks(const RtfDocument& d) {
    // Gets one entry per UTF-16 unit, so a character outside the basic plane takes two. When the
    // spans are consistent, the result is as long as the text.
    std::vector<Look> looks;
    looks.reserve(size_t(d.text.size()));
    // Text and spans must be empty together; text without a span would have no look at all.
    EXPECT_EQ(d.spans.empty(), d.text.isEmpty());
    for (size_t i = 0; i < d.spans.size(); ++i) {
        // A span stores only its start and runs to the next span's start, the last one to the end
        // of the text. Spans starting at 0 and 2 over three characters cover 0 to 1 and 2.
        const int end = i + 1 < d.spans.size() ? d.spans[i + 1].start : int(d.text.size());
        // The size of looks is the number of characters covered so far, so in effect this demands
        // that the first span starts at 0; the later ones then line up by themselves.
        EXPECT_EQ(size_t(d.spans[i].start), looks.size());
        EXPECT_LT(d.spans[i].start, end);
        EXPECT_GE(d.spans[i].format, 0);
        EXPECT_LT(size_t(d.spans[i].format), d.formats.size());
        // EXPECT records a failure and goes on, so this return is what keeps the lines below from
        // indexing outside formats. A negative format becomes a huge size_t and is caught by the
        // same comparison. The caller sees a list that is too short.
        if (d.spans[i].start >= end || size_t(d.spans[i].format) >= d.formats.size()) return looks;
        const RunFormat& f = d.formats[size_t(d.spans[i].format)];
        for (int p = d.spans[i].start; p < end; ++p) looks.push_back({f.color.rgb(), f.bold, f.fontName, f.fontSize});
    }
    return looks;
}

// Each piece gets a format entry of its own, even when it equals an earlier one, so the writer has
// to merge equal looks. A piece must not be empty: its span would break the rule start < end that
// Looks checks.
RtfDocument Doc(std::initializer_list<std::pair<QString, RunFormat>> pieces) {
    RtfDocument d;
    for (const auto& [text, format] : pieces) {
        // The start is taken before the text grows: pieces "a\r" and "\nb" get the starts 0 and 2.
        d.spans.push_back({int(d.text.size()), int(d.formats.size())});
        d.formats.push_back(format);
        d.text += text;
    }
    return d;
}

// For input that has to be readable. A refusal fails the test but hands back an empty document;
// tests that expect a refusal call ReadRtf themselves.
RtfDocument Read(const QByteArray& rtf) {
    std::optional<RtfDocument> d = ReadRtf(rtf, kBase);
    EXPECT_TRUE(d.has_value()) << rtf.toStdString();
    return d.value_or(RtfDocument{});
}

RunFormat Fmt(QRgb rgb, bool bold = false, const QString& font = QStringLiteral("Arial"), double size = 10) {
    // fromRgb ignores the top byte and makes the colour opaque, so 0xFF0000 here equals qRgb(255,
    // 0, 0) in a comparison of looks.
    return {QColor::fromRgb(rgb), bold, font, size};
}

TEST(RtfWriter, WritesTheHeaderTablesAndEveryKindOfCharacter) {
    const QString path = QStringLiteral("/home/ĳ/Путь/日本/") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral(".txt");
    // Four pieces but only three looks: the second and the fourth are alike and must share one
    // entry in each table.
    const RtfDocument d = Doc({{QStringLiteral("000012 | "), Fmt(0x0000FF, true)},
                               {QStringLiteral("café €5 {a\\b}\tend\r\n"), Fmt(0x000000)},
                               {path, Fmt(0xFF0000, true, QStringLiteral("Courier New"), 9.5)},
                               {QStringLiteral("\nlone\rcr"), Fmt(0x000000)}});
    const QByteArray rtf = WriteRtf(d);
    // Colours stand in the order of their first use, after an empty entry for the automatic
    // colour, which is why the first real one is \cf1. Arial serves two looks and is listed once.
    const QByteArray expectedStart =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}"
        "{\\f1\\fnil Courier New;}}{\\colortbl ;\\red0\\green0\\blue255;"
        "\\red0\\green0\\blue0;\\red255\\green0\\blue0;}";
    EXPECT_TRUE(rtf.startsWith(expectedStart)) << rtf.toStdString();
    for (const char* piece : {"\\plain\\fs20\\cf1\\b 000012 | ",
                              "\\cf2\\b0 caf\\'e9 \\'805 \\{a\\\\b\\}\\tab end\\par",
                              "\\f1\\fs19\\cf3\\b /home/\\u307\\'3f/\\u1055\\'3f",
                              "\\u-10179\\'3f\\u-8704\\'3f.txt",
                              "\\line lone\\'0dcr}"}) {
        EXPECT_TRUE(rtf.contains(piece)) << piece << "\n" << rtf.toStdString();
    }
    // Only 7-bit bytes: the characters above travel as escapes.
    for (char c : rtf) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_EQ(Looks(Read(rtf)), Looks(d));
    // Looks says nothing about which characters were read, so the text needs a comparison of its
    // own.
    EXPECT_EQ(Read(rtf).text, d.text);
}

TEST(RtfWriter, EveryUtf16UnitSurvivesTheRoundTrip) {
    // All 65,536 code units in one text, lone surrogates and controls included, in two looks.
    QString all;
    // The counter is an int because a 16-bit one would wrap before reaching 0x10000 and never end
    // the loop. In ascending order only U+DBFF and U+DC00 form a valid pair, and LF comes before
    // CR, so no CR LF arises.
    for (int c = 0; c < 0x10000; ++c) all += QChar(char16_t(c));
    const RtfDocument d = Doc({{all.left(40000), Fmt(0x112233)}, {all.mid(40000), Fmt(0x445566, true)}});
    const RtfDocument back = Read(WriteRtf(d));
    EXPECT_EQ(back.text, d.text);
    EXPECT_EQ(Looks(back), Looks(d));
}

TEST(RtfWriter, CrLfSplitBetweenTwoLooksIsOneBreak) {
    // The CR ends one span and the LF begins the next, so the writer has to look across the border
    // to see one break. Taken separately they would go out as \'0d and \line.
    const RtfDocument d = Doc({{QStringLiteral("a\r"), Fmt(0xFF0000)}, {QStringLiteral("\nb"), Fmt(0x00FF00)}});
    const QByteArray rtf = WriteRtf(d);
    EXPECT_EQ(rtf.count("\\par"), 2);  // \pard and the one break
    EXPECT_FALSE(rtf.contains("\\line"));
    EXPECT_EQ(Read(rtf).text, d.text);
}

TEST(RtfReader, ReadsWhatOtherWritersWrite) {
    struct Case {
        const char* name;
        QByteArray rtf;
        // \par reads as CR LF and \line as a lone LF, so the two kinds of break stay apart in the
        // text.
        QString text;
    };
    const Case cases[] = {
        {"plain groups and escapes", "{\\rtf1 a{\\b b}c\\{\\}\\\\\\tab d\\par e\\line f}", "abc{}\\\td\r\ne\nf"},
        {"unicode with fallback skipping",
         "{\\rtf1\\uc2 x\\u8364\\'80\\'80y\\uc0\\u8364 z{\\uc1\\u-10179?\\u-8704?}}",
         QStringLiteral("x€y€z") + QChar(0xD83D) + QChar(0xDE00)},
        {"fallback skip stops at a group", "{\\rtf1\\uc3\\u1055{a}b}", QStringLiteral("Пab")},
        {"code page 1252 bytes", "{\\rtf1\\ansi\\ansicpg1252 \\'e9\\'80\\'9c\\'81}", QStringLiteral("é€œ\u0081")},
        {"skipped destinations",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}"
         "{\\*\\generator Word;}{\\*\\unknown {\\nested text}}{\\pict\\pngblip 89504e47}A{\\header H}B}",
         "AB"},
        {"binary data skipped", "{\\rtf1 a\\bin3 {}\\b}b}", "ab"},
        {"unknown words ignored",
         "{\\rtf1\\viewkind4\\pard\\sa200\\sl276\\slmult1 \\lang9 text\\unknownword42 .}",
         "text."},
        {"named characters",
         "{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\_}",
         QStringLiteral("—–‘’“”•\u00A0\u2011")},
        {"raw line breaks ignored, escaped one is a paragraph", "{\\rtf1 a\r\nb\\\nc}", "ab\r\nc"},
        {"unclosed document keeps its text", "{\\rtf1 open", "open"},
        {"text after the end ignored", "{\\rtf1 in}out", "in"},
        {"field result kept, instruction skipped",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}",
         "link"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.rtf).text, c.text) << c.name;
}

TEST(RtfReader, FontsColoursSizesAndBold) {
    // \deff1 makes Liberation Sans the starting font. The first font stands in the table without a
    // group of its own, the \panose group must not leak into the name, and \'3b is a semicolon
    // inside a name where a bare one would end it.
    const RtfDocument d = Read(
        "{\\rtf1\\ansi\\deff1{\\fonttbl\\f0\\froman Times New Roman;{\\f1\\fswiss{\\*\\panose 020b}Liberation Sans;}"
        "{\\f2 Semi\\'3bcolon;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
        "a\\f0\\fs30\\cf1 b\\b c\\b0\\i\\ul d\\plain e\\f2\\cf2\\fs0 f\\cf9 g\\f7 h}");
    EXPECT_EQ(d.text, "abcdefgh");
    const std::vector<Look> looks = Looks(d);
    // Stops here on a wrong length, as the loop below indexes eight entries.
    ASSERT_EQ(looks.size(), 8u);
    const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0), green = qRgb(0, 128, 0);
    // One row per letter, a to h. \fs30 gives 15, and \plain brings back the default font, size,
    // colour and weight for e. Parameters that lead nowhere fall back: \fs0 leaves f at 12, the
    // undefined \cf9 makes g black, and the undefined \f7 gives h the font of \deff1.
    const Look expected[] = {{black, false, "Liberation Sans", 12},
                             {red, false, "Times New Roman", 15},
                             {red, true, "Times New Roman", 15},
                             {red, false, "Times New Roman", 15},
                             {black, false, "Liberation Sans", 12},
                             {green, false, "Semi;colon", 12},
                             {black, false, "Semi;colon", 12},
                             {black, false, "Liberation Sans", 12}};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(looks[i], expected[i]) << i;
    // A document without a font table takes the box's font.
    EXPECT_EQ(Looks(Read("{\\rtf1 x}"))[0].font, "Arial");
}

TEST(RtfReader, OtherCodePageWhereTheSystemHasIt) {
    const RtfDocument d = Read("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}");
    // This is what the three bytes mean in code page 1252, so getting it shows that the reader
    // fell back for want of a converter, which is no failure of the test.
    if (d.text == QStringLiteral("Ïðè")) GTEST_SKIP() << "no Windows-1251 converter here";
    EXPECT_EQ(d.text, QStringLiteral("При"));
}

TEST(RtfReader, RefusesWhatIsNoRtfAndNestingBeyondTheBound) {
    // The signature has to begin at the first byte: a single blank before the brace is refused
    // too.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("plain text"), QByteArray(" {\\rtf1 x}"), QByteArray("{\\urtf1 x}")}) {
        EXPECT_FALSE(ReadRtf(bad, kBase).has_value()) << bad.toStdString();
    }
    const auto nested = [](int depth) {
        // The outer group counts as the first level, so depth 3 gives two more braces before
        // "deep" and three after it. The bound itself is still accepted, one more is refused.
        return "{\\rtf1 " + QByteArray(depth - 1, '{') + "deep" + QByteArray(depth, '}');
    };
    const std::optional<RtfDocument> atBound = ReadRtf(nested(kMaxRtfDepth), kBase);
    ASSERT_TRUE(atBound.has_value());
    EXPECT_EQ(atBound->text, "deep");
    EXPECT_FALSE(ReadRtf(nested(kMaxRtfDepth + 1), kBase).has_value());
    // Every look costs the box a font with its measures: a document of thousands is refused.
    const auto colours = [](int count) {
        QByteArray table = "{\\rtf1{\\colortbl;", text;
        for (int i = 1; i <= count; ++i) {
            // Splitting i over red and green keeps the colours distinct beyond 255: 1000 becomes
            // red 232, green 3. The empty first entry makes \cf1 mean the first of them.
            table += "\\red" + QByteArray::number(i % 256) + "\\green" + QByteArray::number(i / 256) + "\\blue0;";
            text += "\\cf" + QByteArray::number(i) + " x";
        }
        return table + "}" + text + "}";
    };
    const std::optional<RtfDocument> many = ReadRtf(colours(1000), kBase);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->formats.size(), 1000u);
    EXPECT_FALSE(ReadRtf(colours(kMaxRtfLooks + 1), kBase).has_value());
    // A million open groups end quickly in a refusal, not in a deep recursion.
    EXPECT_FALSE(ReadRtf("{\\rtf1 " + QByteArray(1000000, '{'), kBase).has_value());
}

// ---- The box ----

using RtfPreview = RunTest;

TEST_F(RtfPreview, CombinedPreviewRoundTripsThroughRtf) {
    // Hits in two files, one in a folder with a non-Latin name, with Windows-1252 text around them.
    WriteFile(P("a.txt"), "first line\r\nna\xefve caf\xe9 \x80 lorem here\r\nlorem\tagain \x93quoted\x94\r\n");
    WriteFile(P("Путь 日本/b.txt"), "x\r\ny lorem {braces} \\back\\slash\r\n");
    App().PreviewAll = true;
    SetInputs(QStringLiteral("lorem"));
    Click(form->FindBtn);
    RichTextBox* box = form->RTB1;
    ASSERT_TRUE(box->Text().contains(QStringLiteral("Путь 日本")));
    ASSERT_TRUE(box->Text().contains(QStringLiteral("naïve café €")));
    // Makes sure that the round trip covers many runs; a preview in a single look would prove
    // little.
    ASSERT_GT(box->RunCount(), 8);  // headers, line numbers, matches and plain text

    const QByteArray rtf = box->SaveRtf();
    RichTextBox copy;
    ASSERT_TRUE(copy.LoadRtf(rtf));
    EXPECT_EQ(copy.Text(), box->Text());
    EXPECT_EQ(Looks(copy.Document()), Looks(box->Document()));
    // Looks ignores span borders, so a load that split or joined runs would show only here.
    EXPECT_EQ(copy.RunCount(), box->RunCount());
    EXPECT_EQ(copy.LineCount(), box->LineCount());
    EXPECT_EQ(copy.SelStart(), 0);
}

TEST(RichTextBoxRtf, NoRtfLeavesTheBoxAsItWas) {
    RichTextBox box;
    box.SetText(QStringLiteral("kept"));
    EXPECT_FALSE(box.LoadRtf("not rtf at all"));
    EXPECT_EQ(box.Text(), "kept");
    // Valid RTF without text is no refusal: it empties the box, down to no runs at all.
    EXPECT_TRUE(box.LoadRtf("{\\rtf1 }"));
    EXPECT_EQ(box.Text(), "");
    EXPECT_EQ(box.RunCount(), 0);
}

// ---- An independent reader ----

// What unrtf makes of the file, or a null text when unrtf is not installed.
QString Unrtf(const QString& mode, const QString& file) {
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    // A null string, not just an empty one, tells the callers to skip.
    if (unrtf.isEmpty()) return QString();
    QProcess p;
    p.start(unrtf, {mode, file});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromLatin1(p.readAllStandardOutput());
}

QString Words(QString text) {
    // Folds each stretch of whitespace into one blank and trims the ends, so "a\tend\r\n\r\n"
    // becomes "a end" and differences in line breaks don't count.
    return text.replace(QChar(0xA0), QLatin1Char(' ')).simplified();
}

TEST(RtfUnrtf, PlainTextOfAPreviewMatches) {
    // unrtf's text output is Latin-1 and turns a tab into blanks and a line break: compare the
    // words of a text within Latin-1.
    QTemporaryDir dir;
    const QString file = dir.path() + "/preview.rtf";
    const RtfDocument d = Doc({{QStringLiteral("/home/user/café/notes.txt\r\n"), Fmt(0x808080, true)},
                               {QStringLiteral("000003 | "), Fmt(0x0000FF, true)},
                               {QStringLiteral("...naïve "), Fmt(0x000000)},
                               {QStringLiteral("lorem"), Fmt(0xFF0000, true)},
                               {QStringLiteral(" {x} a\\b ÿ©\tend\r\n\r\n"), Fmt(0x000000)}});
    WriteFile(file, WriteRtf(d));
    const QString out = Unrtf("--text", file);
    if (out.isNull()) GTEST_SKIP() << "unrtf is not installed";
    const qsizetype body = out.indexOf(QStringLiteral("-----------------\n"));
    ASSERT_GE(body, 0) << out.toStdString();
    // Skips the ruler and its line break, 18 characters in all, and with them the header that
    // unrtf prints before the text.
    EXPECT_EQ(Words(out.mid(body + 18)), Words(d.text));
}

TEST(RtfUnrtf, HtmlOfNonLatinTextMatches) {
    QTemporaryDir dir;
    const QString file = dir.path() + "/path.rtf";
    const QString text =
        QStringLiteral("Путь/日本/€“x”/") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\r\nnext & <line>");
    WriteFile(file, WriteRtf(Doc({{text, Fmt(0xFF0000, true)}})));
    const QString html = Unrtf("--html", file);
    if (html.isNull()) GTEST_SKIP() << "unrtf is not installed";
    QString body = html.mid(html.indexOf("<body>") + 6);
    // Breaks become newlines before the tags go; otherwise the last word of one line would run
    // into the first of the next.
    body = body.left(body.indexOf("</body>")).replace("<br>", "\n");
    // Runs while &lt; and &gt; are still encoded, so the "<line>" of the text isn't taken for a
    // tag.
    body.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    static const QRegularExpression number(QStringLiteral("&#(\\d+);"));
    QString decoded;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : number.globalMatch(body)) {
        // Each number is taken as one UTF-16 unit, so the emoji has to arrive as two of them,
        // 55357 and 56832.
        decoded += body.mid(at, m.capturedStart() - at) + QChar(char16_t(m.captured(1).toInt()));
        at = m.capturedEnd();
    }
    decoded += body.mid(at);
    // &amp; comes last: decoded earlier, a text of "&amp;lt;" would turn into "&lt;" and then
    // wrongly into "<".
    const std::pair<const char*, const char*> named[] = {
        {"&euro;", "€"}, {"&ldquo;", "“"}, {"&rdquo;", "”"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, c] : named) decoded.replace(QLatin1String(entity), QString::fromUtf8(c));
    EXPECT_EQ(Words(decoded), Words(text));
}

// ---- Seeded mutations ----

QByteArray Mutate(QByteArray data, std::mt19937& rng) {
    // Pieces that random bytes would seldom form: cut-off escapes, parameters out of range, and
    // words that open a destination or start skipping.
    static const QByteArray tokens[] = {"{",
                                        "}",
                                        "\\",
                                        "\\'",
                                        "\\'e9",
                                        "\\u-",
                                        "\\u65535",
                                        "\\uc9",
                                        "\\uc0",
                                        "\\bin",
                                        "\\bin99999999",
                                        "\\*",
                                        "\\*\\x ",
                                        "\\fonttbl",
                                        "\\colortbl",
                                        "\\f",
                                        "\\fs-5",
                                        "\\cf",
                                        "\\red300",
                                        ";",
                                        "\\par",
                                        "\\plain",
                                        "\\b",
                                        "\\b0",
                                        "\\ansicpg932",
                                        "\\ansicpg65001",
                                        "\\deff9",
                                        "\\pict",
                                        "\\info",
                                        "99999999999999999999",
                                        "-",
                                        " ",
                                        "\r\n",
                                        QByteArray(1, '\0'),
                                        "\xff",
                                        "{\\rtf1 ",
                                        "\\u",
                                        "\\'4"};
    // Gives 0 to n - 1, and 0 for an empty range, because a distribution whose upper end lies
    // below its lower one is undefined.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, std::max(0, n - 1))(rng)); };
    const int edits = 1 + pick(6);
    for (int e = 0; e < edits; ++e) {
        // May equal the size, so that an insertion can go at the very end; overwriting a byte has
        // to exclude that position.
        const int at = pick(int(data.size()) + 1);
        switch (pick(5)) {
        case 0:
            if (!data.isEmpty() && at < data.size()) data[at] = char(pick(256));
            break;
        case 1:
            data.insert(at, tokens[pick(int(std::size(tokens)))]);
            break;
        case 2:
            data.remove(at, pick(16));
            break;
        case 3: {
            const int from = pick(int(data.size()));
            data.insert(at, data.mid(from, pick(64)));
            break;
        }
        default:
            // Keeps at least five bytes, the length of "{\rtf", so that cutting alone does not
            // remove the signature.
            data.truncate(std::max(at, 5));
            break;
        }
    }
    return data;
}

TEST(RtfFuzz, TwentyThousandMutationsEndInAResultOrARefusal) {
    RichTextBox preview;
    preview.SetFontName(QStringLiteral("Arial"));
    preview.SetFontSize(10);
    const QList<QByteArray> seeds = {
        WriteRtf(Doc({{QStringLiteral("/tmp/Путь/a.txt\r\n"), Fmt(0x808080, true)},
                      {QStringLiteral("000001 | "), Fmt(0x0000FF, true)},
                      {QStringLiteral("café lorem €"), Fmt(0xFF0000, true)},
                      {QStringLiteral("\ttail {x}\\\r\n"), Fmt(0)}})),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1 Courier;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}{\\*\\generator Msftedit;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf1\\b Bold\\b0\\cf2  blue \\'e9\\u8364?\\par\r\n"
        "{\\pict\\wmetafile8 0102ab}{\\stylesheet{\\s1 H;}}\\bin4 ab{}\\line\\tab end}",
        "{\\rtf1\\uc2{\\info{\\author x}}{{{{{nested \\u1234\\'41\\'42 text}}}}}\\plain\\fs48 big}",
    };
    // The fixed seed repeats the same mutations from run to run with one standard library; the
    // distribution's exact numbers may differ in another.
    std::mt19937 rng(20240613);
    int results = 0;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray input = Mutate(seeds[i % seeds.size()], rng);
        const std::optional<RtfDocument> d = ReadRtf(input, kBase);
        if (!d) continue;
        ++results;
        // No input may yield more text than it has bytes. The tightest case is a backslash before
        // a line break: two bytes for CR LF.
        ASSERT_LE(d->text.size(), input.size());
        const std::vector<Look> looks = Looks(*d);
        ASSERT_EQ(looks.size(), size_t(d->text.size())) << input.toStdString();
        // Whatever was read writes and reads back unchanged.
        const std::optional<RtfDocument> again = ReadRtf(WriteRtf(*d), kBase);
        ASSERT_TRUE(again.has_value());
        ASSERT_EQ(again->text, d->text) << input.toStdString();
        ASSERT_EQ(Looks(*again), looks) << input.toStdString();
        if (i % 500 == 0) preview.SetDocument(*d);  // the box takes any document read
    }
    // Guards against a reader that passes by refusing nearly everything.
    EXPECT_GT(results, 10000);
}

}  // namespace
