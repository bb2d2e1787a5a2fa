/*
 * Checks the conversion between single bytes and UTF-16 text in both directions: bytes that come
 * back unchanged, fixed pairs, and text with no byte form, where the position of the first misfit
 * is reported.
 */
#include "platform/ansi_codec.h"
#include <gtest/gtest.h>

TEST(AnsiCodec, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    // The counter is an int because an unsigned char would never reach 256.
    for (int b = 0; b < 256; ++b) all.append(char(b));
    const QString text = DecodeAnsi(all);
    ASSERT_EQ(text.size(), 256);
    QByteArray back;
    ASSERT_TRUE(EncodeAnsi(text, back));
    EXPECT_EQ(back, all);
}

TEST(AnsiCodec, DecodesTheCodePageAndItsUndefinedBytes) {
    struct Case {
        unsigned char byte;
        char16_t unit;
    };
    const Case cases[] = {{0x80, 0x20AC},
                          {0x81, 0x0081},
                          {0x8D, 0x008D},
                          {0x8F, 0x008F},
                          {0x90, 0x0090},
                          {0x9D, 0x009D},
                          {0x9F, 0x0178},
                          {0xFF, 0x00FF},
                          {0x41, 0x0041},
                          {0xE9, 0x00E9}};
    for (const Case& c : cases) {
        const QString s = DecodeAnsi(QByteArray(1, char(c.byte)));
        EXPECT_EQ(s.at(0).unicode(), c.unit) << int(c.byte);
    }
}

TEST(AnsiCodec, ReportsCharactersTheCodePageLacks) {
    struct Case {
        QString text;
        bool ok;
        qsizetype bad;
    };
    const Case cases[] = {{QStringLiteral("caf\u00e9 \u20ac"), true, -1},
                          {QStringLiteral("ab\u0100c"), false, 2},
                          {QStringLiteral("\u0080"), false, 0},  // a C1 control that has no byte
                          {QStringLiteral("x\U0001F600"), false, 1}};
    for (const Case& c : cases) {
        QByteArray out;
        // Starts at -1, the value expected after a success.
        qsizetype bad = -1;
        EXPECT_EQ(EncodeAnsi(c.text, out, &bad), c.ok) << c.text.toStdString();
        EXPECT_EQ(bad, c.bad);
        qsizetype bad2 = -1;
        EXPECT_EQ(IsAnsiRepresentable(c.text, &bad2), c.ok);
        EXPECT_EQ(bad2, c.bad);
    }
}
