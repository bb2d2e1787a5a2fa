#include "platform/pattern_translator.h"
#include <pcre2.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace {

// ECMAScript's white space and line terminators, as the inside of a class.
// (PCRE2_ALT_BSUX reads "\uhhhh" and "\xhh", not "\x{...}".)
constexpr QStringView kSpaces = u"\\t-\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff";
constexpr QStringView kDot = u"[^\\n\\r\\u2028\\u2029]";
// The newline convention ANY ends lines at CR, LF, CR LF, U+2028 and U+2029 as ECMAScript does,
// and also at VT, FF and U+0085, which the multiline anchors exclude again, as they exclude the
// position between CR and LF (PCRE2 matches there). "^" stays first so that PCRE2 still tries a
// pattern that starts with it only at line starts. A CR LF pair is one line end on purpose
// (ECMAScript also matches between its CR and LF): a file's lines end so, and "^" inside a line
// end would put a replacement between its CR and LF.
constexpr QStringView kLineStart = u"(?:^(?<![\\x0B\\f\\x85])(?!(?<=\\r)\\n))";
constexpr QStringView kLineEnd = u"(?:$(?![\\x0B\\f\\x85])(?!(?<=\\r)\\n))";
// The same under the convention ANYCRLF, for texts without U+2028 and U+2029.
constexpr QStringView kCrLfLineStart = u"(?:^(?!(?<=\\r)\\n))";
constexpr QStringView kCrLfLineEnd = u"(?:$(?!(?<=\\r)\\n))";

// The characters PCRE2 matches across the ASCII boundary without regard to case, and the
// groups of those that ECMAScript matches with one another. Beyond these, letters without regard
// to case follow Unicode's simple case folding as PCRE2 has it, on purpose (ß matches ẞ, the Ohm
// sign ω), where ECMAScript compares upper cases.
constexpr char16_t kCaseAffected[] = {u's', u'S', 0x17F, u'k', u'K', 0x212A};
int CaseGroup(char16_t c) {
    switch (c) {
    case u's':
    case u'S':
        return 0;
    case 0x17F:
        return 1;
    case u'k':
    case u'K':
        return 2;
    case 0x212A:
        return 3;
    default:
        return -1;
    }
}
QString ClassOf(const std::vector<char16_t>& chars) {
    QString s = QStringLiteral("[");
    for (char16_t c : chars) s += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0'));
    return s + u']';
}
// `item` (one character wide) matching, without regard to case, the affected characters in
// `ecma` where PCRE2 matches those in `pcre`: a lookbehind drops those it adds, an alternative
// adds those it misses. An item PCRE2 already gets right is kept as it is, so that its speed
// stays (a literal "s" stays a literal for PCRE2's searches).
QString CaselessItem(const QString& item, const std::vector<char16_t>& pcre, const std::vector<char16_t>& ecma) {
    std::vector<char16_t> extra, missing;
    for (char16_t c : kCaseAffected) {
        const bool p = std::find(pcre.begin(), pcre.end(), c) != pcre.end();
        const bool e = std::find(ecma.begin(), ecma.end(), c) != ecma.end();
        if (p && !e) extra.push_back(c);
        if (e && !p) missing.push_back(c);
    }
    QString out = item;
    if (!extra.empty()) out = QStringLiteral("(?:%1(?-i:(?<!%2)))").arg(item, ClassOf(extra));
    if (!missing.empty()) out = QStringLiteral("(?:%1|(?-i:%2))").arg(out, ClassOf(missing));
    return out;
}
// The affected characters ECMAScript matches with `c` without regard to case.
std::vector<char16_t> SameCase(char16_t c) {
    std::vector<char16_t> same;
    for (char16_t a : kCaseAffected)
        if (CaseGroup(a) == CaseGroup(c)) same.push_back(a);
    return same;
}
// A literal character without regard to case, as ECMAScript matches it.
QString CaselessLiteral(char16_t c) {
    if (c >= 128) return QStringLiteral("(?-i:%1)").arg(ClassOf({c}));
    // PCRE2 also matches an ASCII letter with the character beyond ASCII that follows its pair
    // in kCaseAffected (its case group is the next one).
    std::vector<char16_t> pcre = SameCase(c);
    for (char16_t a : kCaseAffected)
        if (a >= 128 && CaseGroup(a) == CaseGroup(c) + 1) pcre.push_back(a);
    return CaselessItem(QString(QChar(c)), pcre, SameCase(c));
}

// A part of the pattern compiled on its own to ask PCRE2 about it; null when it does not compile.
pcre2_code* CompilePart(const QString& part, uint32_t options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(part.utf16()),
                         PCRE2_SIZE(part.size()),
                         PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | options,
                         &error,
                         &offset,
                         nullptr);
}

