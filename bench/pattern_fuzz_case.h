#pragma once
// One case of the regular-expression layer's fuzzing, shared by the libFuzzer target
// (bench/pattern_fuzzer.cpp) and the seeded run among the tests: a pattern must end in matches
// or in a refusal (VbError), never in a crash, and what it gives must hold together.
#include "platform/pattern_translator.h"
#include "platform/reg_exp.h"
#include "platform/vb_error.h"
#include <cstdio>
#include <cstdlib>

namespace pattern_fuzz {

[[noreturn]] inline void Fail(const char* what, const QString& pattern, const QString& text, int flags) {
    std::fprintf(stderr,
                 "pattern fuzz: %s\n  pattern %s\n  text %s\n  flags %d\n",
                 what,
                 pattern.toUtf8().toHex().constData(),
                 text.toUtf8().toHex().constData(),
                 flags);
    std::abort();
}

// Flags: 1 IgnoreCase, 2 Multiline, 4 Global. Returns false when the pattern was refused.
inline bool RunCase(const QString& pattern, const QString& text, int flags) {
    for (bool multiline : {false, true})
        for (bool unicodeText : {false, true}) {
            const TranslatedPattern t = TranslatePattern(pattern, multiline, flags & 1, unicodeText);
            if (t.origin.size() != size_t(t.source.size()) + 1)
                Fail("origin table of the wrong length", pattern, text, flags);
            for (int at : t.origin)
                if (at < 0 || at > pattern.size()) Fail("origin outside the pattern", pattern, text, flags);
            if (t.groupNumber.size() != t.userGroups || t.markers.size() != t.userGroups)
                Fail("group tables of the wrong length", pattern, text, flags);
        }
    RegExp re;
    re.Pattern = pattern;
    re.IgnoreCase = flags & 1;
    re.Multiline = flags & 2;
    re.Global = flags & 4;
    QList<RegMatch> matches;
    try {
        matches = re.Execute(text);
    } catch (const VbError&) {
        return false;
    }
    int last = 0;  // where the next match may start at the earliest
    for (const RegMatch& m : matches) {
        if (m.FirstIndex < last || m.Length < 0 || m.FirstIndex + m.Length > text.size())
            Fail("match outside the text or out of order", pattern, text, flags);
        if (m.Value != text.mid(m.FirstIndex, m.Length))
            Fail("match value is not the text matched", pattern, text, flags);
        if (m.SubMatches.size() != matches.first().SubMatches.size())
            Fail("matches with different group counts", pattern, text, flags);
        last = m.FirstIndex + m.Length + (m.Length == 0 ? 1 : 0);
    }
    try {
        if (re.CountMatches(text) != matches.size()) Fail("count differs from Execute", pattern, text, flags);
        (void)re.Replace(text, QStringLiteral("[$&|$1|$2|$<n>|$`]"));
    } catch (const VbError& e) {
        // The same pattern compiled a moment ago; only an engine limit may stop it now.
        if (e.Number != VbErr::RegexResourceLimit) Fail("refused after it compiled", pattern, text, flags);
    }
    return true;
}

}  // namespace pattern_fuzz
