#include "platform/pattern_translator.h"
#include <gtest/gtest.h>

// The scan that picks the form for a text, at every place in and after a block of eight.
TEST(HoldsUnicodeSpaceOrLineEnd, FindsEachCharacterAnywhereAndNothingElse) {
    const char16_t held[] = {0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    const char16_t near[] = {0x85,
                             0x9F,
                             0xA1,
                             0x167F,
                             0x1681,
                             0x1FFF,
                             0x200B,
                             0x2027,
                             0x202A,
                             0x202E,
                             0x2030,
                             0x205E,
                             0x2060,
                             0x2FFF,
                             0x3001,
                             0xFEFE,
                             0xFFFF,
                             0xE9};
    for (int length : {1, 7, 8, 9, 17, 40}) {
        for (int at = 0; at < length; ++at) {
            QString text(length, u'a');
            for (char16_t c : held) {
                text[at] = QChar(c);
                EXPECT_TRUE(HoldsUnicodeSpaceOrLineEnd(text)) << std::hex << int(c) << " at " << at << " of " << length;
            }
            for (char16_t c : near) {
                text[at] = QChar(c);
                EXPECT_FALSE(HoldsUnicodeSpaceOrLineEnd(text))
                    << std::hex << int(c) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_FALSE(HoldsUnicodeSpaceOrLineEnd(QString()));
}