bool IsHex(QChar c) {
    return c.unicode() < 128 && std::isxdigit(c.unicode());
}
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The groups and their nesting, read before the pattern is written out.
struct Group {
    qsizetype open = 0;    // offset of "("
    qsizetype bodyAt = 0;  // offset just after the opening sequence
    qsizetype close = -1;  // offset of ")"
    bool capture = false;
    bool lookaround = false;
    QString name;             // a named group's name
    bool repeated = false;    // followed by a quantifier that allows two or more iterations
    long least = 1;           // the quantifier's least count (1 when there is none)
    long most = 1;            // its largest, -1 for no limit
    bool resets = false;      // repeated and holding groups: they are reset at each iteration
    bool emptyCheck = false;  // an empty iteration must be rejected as ECMAScript does
    uint32_t outer = 0;       // PCRE2 number of the marker before the group, 0 for none
    int parent = -1;
    bool holdsCapture = false;
    uint32_t number = 0;  // PCRE2 number when capturing
    uint32_t marker = 0;  // PCRE2 number of the iteration marker, 0 for none
    bool behind = false;  // "(?<=" or "(?<!"
    bool negative = false;
    // Beyond the least count ECMAScript rejects an empty iteration. A repeat with a least count
    // of 1 or more is written in one of two ways (see Write):
    // - `split`: a group that makes no PCRE2 groups is written twice, once repeated the least
    //   count and once repeated the rest with the check;
    // - `phase`: else the group is written once, after a phase marker. In the first phase no
    //   iteration may be empty; when nothing matches so, the second allows one empty iteration
    //   (the one ECMAScript ends with after trying every other way). A least count above 1 runs
    //   the first iterations as calls of the group, whose groups PCRE2 restores after each call:
    //   the next iteration resets them anyway.
    bool split = false;
    bool counted = false;  // not split: the checks below
    bool calls = false;
    bool phase = false;        // greedy without a largest count (bounded and lazy repeats let only
                               // their first iteration be empty, through `notFirst`)
    uint32_t notFirst = 0;     // set at the start of every iteration but the first
    bool lazy = false;         // the quantifier is lazy ("+?"): the first iteration may be empty, as
                               // ECMAScript tries the rest of the pattern after it before any other
    bool makesGroups = false;  // it or a group inside it makes a PCRE2 group
    uint32_t phaseMarker = 0;  // set in the first phase only
    uint32_t accepted = 0;     // set at the end of each iteration
    uint32_t loopStart = 0;    // set after the calls
    // The calls go through a defined group that sets `callMarker` first: PCRE2 restores it when
    // the call returns, so it is set only while a call runs.
    uint32_t defined = 0;
    uint32_t callMarker = 0;
    uint32_t callee = 0;   // the group called: this one, or a group around it made for the call
    bool wrapped = false;  // the call needs a group around this one
    // Inside a lookbehind, ECMAScript matches from right to left, so a repeated group keeps the
    // groups of its leftmost iteration: the group is written once, then called for the others.
    bool leftmostFirst = false;
    uint32_t position = 0;  // a positive lookbehind holding groups: a marker where it is tried
};

class Translator {
public:
    Translator(const QString& pattern, bool multiline, bool ignoreCase, bool unicodeText)
        : p_(pattern), n_(pattern.size()), multiline_(multiline), ignoreCase_(ignoreCase), unicode_(unicodeText) {}

