/*
 * Checks that file bytes turn into text and back without loss, for both file contents and file
 * names. Contents are read as UTF-8 when every byte fits and otherwise wholly as Windows-1252, and
 * the encoding that DecodeText returns is handed to EncodeText to write the text back. File names
 * have no such choice: each byte that is not part of valid UTF-8 is carried by a lone low
 * surrogate. Tables of fixed cases pin down the edges, and random rounds with fixed seeds cover
 * mixtures, so a failure there can be repeated.
 */
#include "platform/file_name.h"
#include "platform/text_codec.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Turns the encoding into words so that a failed comparison shows a name instead of a number.
const char* Name(TextEncoding e) {
    switch (e) {
    case TextEncoding::Utf8:
        return "UTF-8";
    case TextEncoding::Utf8WithBom:
        return "UTF-8 with BOM";
    case TextEncoding::Windows1252:
        return "Windows-1252";
    }
    return "?";
}

}  // namespace

// Each input holds "AB"; the edit replaces it with "XYZ", so the bytes written back must be the
// input's with only that part changed.
TEST(TextCodec, ChoosesTheEncodingDecodesAndWritesBackByteForByte) {
    struct Case {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        QString text;
    };
    // Eighty bytes are two blocks of thirty-two plus one of sixteen.
    const QByteArray ascii80 = QByteArray(80, 'a');
    // One invalid sequence changes the reading of the whole input, the valid parts and a leading
    // BOM included: "caf\xc3\xa9 AB \xff" gives U+00C3 U+00A9 instead of U+00E9. Literals are
    // split before "AB" because A and B are hex digits and would be taken into the escape before
    // them. The UTF-16 case gives its length, 6, because its zero bytes would otherwise end the
    // string early.
    const Case cases[] = {
        {"ASCII", "plain AB text\r\n", TextEncoding::Utf8, "plain AB text\r\n"},
        {"empty", "", TextEncoding::Utf8, ""},
        {"UTF-8 with 2-, 3- and 4-byte characters",
         "caf\xc3\xa9 AB \xe2\x86\x92 \xf0\x9f\x98\x80",
         TextEncoding::Utf8,
         QStringLiteral("caf\u00e9 AB \u2192 \U0001F600")},
        {"UTF-8 with a BOM",
         "\xef\xbb\xbf"
         "AB \xc3\xa9",
         TextEncoding::Utf8WithBom,
         QStringLiteral("AB \u00e9")},
        {"a second BOM is text",
         "\xef\xbb\xbf\xef\xbb\xbf"
         "AB",
         TextEncoding::Utf8WithBom,
         QStringLiteral("\ufeffAB")},
        {"Windows-1252 with the undefined bytes",
         "AB \x80\x81\x8d\x8f\x90\x9d\xff",
         TextEncoding::Windows1252,
         QStringLiteral("AB \u20ac\u0081\u008d\u008f\u0090\u009d\u00ff")},
        {"UTF-8 with one stray 0xFF",
         "caf\xc3\xa9 AB \xff",
         TextEncoding::Windows1252,
         QStringLiteral("caf\u00c3\u00a9 AB \u00ff")},
        {"an overlong sequence", "AB \xc0\xaf", TextEncoding::Windows1252, QStringLiteral("AB \u00c0\u00af")},
        {"an overlong three-byte sequence",
         "AB \xe0\x80\xaf",
         TextEncoding::Windows1252,
         QStringLiteral("AB \u00e0\u20ac\u00af")},
        {"an encoded surrogate", "AB \xed\xa0\x80", TextEncoding::Windows1252, QStringLiteral("AB \u00ed\u00a0\u20ac")},
        {"above U+10FFFF",
         "AB \xf4\x90\x80\x80",
         TextEncoding::Windows1252,
         QStringLiteral("AB \u00f4\u0090\u20ac\u20ac")},
        {"a sequence cut short at the end",
         "AB \xe2\x86",
         TextEncoding::Windows1252,
         QStringLiteral("AB \u00e2\u2020")},
        {"a BOM before bytes that are not UTF-8",
         "\xef\xbb\xbf"
         "AB \xff",
         TextEncoding::Windows1252,
         QStringLiteral("\u00ef\u00bb\u00bfAB \u00ff")},
        {"UTF-16 with its byte-order mark is not recognised",
         QByteArray("\xff\xfe"
                    "A\0B\0",
                    6),
         TextEncoding::Windows1252,
         QString(QChar(0xFF)) + QChar(0xFE) + 'A' + QChar(0) + 'B' + QChar(0)},
        // Long enough for the ASCII runs to go sixteen and thirty-two bytes at a time.
        {"long UTF-8 with a character across a 16-byte edge",
         ascii80 + "\xf0\x9f\x98\x80" + QByteArray(13, 'b') + "\xc3\xa9" + ascii80 + "AB",
         TextEncoding::Utf8,
         QString(ascii80) + QStringLiteral("\U0001F600") + QString(13, 'b') + QStringLiteral("\u00e9") +
             QString(ascii80) + "AB"},
        {"long UTF-8 turned Windows-1252 by its last byte",
         ascii80 + "\xc3\xa9" + ascii80 + "AB\xe9",
         TextEncoding::Windows1252,
         QString(ascii80) + QStringLiteral("\u00c3\u00a9") + QString(ascii80) + QStringLiteral("AB\u00e9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Old contents show that DecodeText replaces the text it is given and does not append to
        // it.
        QString text = "stale buffer contents";
        const TextEncoding e = DecodeText(c.bytes, text);
        EXPECT_STREQ(Name(e), Name(c.encoding));
        EXPECT_EQ(text, c.text);
        QByteArray same;
        // Saving with the encoding just found must restore the input exactly, including the BOM
        // and the bytes that Windows-1252 leaves undefined, such as 0x81, which is carried as
        // U+0081.
        ASSERT_TRUE(EncodeText(text, e, same));
        EXPECT_EQ(same, c.bytes);
        // Passes over the empty input and the UTF-16 one, where a zero byte stands between A and
        // B.
        if (!c.bytes.contains("AB")) continue;
        QByteArray edited;
        ASSERT_TRUE(EncodeText(QString(text).replace("AB", "XYZ"), e, edited));
        // The same replacement can be made on the raw bytes because A, B, X, Y and Z are one
        // identical byte each in all three encodings.
        EXPECT_EQ(edited, QByteArray(c.bytes).replace("AB", "XYZ"));
    }
}

TEST(TextCodec, AgreesWithAReferenceDecoderOnRandomText) {
    // Random mixes of ASCII and 2-, 3- and 4-byte characters decode as Qt's own decoder reads
    // them; one invalid byte anywhere makes the whole text Windows-1252.
    QRandomGenerator rng(11);
    // The values sit on the limits of the UTF-8 lengths: 0x7FF is the last of two bytes and 0x800
    // the first of three, 0xFFFF the last of three and 0x10000 the first of four, and 0x10FFFF the
    // last code point. U+FEFF is left out, since at the start of a text its bytes would be read as
    // a BOM.
    const char32_t samples[] = {
        U'a', U' ', U'\n', 0xE9, 0x7FF, 0x800, 0x2192, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    for (int round = 0; round < 300; ++round) {
        QString expected;
        // The upper bound is excluded, so a text has 1 to 119 characters.
        const int n = rng.bounded(1, 120);
        for (int i = 0; i < n; ++i) {
            // Two draws in three give a letter from a to z, which makes ASCII runs of varying
            // length between the samples.
            const char32_t c = rng.bounded(3) ? U'a' + rng.bounded(26) : samples[rng.bounded(int(std::size(samples)))];
            expected += QString::fromUcs4(&c, 1);
        }
        const QByteArray bytes = expected.toUtf8();
        QString text;
        ASSERT_EQ(DecodeText(bytes, text), TextEncoding::Utf8);
        ASSERT_EQ(text, expected);
        QByteArray back;
        ASSERT_TRUE(EncodeText(text, TextEncoding::Utf8, back));
        ASSERT_EQ(back, bytes);

        QByteArray broken = bytes;
        // The byte 0xFF occurs nowhere in valid UTF-8, so it spoils the text wherever it lands.
        // The + 1 lets it also land after the last byte.
        broken.insert(rng.bounded(int(bytes.size()) + 1), char(0xFF));
        ASSERT_EQ(DecodeText(broken, text), TextEncoding::Windows1252);
        // Windows-1252 gives one character for each byte: U+00E9 is two bytes in UTF-8, so with
        // the added 0xFF it comes back as three characters.
        ASSERT_EQ(text.size(), broken.size());
        ASSERT_TRUE(EncodeText(text, TextEncoding::Windows1252, back));
        ASSERT_EQ(back, broken);
    }
}

TEST(TextCodec, AnEncodingThatCannotHoldACharacterRefusesTheText) {
    struct Case {
        QString text;
        TextEncoding encoding;
        // Index of the first character that cannot be written, counted in UTF-16 units of the text
        // and not in output bytes. The 40 in the BOM case therefore does not include the mark's
        // three bytes.
        qsizetype firstBad;
    };
    const Case cases[] = {
        {QStringLiteral("ab\u2192"), TextEncoding::Windows1252, 2},
        {QStringLiteral("\U0001F600"), TextEncoding::Windows1252, 0},
        {QString("ab") + QChar(0xD800) + "c", TextEncoding::Utf8, 2},       // a high surrogate alone
        {QString(40, 'x') + QChar(0xDC00), TextEncoding::Utf8WithBom, 40},  // a low one alone
    };
    for (const Case& c : cases) {
        QByteArray out;
        // Starts at a value that is no index, so that the case expecting 0 proves the position was
        // really reported.
        qsizetype bad = -1;
        EXPECT_FALSE(EncodeText(c.text, c.encoding, out, &bad));
        EXPECT_EQ(bad, c.firstBad);
    }
    QByteArray out;
    // The euro sign lies above U+00FF yet has a place in Windows-1252, byte 0x80, so a character's
    // number alone does not decide whether it is refused.
    EXPECT_TRUE(EncodeText(QStringLiteral("\u20ac\u00ff"), TextEncoding::Windows1252, out));
    EXPECT_EQ(out, "\x80\xff");
}

TEST(TextCodec, ProgramTextIsReadByTheFileRuleAndWrittenAsUtf8WithoutBom) {
    EXPECT_EQ(DecodeProgramText("\xef\xbb\xbf"
                                "caf\xc3\xa9"),
              QStringLiteral("caf\u00e9"));
    EXPECT_EQ(DecodeProgramText("caf\xe9\r\n"), QStringLiteral("caf\u00e9\r\n"));  // Windows-1252
    EXPECT_EQ(DecodeProgramText("\x93q\x94"), QStringLiteral("\u201cq\u201d"));
    EXPECT_EQ(EncodeProgramText(QStringLiteral("na\u00efve \u2192 ok")), "na\xc3\xafve \xe2\x86\x92 ok");
    EXPECT_EQ(EncodeProgramText(QStringLiteral("\ufeffx")), "\xef\xbb\xbfx");  // text, kept
    // A lone surrogate becomes U+FFFD, the bytes EF BF BD, whereas EncodeText refuses such a text.
    EXPECT_EQ(EncodeProgramText(QString("a") + QChar(0xD800)), "a\xef\xbf\xbd");
    EXPECT_EQ(DecodeUtf8OrAnsi("\xef\xbb\xbf"), QStringLiteral("\ufeff"));  // no mark is looked for
}

// An invalid byte b becomes the character 0xDC00 + b, so 0xFF is U+DCFF and 0xE9 is U+DCE9. Valid
// UTF-8 never decodes to a lone surrogate, so encoding can tell these escapes from real
// characters.
TEST(FileName, EveryByteStringSurvivesTheRoundTrip) {
    struct Case {
        QByteArray bytes;
        QString name;
    };
    // In the last case the name holds the units D800 DC80 DC80. The encoder has to take the first
    // two as a pair, giving F0 90 82 80, and only the third as the escaped byte 0x80.
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xc3\xa9.txt", QStringLiteral("caf\u00e9.txt")},
        {"bad\xff.txt", QString("bad") + QChar(0xDCFF) + ".txt"},
        {"caf\xe9", QString("caf") + QChar(0xDCE9)},
        {"\xed\xa0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)},  // a surrogate's bytes
        // U+10080 is a pair whose second half is U+DC80: a character, not an escaped byte.
        {"\xf0\x90\x82\x80\x80", QString::fromUcs4(U"\U00010080") + QChar(0xDC80)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeFileName(c.bytes), c.name) << c.bytes.toHex().constData();
        EXPECT_EQ(EncodeFileName(c.name), c.bytes) << c.bytes.toHex().constData();
        // The check runs both ways: a valid name must not be reported as escaped, and an invalid
        // one must be.
        EXPECT_EQ(HasEscapedBytes(c.name), !IsValidUtf8(c.bytes));
    }
    QRandomGenerator rng(5);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(rng.bounded(1, 24), Qt::Uninitialized);
        // Half of the bytes are drawn from 0x80 to 0xBF, the continuation bytes of UTF-8, so that
        // complete, cut short and stray sequences come up more often than with evenly spread
        // bytes.
        for (char& b : bytes) b = char(rng.bounded(2) ? rng.bounded(256) : 0x80 + rng.bounded(64));
        // Only the round trip is compared here, as there is no independent expected name for
        // random bytes.
        ASSERT_EQ(EncodeFileName(DecodeFileName(bytes)), bytes) << bytes.toHex().constData();
    }
}
