/*
 * Checks a scan for a fixed set of spaces and line ends, and then the handling of arbitrary
 * patterns. The scan is tried with each character at each place in texts of several lengths. The
 * second test glues random pieces into patterns and short texts, hands each pair to the shared
 * fuzz check and counts those that compile. It lowers the match limit that RegExp shares while it
 * runs and puts the default back at the end.
 */
#include "platform/pattern_translator.h"
#include "bench/pattern_fuzz_case.h"
#include <gtest/gtest.h>
#include <random>

// The scan that picks the form for a text, at every place in and after a block of eight.
TEST(HoldsUnicodeSpaceOrLineEnd, FindsEachCharacterAnywhereAndNothingElse) {
    const char16_t held[] = {0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    // Mostly direct neighbours of the characters above, such as 0x1FFF and 0x200B around the range
    // 0x2000 to 0x200A, so a range check that is off by one fails here.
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
    // Lengths 1 and 7 do not fill a block, 8 fills exactly one, 9 and 17 leave one character over,
    // and 40 is five whole blocks.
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

// Seeded random patterns, built from the pieces the translator treats apart, on short texts
// with the characters it treats apart: each ends in matches or a refusal (libFuzzer runs the
// same check longer: bench/pattern_fuzzer.cpp).
TEST(PatternFuzz, SeededPatternsEndInMatchesOrARefusal) {
    // Order matters: the draw below favours the first 30 entries, from a to {1,}, so a piece
    // inserted among them pushes another out of the favoured part.
    static const char16_t* const pieces[] = {
        u"a",          u"b",      u"s",      u"K",       u".",       u"^",    u"$",         u"|",       u"(",
        u")",          u"(?:",    u"(?=",    u"(?!",     u"(?<=",    u"(?<!", u"(?<n>",     u"\\k<n>",  u"\\1",
        u"\\2",        u"\\10",   u"[",      u"]",       u"[^",      u"-",    u"*",         u"+",       u"?",
        u"{2}",        u"{0,3}",  u"{1,}",   u"{0}",     u"{",       u"}",    u"<",         u">",       u"'",
        u"\\c",        u"\\cA",   u"\\u",    u"\\uD83D", u"\\uDE00", u"\\x4", u"\\x41",     u"\\u017f", u"\\p{",
        u"\\P{L}",     u"\\k<",   u"\\g<",   u"\\o{",    u"\\N{",    u"\\Q",  u"\\E",       u"\\b",     u"\\B",
        u"\\s",        u"\\S",    u"\\d",    u"\\w",     u"\\v",     u"\\",   u"[:alpha:]", u"[[:",     u":]",
        u"(?i)",       u"(?|",    u"(?x)",   u"#",       u"\n",      u"(*",   u"(?#",       u"\\0",     u"\\8",
        u"\U0001F600", u"\u017f", u"\u212a", u"\u00a0"};
    static const char16_t* const letters[] = {u"a",
                                              u"b",
                                              u"s",
                                              u"S",
                                              u"k",
                                              u"K",
                                              u"\r",
                                              u"\n",
                                              u" ",
                                              u"\u00a0",
                                              u"\u2028",
                                              u"\u017f",
                                              u"\u212a",
                                              u"\U0001F600",
                                              u"\\",
                                              u"c",
                                              u"("};
    // A fixed seed repeats the run on the same standard library; the distribution's mapping is
    // left to the implementation, so another library can build other patterns.
    std::mt19937 rng(20261219);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    RegExp::SetMatchLimit(20000);
    int compiled = 0;
    constexpr int kPatterns = 30000;
    for (int i = 0; i < kPatterns; ++i) {
        QString pattern, text;
        // Three pieces in four come from the first 30, the plain syntax most patterns are made of.
        for (int k = 1 + pick(12); k > 0; --k)
            pattern += QString::fromUtf16(pieces[pick(pick(4) ? 30 : int(std::size(pieces)))]);
        if (pick(2)) {  // closed up, so that more of them compile
            // The class is closed before the groups, since a ) added inside an open [ would be a
            // literal.
            if (pattern.lastIndexOf(u'[') > pattern.lastIndexOf(u']')) pattern += u']';
            // For (a(?:b) the counts are 2 and 1, so one ) is added; a surplus of ) gives a
            // negative number, which max turns into 0.
            pattern += QString(std::max(0, int(pattern.count(u'(') - pattern.count(u')'))), u')');
        }
        for (int k = pick(10); k > 0; --k) text += QString::fromUtf16(letters[pick(int(std::size(letters)))]);
        if (pick(20) == 0) text += QChar(0xD800);  // a lone surrogate
        if (pattern_fuzz::RunCase(pattern, text, pick(8))) ++compiled;
    }
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    // Both ends are reached: most patterns compile, some are refused.
    EXPECT_GT(compiled, kPatterns / 10);
    // With 30000 patterns the count must lie between 3001 and 29999, so refusing everything and
    // accepting everything both fail.
    EXPECT_LT(compiled, kPatterns);
}