    TranslatedPattern Run() {
        ReadGroups();
        Number();
        Write();
        out_.origin.push_back(int(n_));
        return std::move(out_);
    }

private:
    // The one scanner of escapes: the pre-pass, the writer and the class reader all measure an
    // escape here, so that they always agree on where it ends (and so on the groups after it).
    // `inClass`: the escape stands inside a class.
    //  - "\Q...\E" runs to its end;
    //  - "\c" takes the letter after it; not followed by a letter it is a backslash and "c"
    //    (inside a class a digit or "_" after it is taken too, as ECMAScript does);
    //  - "\xhh" and "\uhhhh"; a high surrogate "\uhhhh" followed by a low one is one character;
    //  - a name or number in braces, angle brackets or quotes after "\p", "\k", "\g"... belongs
    //    to the escape, as PCRE2 reads it (PCRE2 refuses the escape when the name is not valid);
    //  - outside a class, a backreference's digits all belong to it.
    qsizetype EscapeLength(qsizetype i, bool inClass = false) const {
        if (i + 1 >= n_) return 1;
        const QChar c = p_.at(i + 1);
        if (c == u'Q') {
            const qsizetype end = p_.indexOf(QStringLiteral("\\E"), i + 2);
            return end < 0 ? n_ - i : end + 2 - i;
        }
        if (c == u'c') return ControlLetter(i, inClass) ? 3 : 2;
        if (c == u'x' || c == u'u') {
            qsizetype len = 2;
            return HexEscapeValue(i, len) >= 0 ? len : 2;
        }
        if (IsDigit(c) && !inClass) {
            qsizetype k = i + 1;
            while (k < n_ && IsDigit(p_.at(k))) ++k;
            return k - i;
        }
        if (i + 2 < n_) {
            const QChar open = p_.at(i + 2);
            const bool braced = open == u'{' && QStringView(u"pPkgoN").contains(c);
            const bool angled = (open == u'<' || open == u'\'') && (c == u'k' || c == u'g');
            if (braced || angled) {
                const qsizetype end = p_.indexOf(open == u'{' ? u'}' : open == u'<' ? u'>' : u'\'', i + 3);
                if (end >= 0) return end + 1 - i;
            }
        }
        return 2;
    }
    // "\c" at i followed by a letter (or, in a class, by a digit or "_"): a control character.
    bool ControlLetter(qsizetype i, bool inClass) const {
        if (i + 2 >= n_) return false;
        const char16_t l = p_.at(i + 2).unicode();
        return (l >= u'a' && l <= u'z') || (l >= u'A' && l <= u'Z') || (inClass && (IsDigit(QChar(l)) || l == u'_'));
    }
    // Length of a class starting at i; "[]" and "[^]" are complete classes, as in ECMAScript.
    // A POSIX class such as "[:alpha:]" is recognised where PCRE2 recognises it.
    qsizetype ClassLength(qsizetype i, bool* closed = nullptr) const {
        if (closed) *closed = true;
        qsizetype k = i + 1;
        if (k < n_ && p_.at(k) == u'^') ++k;
        if (k < n_ && p_.at(k) == u']') return k + 1 - i;
        while (k < n_) {
            const QChar c = p_.at(k);
            if (c == u'\\') {
                k += EscapeLength(k, true);
            } else if (const qsizetype posix = PosixClassLength(k)) {
                k += posix;
            } else if (c == u']') {
                return k + 1 - i;
            } else {
                ++k;
            }
        }
        if (closed) *closed = false;
        return n_ - i;
    }
    // Length of "[:name:]" (or "[.x.]", "[=x=]") at i inside a class, 0 when PCRE2 does not read
    // one there: the terminator and "]" must come before any other "]".
    qsizetype PosixClassLength(qsizetype i) const {
        if (i + 3 >= n_ || p_.at(i) != u'[') return 0;
        const QChar terminator = p_.at(i + 1);
        if (terminator != u':' && terminator != u'.' && terminator != u'=') return 0;
        for (qsizetype k = i + 2; k + 1 < n_; ++k) {
            const QChar c = p_.at(k);
            if (c == u'\\' && (p_.at(k + 1) == u']' || p_.at(k + 1) == u'\\')) ++k;
            else if ((c == u'[' && p_.at(k + 1) == terminator) || c == u']') return 0;
            else if (c == terminator && p_.at(k + 1) == u']') return k + 2 - i;
        }
        return 0;
    }
    // Length of a quantifier at i (0 when there is none) and its largest count (-1: unbounded).
    qsizetype QuantifierLength(qsizetype i, long& most, long& least) const {
        least = 0;
        if (i >= n_) return 0;
        qsizetype k = i;
        const QChar c = p_.at(i);
        if (c == u'*' || c == u'+') {
            most = -1;
            least = c == u'+' ? 1 : 0;
            ++k;
        } else if (c == u'?') {
            most = 1;
            ++k;
        } else if (c == u'{') {
            ++k;
            long low = 0;
            qsizetype digits = 0;
            while (k < n_ && IsDigit(p_.at(k)))
                low = std::min(low * 10 + (p_.at(k++).unicode() - u'0'), 100000L), ++digits;
            if (!digits) return 0;
            most = low;
            least = low;
            if (k < n_ && p_.at(k) == u',') {
                ++k;
                most = -1;
                long high = 0;
                bool any = false;
                while (k < n_ && IsDigit(p_.at(k)))
                    high = std::min(high * 10 + (p_.at(k++).unicode() - u'0'), 100000L), any = true;
                if (any) most = high;
            }
            if (k >= n_ || p_.at(k) != u'}') return 0;
            ++k;
        } else {
            return 0;
        }
        if (k < n_ && (p_.at(k) == u'?' || p_.at(k) == u'+')) ++k;
        return k - i;
    }
    // Reads "(" at i: the length of its opening sequence, or of the whole item for an item that
    // opens no group (comment, verb, option setting, subroutine call). Sets the group's kind.
    qsizetype OpenLength(qsizetype i, Group& g, bool& item) {
        item = false;
        if (i + 1 < n_ && p_.at(i + 1) == u'*') return ItemUpToClose(i, item);
        if (i + 1 >= n_ || p_.at(i + 1) != u'?') {
            g.capture = true;
            return 1;
        }
        if (i + 2 >= n_) return 2;
        const QChar c = p_.at(i + 2);
        const QStringView rest = QStringView(p_).mid(i + 2);
        if (c == u'#') return ItemUpToClose(i, item);
        if (c == u':' || c == u'>') return 3;
        if (c == u'=' || c == u'!') {
            g.lookaround = true;
            return 3;
        }
        if (rest.startsWith(u"<=") || rest.startsWith(u"<!")) {
            g.lookaround = true;
            g.behind = true;  // PCRE2 refuses one of varying length, as it must (its limit)
            g.negative = rest.startsWith(u"<!");
            return 4;
        }
        if (c == u'<' || c == u'\'' || rest.startsWith(u"P<")) {
            g.capture = true;
            const QChar endName = c == u'\'' ? u'\'' : u'>';
            const qsizetype nameAt = c == u'P' ? i + 4 : i + 3;
            const qsizetype end = p_.indexOf(endName, nameAt);
            // The name is PCRE2's to check: its rules for names are kept (letters, digits and "_").
            if (end > nameAt) g.name = p_.mid(nameAt, end - nameAt);
            return end < 0 ? n_ - i : end + 1 - i;
        }
        // Numbered references, conditions and duplicate numbers would need renumbering that is
        // not done: such a pattern keeps PCRE2's numbering and capture values.
        if (c == u'|' || c == u'(' || c == u'R' || c == u'+' || IsDigit(c) ||
            (c == u'-' && i + 3 < n_ && IsDigit(p_.at(i + 3))))
            numbered_ = true;
        // Option letters: "(?i)" is an item, "(?i:" opens a group.
        qsizetype k = i + 2;
        while (k < n_ && (p_.at(k).isLetter() || p_.at(k) == u'-' || p_.at(k) == u'^')) ++k;
        if (k < n_ && p_.at(k) == u':') return k + 1 - i;
        return ItemUpToClose(i, item);
    }
    qsizetype ItemUpToClose(qsizetype i, bool& item) const {
        item = true;
        const qsizetype end = p_.indexOf(u')', i);
        return end < 0 ? n_ - i : end + 1 - i;
    }

    enum class Item { Escape, Class, Open, Parenthesized, Close, Char };
    // The item at i and its length: an escape, a class, a group's opening sequence (`g` takes
    // the group's kind), an item in parentheses that opens no group (comment, verb, option
    // setting, call), a closing parenthesis, or one character. The pre-pass and the writer read
    // the pattern through here alone, so they always see the same groups.
    Item NextItem(qsizetype i, qsizetype& len, Group& g) {
        const QChar c = p_.at(i);
        if (c == u'\\') {
            len = EscapeLength(i);
            return Item::Escape;
        }
        if (c == u'[') {
            len = ClassLength(i);
            return Item::Class;
        }
        if (c == u'(') {
            bool item = false;
            len = OpenLength(i, g, item);
            return item ? Item::Parenthesized : Item::Open;
        }
        len = 1;
        return c == u')' ? Item::Close : Item::Char;
    }

    void ReadGroups() {
        std::vector<int> open;
        qsizetype len = 0;
        for (qsizetype i = 0; i < n_; i += len) {
            Group g;
            const Item item = NextItem(i, len, g);
            if (item == Item::Escape && len > 1 && p_.at(i + 1) == u'g') {
                numbered_ = true;
            } else if (item == Item::Open) {
                g.open = i;
                g.bodyAt = i + len;
                g.parent = open.empty() ? -1 : open.back();
                open.push_back(int(groups_.size()));
                groups_.push_back(g);
            } else if (item == Item::Close) {
                if (open.empty()) {
                    unbalanced_ = true;
                    continue;
                }
                Group& closed = groups_[size_t(open.back())];
                open.pop_back();
                closed.close = i;
                long most = 1, least = 1;
                const qsizetype quantifier = QuantifierLength(i + 1, most, least);
                const bool quantified = quantifier > 0;
                closed.lazy = quantifier >= 2 && p_.at(i + quantifier) == u'?';
                // PCRE2 takes what a lookaround under "{0}" asks for as what every match starts
                // with, and so skips places where the pattern matches: its start optimisation is
                // turned off for such a pattern.
                if (quantified && most == 0 &&
                    (closed.lookaround || std::any_of(groups_.begin(), groups_.end(), [&](const Group& d) {
                         return d.open > closed.open && d.lookaround;
                     })))
                    out_.noStartOptimize = true;
                if (quantified && !closed.lookaround) {
                    closed.most = most;
                    closed.least = least;
                    closed.repeated = most < 0 || most >= 2;
                }
            }
        }
        if (!open.empty()) unbalanced_ = true;
    }

    // False when the group's content cannot match the empty text (PCRE2 tells, on the content
    // alone; content that does not compile alone, such as a reference to a group outside it,
    // may match it).
    bool MayMatchEmpty(const Group& g) const {
        if (g.close < g.bodyAt) return true;
        pcre2_code* code =
            CompilePart(QStringLiteral("(?:") + p_.mid(g.bodyAt, g.close - g.bodyAt) + u')', PCRE2_MATCH_UNSET_BACKREF);
        if (!code) return true;
        uint32_t empty = 1;
        pcre2_pattern_info(code, PCRE2_INFO_MATCHEMPTY, &empty);
        pcre2_code_free(code);
        return empty != 0;
    }

    // The innermost lookaround around group k, or -1.
    int LookaroundAround(size_t k) const {
        for (int a = groups_[k].parent; a >= 0; a = groups_[size_t(a)].parent)
            if (groups_[size_t(a)].lookaround) return a;
        return -1;
    }

    // True when a repeated group around group k resets the groups inside it.
    bool ResetAround(size_t k) const {
        for (int a = groups_[k].parent; a >= 0; a = groups_[size_t(a)].parent)
            if (groups_[size_t(a)].resets) return true;
        return false;
    }

    void Number() {
        for (const Group& g : groups_) {
            if (!g.capture) continue;
            for (int a = g.parent; a >= 0; a = groups_[size_t(a)].parent) groups_[size_t(a)].holdsCapture = true;
        }
        const bool renumber = !numbered_ && !unbalanced_;
        // What each group asks for, inner groups first.
        for (size_t k = groups_.size(); renumber && k-- > 0;) {
            Group& g = groups_[k];
            g.resets = g.repeated && g.holdsCapture;
            // ECMAScript rejects an iteration that matches the empty text once the least count
            // is reached, and tries the group's other ways; PCRE2 accepts it (and stops), which
            // shows in the match and its groups.
            g.emptyCheck = !g.lookaround && g.most != 0 && (g.least == 0 || g.most != g.least) && MayMatchEmpty(g);
            const int around = LookaroundAround(k);
            g.leftmostFirst = around >= 0 && groups_[size_t(around)].behind && g.least >= 2 && g.most == g.least &&
                              (g.capture || g.holdsCapture);
            if (g.emptyCheck && g.least >= 1) {
                g.split = !g.capture && !g.makesGroups;
                g.calls = !g.split && g.least >= 2;
                g.counted = !g.split;
                g.phase = g.counted && !g.lazy && g.most < 0;
            }
            g.wrapped = !g.capture && (g.calls || g.leftmostFirst);
            g.makesGroups = g.makesGroups || g.capture || g.resets || g.emptyCheck || g.wrapped;
            if (g.parent >= 0 && g.makesGroups) groups_[size_t(g.parent)].makesGroups = true;
        }
        // PCRE2 numbers its groups in the order they open in the written pattern.
        uint32_t next = 1;
        std::vector<size_t> open;
        auto close = [&] {
            if (groups_[open.back()].counted) groups_[open.back()].accepted = next++;
            open.pop_back();
        };
        for (size_t k = 0; k < groups_.size(); ++k) {
            Group& g = groups_[k];
            while (!open.empty() && groups_[open.back()].close < g.open) close();
            if (renumber && g.behind && !g.negative && g.holdsCapture && ResetAround(k)) g.position = next++;
            if (g.calls) {  // the start, the calls, the phase, the loop's start
                g.outer = next++;
                g.defined = next++;
                g.callMarker = next++;
                if (g.phase) g.phaseMarker = next++;
                g.loopStart = next++;
            } else if (g.emptyCheck && g.least >= 1 && !g.split) {  // the phase, the start
                if (g.phase) g.phaseMarker = next++;
                g.outer = next++;
            }
            if (g.wrapped) g.callee = next++;
            if (g.capture) g.number = next++;
            if ((g.calls || g.leftmostFirst) && !g.wrapped) g.callee = g.number;
            if (g.counted && !g.phase) g.notFirst = next++;
            if (g.resets || g.emptyCheck) g.marker = next++;
            open.push_back(k);
        }
        while (!open.empty()) close();
        out_.pcreGroups = next - 1;
        for (size_t k = 0; k < groups_.size(); ++k) {
            const Group& g = groups_[k];
            if (!g.capture) continue;
            ++out_.userGroups;
            out_.groupNumber.push_back(g.number);
            // A group inside a lookbehind is tried where the lookbehind is: that place, not the
            // group's start, tells whether it belongs to the current iteration.
            std::vector<TranslatedPattern::Reset> around;
            uint32_t at = g.number;
            for (int a = g.parent; a >= 0; a = groups_[size_t(a)].parent) {
                const Group& ancestor = groups_[size_t(a)];
                if (ancestor.resets) around.insert(around.begin(), {ancestor.marker, at});
                if (ancestor.position) at = ancestor.position;
            }
            out_.markers.push_back(std::move(around));
            if (!g.name.isEmpty()) named_.insert({g.name, out_.userGroups});
        }
        renumbered_ = out_.pcreGroups != out_.userGroups;  // else PCRE2's numbers are the user's
    }

    void Emit(QStringView text, qsizetype from) {
        out_.source += text;
        out_.origin.insert(out_.origin.end(), size_t(text.size()), int(from));
    }
    void Copy(qsizetype at, qsizetype len) {
        for (qsizetype k = 0; k < len; ++k) Emit(QStringView(p_).mid(at + k, 1), at + k);
    }

    // A literal character outside a class.
    void EmitLiteral(char16_t c, QStringView as, qsizetype at) {
        if (ignoreCase_ && CaseGroup(c) >= 0) Emit(CaselessLiteral(c), at);
        else Emit(as, at);
    }

    // "\d+" backreference at i: PCRE2 reads the whole number as a reference when it is below 10,
    // starts with 8 or 9, or there are that many groups before it; otherwise up to three octal
    // digits, and the digits after them are literal. `len` covers every digit.
    void EmitNumberEscape(qsizetype i, qsizetype len) {
        const qsizetype k = i + len;
        uint32_t value = 0;
        for (qsizetype d = i + 1; d < k; ++d)
            value = std::min<uint32_t>(value * 10 + (p_.at(d).unicode() - u'0'), 100000);
        const QChar first = p_.at(i + 1);
        const bool reference = first != u'0' && (value < 10 || first >= u'8' || value <= groupsBefore_);
        if (!reference) {
            qsizetype octal = i + 1;
            while (octal < n_ && octal < i + 4 && p_.at(octal) >= u'0' && p_.at(octal) <= u'7') ++octal;
            if (first == u'0' || !renumbered_) {
                Copy(i, octal - i);
            } else {
                Emit(u"\\o{", i);
                Copy(i + 1, octal - i - 1);
                Emit(u"}", i);
            }
            Copy(octal, k - octal);
            return;
        }
        if (std::find(openUser_.begin(), openUser_.end(), value) != openUser_.end()) {
            EmitBackreference(QString(), value, i);
            return;
        }
        if (!renumbered_) {
            EmitBackreference(p_.mid(i, k - i), value, i);
            return;
        }
        // A reference to a missing group stays missing: PCRE2 reports it. A syntax error on
        // purpose: ECMAScript's web-compatible reading of it as an octal escape hides typing
        // mistakes.
        const uint32_t target = value <= out_.userGroups ? out_.groupNumber[value - 1] : value + out_.pcreGroups;
        EmitBackreference(QStringLiteral("\\g{%1}").arg(target), value <= out_.userGroups ? value : 0, i);
    }

    // A backreference to the user's group `user` (0: none), written as `ref`.
    void EmitBackreference(const QString& ref, uint32_t user, qsizetype at) {
        if (user && std::find(openUser_.begin(), openUser_.end(), user) != openUser_.end()) {
            // Inside the group itself: ECMAScript has reset it, so it matches the empty text, and
            // so does any repeat of it (the writer drops its quantifier: PCRE2 would try every
            // count of empty iterations).
            Emit(u"(?:)", at);
            emptyAtom_ = true;
            return;
        }
        QString checked = ref;
        if (ignoreCase_ && user && user <= out_.userGroups && out_.caselessBackrefGroup.size() < 63) {
            // Without regard to case PCRE2 would also match "s" to U+017F and "k" to U+212A.
            out_.caselessBackrefGroup.push_back(user);
            checked += QStringLiteral("(?C%1)").arg(191 + out_.caselessBackrefGroup.size());
        }
        if (user && user <= out_.userGroups && !out_.markers[user - 1].empty() && out_.backrefGroup.size() < 63) {
            // ECMAScript compares with the group's value in the current iteration: callouts
            // choose between the captured text and the empty text.
            out_.backrefGroup.push_back(user);
            const size_t n = out_.backrefGroup.size();
            Emit(QStringLiteral("(?:(?C%1)%2|(?C%3))").arg(2 * n - 1).arg(checked).arg(2 * n), at);
        } else {
            // In a group of its own: PCRE2's JIT (10.42) never matches a backreference to an
            // unset group that is itself repeated at least once ("\1{2}", "\1+").
            Emit(QStringLiteral("(?:%1)").arg(checked), at);
        }
    }

    // "\x41" or "\u0041": the character it stands for, or -1 (then "x" or "u" is a letter).
    // "\ud83d\ude00", a high surrogate followed by a low one, is one character beyond the Basic
    // Multilingual Plane (`len` 12). Such a character is one character to a pattern on purpose
    // (ECMAScript sees two without its "u" flag): "." takes the whole pair and no match ends
    // inside one, so that a replacement never splits what UTF-8 could not write back.
    long HexEscapeValue(qsizetype i, qsizetype& len) const {
        const long v = HexDigits(i + 2, p_.at(i + 1) == u'u' ? 4 : 2);
        len = p_.at(i + 1) == u'u' ? 6 : 4;
        if (v >= 0xD800 && v < 0xDC00 && len == 6 && i + 7 < n_ && p_.at(i + 6) == u'\\' && p_.at(i + 7) == u'u') {
            const long low = HexDigits(i + 8, 4);
            if (low >= 0xDC00 && low < 0xE000) {
                len = 12;
                return 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        return v;
    }
    // The value of `count` hexadecimal digits at i, or -1.
    long HexDigits(qsizetype i, qsizetype count) const {
        if (i + count > n_) return -1;
        long v = 0;
        for (qsizetype k = i; k < i + count; ++k) {
            if (!IsHex(p_.at(k))) return -1;
            v = v * 16 + QStringView(p_).mid(k, 1).toInt(nullptr, 16);
        }
        return v;
    }

    // What an escape of `len` at i writes when PCRE2 would read it otherwise: a backslash and "c"
    // for "\c" without a letter, the control character for "\c" with a digit or "_" in a class
    // (PCRE2 would take the digit as a letter), one character for a surrogate pair. Empty when
    // PCRE2 reads the escape as it is.
    QString EscapedCharacter(qsizetype i, qsizetype len) const {
        const QChar c = p_.at(i + 1);
        if (c == u'c' && len == 2) return QStringLiteral("\\\\c");
        if (c == u'c' && !p_.at(i + 2).isLetter())
            return QStringLiteral("\\x%1").arg(p_.at(i + 2).unicode() % 32, 2, 16, QChar(u'0'));
        if (c == u'u' && len == 12) {
            qsizetype l = 0;
            const char32_t v = char32_t(HexEscapeValue(i, l));
            return QString::fromUcs4(&v, 1);
        }
        return QString();
    }

    // Writes the escape of `len` (from EscapeLength) at i.
    void EmitEscape(qsizetype i, qsizetype len) {
        if (len == 1) {  // a backslash at the end: PCRE2 reports it
            Copy(i, 1);
            return;
        }
        const QChar c = p_.at(i + 1);
        if (c == u'Q') {
            const qsizetype end = i + len;
            for (qsizetype k = i + 2; k < end; ++k) {
                if (k + 1 < end && p_.at(k) == u'\\' && p_.at(k + 1) == u'E') break;
                const QChar q = p_.at(k);
                if (q.unicode() < 128 && !q.isLetterOrNumber()) Emit(u"\\", k);
                EmitLiteral(q.unicode(), QStringView(p_).mid(k, 1), k);
            }
        } else if (const QString written = EscapedCharacter(i, len); !written.isEmpty()) {
            Emit(written, i);
        } else if (c == u'v') {
            Emit(u"\\x0B", i);
        } else if (c == u's' || c == u'S') {
            out_.textSensitive = true;
            if (!unicode_) Copy(i, 2);
            else Emit((c == u's' ? QStringLiteral("[%1]") : QStringLiteral("[^%1]")).arg(kSpaces), i);
        } else if (IsDigit(c)) {
            EmitNumberEscape(i, len);
        } else if ((c == u'x' || c == u'u') && len > 2) {
            qsizetype hexLength = 2;
            const long v = HexEscapeValue(i, hexLength);
            if (ignoreCase_ && CaseGroup(char16_t(v)) >= 0) Emit(CaselessLiteral(char16_t(v)), i);
            else Copy(i, len);
        } else if (c == u'k' && len > 4 && named_.count(p_.mid(i + 3, len - 4))) {
            // "\k<name>", "\k{name}", "\k'name'"
            EmitBackreference(p_.mid(i, len), named_.at(p_.mid(i + 3, len - 4)), i);
        } else {
            // PCRE2 reads the rest, and refuses what ECMAScript accepts only for the web's old
            // pages ("\j" as "j", "[\d-z]"): on purpose, as such a pattern is more likely a mistake.
            Copy(i, len);
        }
    }

    // Tells which of the case-affected characters a class matches.
    std::vector<char16_t> AffectedMembers(const QString& cls, bool caseless) const {
        std::vector<char16_t> members;
        pcre2_code* code = CompilePart(cls, caseless ? PCRE2_CASELESS : 0);
        if (!code) return members;
        pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
        for (char16_t c : kCaseAffected) {
            const PCRE2_UCHAR unit = c;
            if (data && pcre2_match(code, &unit, 1, 0, PCRE2_ANCHORED, data, nullptr) > 0) members.push_back(c);
        }
        pcre2_match_data_free(data);
        pcre2_code_free(code);
        return members;
    }

    // A class "[members]" or "[^members]" without regard to case, as ECMAScript matches it.
    QString CaselessClass(const QString& members, bool negated) const {
        const QString cls = QStringLiteral("[") + (negated ? QStringLiteral("^") : QString()) + members + u']';
        if (!ignoreCase_) return cls;
        const std::vector<char16_t> held = AffectedMembers(QStringLiteral("[") + members + u']', false);
        std::vector<char16_t> ecma;
        for (char16_t c : kCaseAffected) {
            const bool inGroup =
                std::any_of(held.begin(), held.end(), [&](char16_t h) { return CaseGroup(h) == CaseGroup(c); });
            if (inGroup != negated) ecma.push_back(c);
        }
        return CaselessItem(cls, AffectedMembers(cls, true), ecma);
    }

    // A class of `len` (from ClassLength) at i: "\s", "\S" and "\v" take ECMAScript's meaning,
    // also inside it.
    void EmitClass(qsizetype i, qsizetype len) {
        bool closed = true;
        ClassLength(i, &closed);
        if (!closed) {  // PCRE2 reports it
            Copy(i, len);
            return;
        }
        qsizetype k = i + 1;
        const bool negated = p_.at(k) == u'^';
        if (negated) ++k;
        const qsizetype end = i + len - 1;
        QString members;
        bool nonSpace = false;
        while (k < end) {
            const QChar c = p_.at(k);
            if (c == u'\\') {
                const qsizetype len = std::min(EscapeLength(k, true), end - k);
                const QChar e = len > 1 ? p_.at(k + 1) : QChar();
                if (e == u's' || e == u'S') out_.textSensitive = true;
                if (const QString written = len > 1 ? EscapedCharacter(k, len) : QString(); !written.isEmpty())
                    members += written;
                else if (e == u'v') members += u"\\x0B";
                else if ((e == u's' || e == u'S') && !unicode_) members += QStringView(p_).mid(k, 2);
                else if (e == u's') members += kSpaces;
                else if (e == u'S') nonSpace = true;
                else members += QStringView(p_).mid(k, len);
                k += len;
            } else {
                members += c;
                ++k;
            }
        }
        QString text;
        // PCRE2 (10.42) never matches an empty class under a quantifier that allows zero ("[]*",
        // "[]?"); in a group of its own it does.
        if (members.isEmpty() && !negated && !nonSpace) text = QStringLiteral("(?:[])");
        else if (!nonSpace) text = CaselessClass(members, negated);
        else if (!negated) text = QStringLiteral("(?:%1|[^%2])").arg(CaselessClass(members, false), kSpaces);
        else text = QStringLiteral("(?:(?!%1)[%2])").arg(CaselessClass(members, false), kSpaces);
        Emit(text, i);
    }

    // The callout that ends an iteration of `g`; `reserved`: the index of its check, taken when
    // the group opened (-1: none yet).
    void EmitEmptyCheck(const Group& g, qsizetype at, int reserved) {
        if (!g.emptyCheck || (reserved < 0 && out_.emptyChecks.size() >= 64)) return;
        if (reserved < 0) {
            reserved = int(out_.emptyChecks.size());
            out_.emptyChecks.emplace_back();
        }
        const uint32_t closing = g.wrapped ? g.callee : g.capture ? g.number : g.accepted;
        out_.emptyChecks[size_t(reserved)] = {
            g.marker, g.phaseMarker, g.outer, closing, g.loopStart, g.notFirst, g.callMarker};
        Emit(QStringLiteral("(?C%1)").arg(128 + reserved), at);
    }

    // After the ")" at i of `g`, written from `writtenAt` on: the repeat where it is rewritten,
    // and the length of the quantifier that this replaces (0 when it is kept as it is).
    qsizetype WriteRepeat(const Group& g, qsizetype i, qsizetype writtenAt) {
        if (!g.split && !g.calls && !g.leftmostFirst) return 0;
        long most = 1, least = 1;
        const qsizetype length = QuantifierLength(i + 1, most, least);
        const QChar last = p_.at(i + length);
        const QString lazy = length >= 2 && (last == u'?' || last == u'+') ? QString(last) : QString();
        const QString rest = most < 0 ? QStringLiteral("*") : QStringLiteral("{0,%1}").arg(most - least);
        if (g.leftmostFirst) {
            // The iterations after the first (leftmost) one are calls: they leave its groups.
            Emit(QStringLiteral("(?%1){%2}").arg(g.callee).arg(least - 1), i);
        } else if (g.calls) {
            // The calls did all but one of the least count.
            Emit((most < 0 ? QStringLiteral("+") : QStringLiteral("{1,%1}").arg(most - least + 1)) + lazy, i);
        } else {
            // The least count as written, then the rest with the check on each iteration.
            const QString once = out_.source.mid(writtenAt);
            const std::vector<int> from(out_.origin.begin() + writtenAt, out_.origin.end());
            if (least > 1) Emit(QStringLiteral("{%1}").arg(least), i);
            Emit(u"(?:()", i);
            out_.source += once;
            out_.origin.insert(out_.origin.end(), from.begin(), from.end());
            EmitEmptyCheck(g, i, -1);
            Emit(QStringLiteral(")") + rest + lazy, i);
        }
        return length;
    }

    void Write() {
        out_.source.reserve(n_ + 16);
        out_.origin.reserve(size_t(n_) + 17);
        size_t nextGroup = 0;
        std::vector<const Group*> open;
        std::vector<qsizetype> openAt;  // where each open group starts in the written pattern
        std::vector<int> openCheck;     // the check each open group has taken, -1 for none
        qsizetype len = 0;
        for (qsizetype i = 0; i < n_; i += len) {
            Group scratch;
            const Item item = NextItem(i, len, scratch);
            const QChar c = p_.at(i);
            if (item == Item::Escape) {
                EmitEscape(i, len);
                if (std::exchange(emptyAtom_, false)) {
                    long most = 1, least = 1;
                    const qsizetype quantifier = QuantifierLength(i + len, most, least);
                    if (quantifier && (most < 0 || least <= most)) len += quantifier;
                }
            } else if (item == Item::Class) {
                EmitClass(i, len);
            } else if (item == Item::Parenthesized) {
                Copy(i, len);
            } else if (item == Item::Open) {
                const Group& g = groups_[nextGroup++];
                if (g.position) Emit(u"()", i);
                // The phase comes after the calls: every way of the iterations before it is tried
                // first with no empty iteration, then with one, as ECMAScript tries them.
                const QString phase = g.phase ? QStringLiteral("(?:()|)") : QString();
                if (g.calls)
                    Emit(QStringLiteral("()(?%1){%2}(?(DEFINE)(()(?%3)))%4()")
                             .arg(g.defined)
                             .arg(g.least - 1)
                             .arg(g.callee)
                             .arg(phase),
                         i);
                else if (g.outer) Emit(phase + QStringLiteral("()"), i);
                if (g.wrapped) Emit(u"(", i);
                openAt.push_back(out_.source.size());
                Copy(i, len);
                if (g.capture) openUser_.push_back(++groupsBefore_);
                // Before each iteration of the second phase: was one taken already? Its check is
                // kept here and completed when the group closes.
                openCheck.push_back(-1);
                if (g.counted && out_.emptyChecks.size() < 64) {
                    openCheck.back() = int(out_.emptyChecks.size());
                    out_.emptyChecks.push_back({g.marker});
                    const QString callout = QStringLiteral("(?C{%1})").arg(openCheck.back());
                    Emit(g.phase ? callout : QStringLiteral("(?>%1()|)").arg(callout), i + len);
                } else if (g.counted) {  // beyond the callouts there are: the marker is never set
                    Emit(u"(?>(?!)()|)", i + len);
                }
                // The marker comes first in every iteration, whichever alternative it takes.
                if (g.marker && !g.split) Emit(u"()(?:", i + len);
                open.push_back(&g);
            } else if (item == Item::Close) {
                if (open.empty()) {  // PCRE2 reports it
                    Copy(i, 1);
                    continue;
                }
                const Group& g = *open.back();
                if (g.capture) openUser_.pop_back();
                if (g.marker && !g.split) {
                    Emit(u")", i);
                    EmitEmptyCheck(g, i, openCheck.back());
                    if (g.counted) Emit(u"()", i);
                }
                Copy(i, 1);
                if (g.wrapped) Emit(u")", i);
                len += WriteRepeat(g, i, openAt.back());
                open.pop_back();
                openAt.pop_back();
                openCheck.pop_back();
            } else if (c == u'.') {
                out_.textSensitive = true;
                Emit(unicode_ ? kDot : QStringView(u"."), i);
            } else if (multiline_ && c == u'^') {
                out_.textSensitive = true;
                Emit(unicode_ ? kLineStart : kCrLfLineStart, i);
            } else if (multiline_ && c == u'$') {
                out_.textSensitive = true;
                Emit(unicode_ ? kLineEnd : kCrLfLineEnd, i);
            } else {
                EmitLiteral(c.unicode(), QStringView(p_).mid(i, 1), i);
            }
        }
    }

    const QString& p_;
    const qsizetype n_;
    const bool multiline_;
    const bool ignoreCase_;
    const bool unicode_;
    std::vector<Group> groups_;
    bool numbered_ = false;
    bool unbalanced_ = false;
    bool renumbered_ = false;
    uint32_t groupsBefore_ = 0;
    bool emptyAtom_ = false;             // the escape just written matches the empty text alone
    std::vector<uint32_t> openUser_;     // the user's groups open at the point being written
    std::map<QString, uint32_t> named_;  // the user's group number of each named group
    TranslatedPattern out_;
};

}  // namespace

TranslatedPattern TranslatePattern(const QString& pattern, bool multiline, bool ignoreCase, bool unicodeText) {
    return Translator(pattern, multiline, ignoreCase, unicodeText).Run();
}

namespace {
bool IsUnicodeSpaceOrLineEnd(char16_t c) {
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}
}  // namespace

bool HoldsUnicodeSpaceOrLineEnd(QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters at a time: equal to one of the single characters, or within U+2000-U+200A.
    auto same = [](__m128i v, char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))); };
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i pair = same(_mm_and_si128(v, _mm_set1_epi16(short(0xFFFE))), 0x2028);
        const __m128i range =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(0x2000)), _mm_set1_epi16(0x0A)), zero);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(same(v, 0xA0), same(v, 0x1680)), _mm_or_si128(same(v, 0x202F), same(v, 0x205F))),
            _mm_or_si128(_mm_or_si128(same(v, 0x3000), same(v, 0xFEFF)), _mm_or_si128(pair, range)));
        if (_mm_movemask_epi8(hit)) return true;
    }
#endif
    for (; i < n; ++i)
        if (IsUnicodeSpaceOrLineEnd(p[i])) return true;
    return false;
}
