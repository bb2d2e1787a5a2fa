#include "engine/find_replace.h"
#include "engine/find_replace_run.h"
#include "platform/reg_exp.h"
#include "platform/vb_error.h"
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Hit {
    int index;
    QString value;
    bool operator==(const Hit&) const = default;
};

enum Flags { None = 0, Multi = 1, Caseless = 2, Single = 4 };  // Single: Global off

struct Case {
    QString pattern;
    int flags;
    QString text;
    QList<Hit> hits;
    QString replacement;
    QString replaced;
};

RegExp Make(const QString& pattern, int flags) {
    RegExp re;
    re.Pattern = pattern;
    re.Multiline = flags & Multi;
    re.IgnoreCase = flags & Caseless;
    re.Global = !(flags & Single);
    return re;
}

std::string Show(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == u'\r') out += u"\\r"_s;
        else if (c == u'\n') out += u"\\n"_s;
        else if (c.unicode() < 32 || c.isSurrogate())
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else out += c;
    }
    return out.toStdString();
}

QList<Hit> HitsOf(const QList<RegMatch>& matches) {
    QList<Hit> hits;
    for (const RegMatch& m : matches) hits.append({m.FirstIndex, m.Value});
    return hits;
}

const QString kLoneSurrogate = QString(QChar(0xD800));

// `call` fails with error `number` and a description that holds `part`.
template <class Call>
void ExpectFailure(Call&& call, int number, const QString& part) {
    try {
        call();
        ADD_FAILURE() << "no failure";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, number);
        EXPECT_TRUE(e.Description.contains(part)) << e.Description.toStdString();
    }
}

// Execute, CountMatches, ForEachMatch and Replace for each row.
template <size_t N>
void CheckCases(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        SCOPED_TRACE("pattern " + Show(c.pattern) + " on " + Show(c.text) + " flags " + std::to_string(c.flags) +
                     " replacement " + Show(c.replacement));
        const RegExp re = Make(c.pattern, c.flags);
        EXPECT_EQ(HitsOf(re.Execute(c.text)), c.hits);
        EXPECT_EQ(re.CountMatches(c.text), c.hits.size());
        QList<Hit> visited;
        re.ForEachMatch(c.text, [&](int start, int length) {
            visited.append({start, c.text.mid(start, length)});
            return true;
        });
        EXPECT_EQ(visited, c.hits);
        EXPECT_EQ(Show(re.Replace(c.text, c.replacement)), Show(c.replaced));
    }
}

}  // namespace

// Each row: the matches Execute finds (with Global unless marked Single) and the result of Replace.
TEST(RegExpConformance, MatchesAndReplacementsFollowEcmaScript) {
    const Case cases[] = {
        // "^" and "$" with Multiline: at LF, CR LF and CR-only line ends, never inside CR LF.
        {u"^"_s, Multi, u"a\nb"_s, {{0, u""_s}, {2, u""_s}}, u"#"_s, u"#a\n#b"_s},
        {u"^"_s, Multi, u"a\r\nb"_s, {{0, u""_s}, {3, u""_s}}, u"#"_s, u"#a\r\n#b"_s},
        {u"^"_s, Multi, u"a\rb"_s, {{0, u""_s}, {2, u""_s}}, u"#"_s, u"#a\r#b"_s},
        {u"^"_s, Multi, u"a\r\n"_s, {{0, u""_s}, {3, u""_s}}, u"#"_s, u"#a\r\n#"_s},
        {u"$"_s, Multi, u"a\nb"_s, {{1, u""_s}, {3, u""_s}}, u"#"_s, u"a#\nb#"_s},
        {u"$"_s, Multi, u"a\r\nb"_s, {{1, u""_s}, {4, u""_s}}, u"#"_s, u"a#\r\nb#"_s},
        {u"$"_s, Multi, u"a\rb"_s, {{1, u""_s}, {3, u""_s}}, u"#"_s, u"a#\rb#"_s},
        {u"^\\n"_s, Multi, u"a\r\nb"_s, {}, u"#"_s, u"a\r\nb"_s},
        {u"\\r$"_s, Multi, u"a\r\nb"_s, {}, u"#"_s, u"a\r\nb"_s},
        {u"^b|a$"_s,
         Multi,
         u"a\r\nb\rb\nb"_s,
         {{0, u"a"_s}, {3, u"b"_s}, {5, u"b"_s}, {7, u"b"_s}},
         u"_"_s,
         u"_\r\n_\r_\n_"_s},
        // Without Multiline: the ends of the text only, and "$" not before a final line break.
        {u"^"_s, None, u"a\nb"_s, {{0, u""_s}}, u"#"_s, u"#a\nb"_s},
        {u"$"_s, None, u"a\n"_s, {{2, u""_s}}, u"#"_s, u"a\n#"_s},
        {u"a$"_s, None, u"a\na"_s, {{2, u"a"_s}}, u"#"_s, u"a\n#"_s},
        // "." matches neither CR nor LF, with and without Multiline.
        {u"."_s, None, u"a\rb\nc"_s, {{0, u"a"_s}, {2, u"b"_s}, {4, u"c"_s}}, u"-"_s, u"-\r-\n-"_s},
        {u"."_s, Multi, u"a\rb\nc"_s, {{0, u"a"_s}, {2, u"b"_s}, {4, u"c"_s}}, u"-"_s, u"-\r-\n-"_s},
        {u"a.b"_s, Multi, u"a\rb a\nb a b"_s, {{8, u"a b"_s}}, u"-"_s, u"a\rb a\nb -"_s},
        // "$" substitutions.
        {u"(a)(b)"_s, None, u"xaby"_s, {{1, u"ab"_s}}, u"[$2$1]"_s, u"x[ba]y"_s},
        {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"_s,
         None,
         u"abcdefghijkl"_s,
         {{0, u"abcdefghijkl"_s}},
         u"$12"_s,
         u"l"_s},
        {u"(a)"_s, None, u"a"_s, {{0, u"a"_s}}, u"$12"_s, u"a2"_s},
        {u"(a)"_s, None, u"a"_s, {{0, u"a"_s}}, u"$01|$0|$00"_s, u"a|$0|$00"_s},
        {u"a"_s, None, u"a"_s, {{0, u"a"_s}}, u"$1"_s, u"$1"_s},
        {u"b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$&]"_s, u"a[b]c"_s},
        {u"b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$`]"_s, u"a[a]c"_s},
        {u"b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$']"_s, u"a[c]c"_s},
        {u"b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$$]"_s, u"a[$]c"_s},
        {u"b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$x$"_s, u"a[$x$c"_s},
        {u"(b)"_s, None, u"abc"_s, {{1, u"b"_s}}, u"\\1\\$1"_s, u"a\\1\\bc"_s},
        {u"(x)?b"_s, None, u"abc"_s, {{1, u"b"_s}}, u"[$1]"_s, u"a[]c"_s},
        // Empty matches under Global: the next search starts one character further on.
        {u"x*"_s, None, u"axb"_s, {{0, u""_s}, {1, u"x"_s}, {2, u""_s}, {3, u""_s}}, u"-"_s, u"-a--b-"_s},
        {u"x*"_s, Single, u"axb"_s, {{0, u""_s}}, u"-"_s, u"-axb"_s},
        {u"b"_s, Single, u"abcb"_s, {{1, u"b"_s}}, u"X"_s, u"aXcb"_s},
        {u""_s, None, u"ab"_s, {{0, u""_s}, {1, u""_s}, {2, u""_s}}, u"-"_s, u"-a-b-"_s},
        {u""_s, None, u"\U0001F600"_s, {{0, u""_s}, {2, u""_s}}, u"-"_s, u"-\U0001F600-"_s},
        // Letters without regard to case beyond ASCII; \w and \b stay ASCII.
        {u"\u00e9"_s, Caseless, u"\u00c9t\u00e9"_s, {{0, u"\u00c9"_s}, {2, u"\u00e9"_s}}, u"e"_s, u"ete"_s},
        {u"\u00e9"_s, None, u"\u00c9t\u00e9"_s, {{2, u"\u00e9"_s}}, u"e"_s, u"\u00c9te"_s},
        {u"\\w+"_s, Caseless, u"a\u00e9b"_s, {{0, u"a"_s}, {2, u"b"_s}}, u"-"_s, u"-\u00e9-"_s},
        {u"\\b"_s, None, u"\u00e9a"_s, {{1, u""_s}, {2, u""_s}}, u"|"_s, u"\u00e9|a|"_s},
        // An unset backreference matches the empty text.
        {u"(a)?b\\1"_s, None, u"b"_s, {{0, u"b"_s}}, u"-"_s, u"-"_s},
        {u"(?:(a)|b)\\1c"_s, None, u"bc aac"_s, {{0, u"bc"_s}, {3, u"aac"_s}}, u"-"_s, u"- -"_s},
        // "[^]" is any character, line breaks included; "[]" matches nothing.
        {u"[^]"_s, None, u"a\nb"_s, {{0, u"a"_s}, {1, u"\n"_s}, {2, u"b"_s}}, u"-"_s, u"---"_s},
        {u"a[]"_s, None, u"a]"_s, {}, u"-"_s, u"a]"_s},
        {u"[]a]"_s, None, u"a]"_s, {}, u"-"_s, u"a]"_s},
        // "\v" is the vertical tab alone, in and out of classes; "\\v" is a backslash and "v".
        {u"\\v"_s, None, u"a\vb\nc\fd"_s, {{1, u"\v"_s}}, u"-"_s, u"a-b\nc\fd"_s},
        {u"[\\v]"_s, None, u"\n\v\r"_s, {{1, u"\v"_s}}, u"-"_s, u"\n-\r"_s},
        {u"[^\\v]"_s, None, u"\v\n"_s, {{1, u"\n"_s}}, u"-"_s, u"\v-"_s},
        {u"\\v1"_s, None, u"\v1"_s, {{0, u"\v1"_s}}, u"-"_s, u"-"_s},
        {u"\\\\v"_s, None, u"\\v\v"_s, {{0, u"\\v"_s}}, u"-"_s, u"-\v"_s},
        // ECMAScript escapes, and a subject holding a lone surrogate.
        {u"\\x41\\u00e9"_s, None, u"xA\u00e9"_s, {{1, u"A\u00e9"_s}}, u"-"_s, u"x-"_s},
        {u"b"_s, None, u"a"_s + kLoneSurrogate + u"b"_s, {{2, u"b"_s}}, u"-"_s, u"a"_s + kLoneSurrogate + u"-"_s},
    };
    CheckCases(cases);
}

// Each row as ECMAScript gives it (checked with a JavaScript engine).
TEST(RegExpConformance, LineEndsSpacesGroupsNamesAndCaseFollowEcmaScript) {
    const Case cases[] = {
        // "\B" and lookbehinds at the position between CR and LF.
        {u"\\B"_s, None, u"a\r\nb"_s, {{2, u""_s}}, u"|"_s, u"a\r|\nb"_s},
        {u"\\B"_s, Multi, u"a\r\nb"_s, {{2, u""_s}}, u"|"_s, u"a\r|\nb"_s},
        {u"(?<=\\s)\\s"_s, None, u"a\r\nb"_s, {{2, u"\n"_s}}, u"_"_s, u"a\r_b"_s},
        {u"(?<=\\s)\\s"_s, Multi, u" \r\n\n"_s, {{1, u"\r"_s}, {2, u"\n"_s}, {3, u"\n"_s}}, u"_"_s, u" ___"_s},
        {u"\\b"_s, Multi, u"a\r\nb"_s, {{0, u""_s}, {1, u""_s}, {3, u""_s}, {4, u""_s}}, u"|"_s, u"|a|\r\n|b|"_s},
        {u"\\B\\n"_s, None, u"a\r\nb"_s, {{2, u"\n"_s}}, u"#"_s, u"a\r#b"_s},
        // Groups inside a repeated group are reset at each iteration.
        {u"((a)|(b))+"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"$1$2"_s, u"b"_s},
        {u"((a)|(b))+"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"[$1|$2|$3]"_s, u"[b||b]"_s},
        {u"(?:(a)|(b))+"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"[$1|$2]"_s, u"[|b]"_s},
        {u"(?:(a)|b)*c"_s, None, u"abc"_s, {{0, u"abc"_s}}, u"[$1]"_s, u"[]"_s},
        {u"((a)|(b)|c)+"_s, None, u"bca"_s, {{0, u"bca"_s}}, u"[$1|$2|$3]"_s, u"[a|a|]"_s},
        {u"(?:(x)(y)?|z)+"_s, None, u"xyxz"_s, {{0, u"xyxz"_s}}, u"[$1|$2]"_s, u"[|]"_s},
        {u"((?:(a)b)+)+c"_s, None, u"ababc"_s, {{0, u"ababc"_s}}, u"[$1|$2]"_s, u"[abab|a]"_s},
        {u"(?:(a)|b){2}"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"[$1]"_s, u"[]"_s},
        {u"(?:(a)|b){1,3}"_s, None, u"aba"_s, {{0, u"aba"_s}}, u"[$1]"_s, u"[a]"_s},
        {u"(?:(a)|(b))(?:(c)|d)+"_s, None, u"acd"_s, {{0, u"acd"_s}}, u"[$1|$2|$3]"_s, u"[a||]"_s},
        {u"(?:(a)|b)?c"_s, None, u"abc"_s, {{1, u"bc"_s}}, u"[$1]"_s, u"a[]"_s},
        {u"(?:(a)|b)+\\1"_s, None, u"aba"_s, {{0, u"ab"_s}}, u"[$&]"_s, u"[ab]a"_s},
        {u"(?:(a)|b\\1)+"_s, None, u"abab"_s, {{0, u"abab"_s}}, u"[$&|$1]"_s, u"[abab|]"_s},
        {u"(?:(\\w)\\1|-)+"_s, None, u"aa-bb-c"_s, {{0, u"aa-bb-"_s}}, u"[$1]"_s, u"[]c"_s},
        {u"(?:(?<x>a)|b)+"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"[$<x>]"_s, u"[]"_s},
        {u"(?:(?<x>a)|b)+\\k<x>"_s, None, u"aba"_s, {{0, u"ab"_s}}, u"[$&]"_s, u"[ab]a"_s},
        {u"(?:(?<x>a)|b\\k<x>)+"_s, None, u"abab"_s, {{0, u"abab"_s}}, u"[$&|$<x>]"_s, u"[abab|]"_s},
        {u"(?<x>a)\\k<x>"_s, None, u"aab"_s, {{0, u"aa"_s}}, u"[$&]"_s, u"[aa]b"_s},
        {u"(?:(\\w+)?,?)*"_s,
         None,
         u"a,b"_s,
         {{0, u"a,b"_s}, {3, u""_s}},
         u"[$1]"_s,
         u"[b][]"_s},  // the empty last iteration is rejected
        {u"([a-z]\\1)*"_s,
         Caseless,
         u"xKkkk"_s,
         {{0, u"xKkkk"_s}, {5, u""_s}},
         u"[$1]"_s,
         u"[k][]"_s},  // inside its own group \1 is empty
        {u"(a|b\\1)+"_s, None, u"abab"_s, {{0, u"abab"_s}}, u"[$1]"_s, u"[b]"_s},
        {u"(?:(a)|b)*"_s, None, u"ab"_s, {{0, u"ab"_s}, {2, u""_s}}, u"[$1]"_s, u"[][]"_s},
        // An iteration that matches the empty text is rejected once the least count is reached;
        // a repeated backreference to an unset group matches the empty text.
        {u"(K?|K?[ab])?"_s,
         Multi,
         u"\nS b"_s,
         {{0, u""_s}, {1, u""_s}, {2, u""_s}, {3, u"b"_s}, {4, u""_s}},
         u"[$1]"_s,
         u"[]\n[]S[] [b][]"_s},
        {u"(a)?\\1{2}s"_s, None, u"xs"_s, {{1, u"s"_s}}, u"[$&]"_s, u"x[s]"_s},
        {u"(a)?\\1+s"_s, None, u"xs"_s, {{1, u"s"_s}}, u"[$&]"_s, u"x[s]"_s},
        {u"(?:b?\\b|[^\\s]*)*"_s,
         None,
         u"S K"_s,
         {{0, u"S"_s}, {1, u""_s}, {2, u"K"_s}, {3, u""_s}},
         u"[$&]"_s,
         u"[S][] [K][]"_s},
        {u"(a*)+b"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"[$1]"_s, u"[a]"_s},
        {u"(a*)*b"_s, None, u"b"_s, {{0, u"b"_s}}, u"[$1]"_s, u"[]"_s},
        // "\s" and "\S" are ECMAScript's white space and line terminators.
        {u"\\s+"_s,
         None,
         u"a\t\v\f \u00a0\ufeff\u1680\u2000\u200a\u202f\u205f\u3000\n\r\u2028\u2029\u0085\u180e\u200bb"_s,
         {{1, u"\t\v\f \u00a0\ufeff\u1680\u2000\u200a\u202f\u205f\u3000\n\r\u2028\u2029"_s}},
         u"_"_s,
         u"a_\u0085\u180e\u200bb"_s},
        {u"\\S+"_s, None, u"a\u00a0b\u0085c"_s, {{0, u"a"_s}, {2, u"b\u0085c"_s}}, u"_"_s, u"_\u00a0_"_s},
        {u"[\\s]"_s, None, u"a\u00a0"_s, {{1, u"\u00a0"_s}}, u"_"_s, u"a_"_s},
        {u"[^\\s]"_s, None, u"a\u00a0"_s, {{0, u"a"_s}}, u"_"_s, u"_\u00a0"_s},
        {u"[\\S]"_s, None, u"a\u00a0"_s, {{0, u"a"_s}}, u"_"_s, u"_\u00a0"_s},
        {u"[^\\S]"_s, None, u"a\u00a0 "_s, {{1, u"\u00a0"_s}, {2, u" "_s}}, u"_"_s, u"a__"_s},
        {u"[a\\S]"_s, None, u" a\u00a0b"_s, {{1, u"a"_s}, {3, u"b"_s}}, u"_"_s, u" _\u00a0_"_s},
        {u"[^a\\S]"_s, None, u" a\u00a0b"_s, {{0, u" "_s}, {2, u"\u00a0"_s}}, u"_"_s, u"_a_b"_s},
        {u"[\\s\\S]"_s, None, u"a\u2028"_s, {{0, u"a"_s}, {1, u"\u2028"_s}}, u"_"_s, u"__"_s},
        {u"\\S"_s, Caseless, u"s\u017f "_s, {{0, u"s"_s}, {1, u"\u017f"_s}}, u"_"_s, u"__ "_s},
        // "." and the multiline anchors end lines at U+2028 and U+2029 too.
        {u"."_s,
         None,
         u"a\u2028b\u2029c\r\nd\u0085"_s,
         {{0, u"a"_s}, {2, u"b"_s}, {4, u"c"_s}, {7, u"d"_s}, {8, u"\u0085"_s}},
         u"-"_s,
         u"-\u2028-\u2029-\r\n--"_s},
        {u"^."_s,
         Multi,
         u"a\u2028b\u2029c\rd"_s,
         {{0, u"a"_s}, {2, u"b"_s}, {4, u"c"_s}, {6, u"d"_s}},
         u"-"_s,
         u"-\u2028-\u2029-\r-"_s},
        {u".$"_s,
         Multi,
         u"a\u2028b\u2029c\rd"_s,
         {{0, u"a"_s}, {2, u"b"_s}, {4, u"c"_s}, {6, u"d"_s}},
         u"-"_s,
         u"-\u2028-\u2029-\r-"_s},
        {u"^"_s, Multi, u"a\u2028b"_s, {{0, u""_s}, {2, u""_s}}, u"#"_s, u"#a\u2028#b"_s},
        {u"$"_s, Multi, u"a\u2029b"_s, {{1, u""_s}, {3, u""_s}}, u"#"_s, u"a#\u2029b#"_s},
        {u"^$"_s, Multi, u"\u2028\u2029"_s, {{0, u""_s}, {1, u""_s}, {2, u""_s}}, u"#"_s, u"#\u2028#\u2029#"_s},
        {u"a$"_s, None, u"a\u2028"_s, {}, u"#"_s, u"a\u2028"_s},
        {u"^b"_s, None, u"a\u2028b"_s, {}, u"#"_s, u"a\u2028b"_s},
        // Texts with white space or line terminators beyond ASCII are matched by a second form.
        {u"\\B"_s, Multi, u"a\r\nb\u00a0"_s, {{2, u""_s}, {5, u""_s}}, u"|"_s, u"a\r|\nb\u00a0|"_s},
        {u"(?<=\\s)\\s"_s, None, u"\u00a0\r\n"_s, {{1, u"\r"_s}, {2, u"\n"_s}}, u"_"_s, u"\u00a0__"_s},
        {u"."_s,
         None,
         u"a\u00a0\u2028\u0085"_s,
         {{0, u"a"_s}, {1, u"\u00a0"_s}, {3, u"\u0085"_s}},
         u"-"_s,
         u"--\u2028-"_s},
        // A CR LF pair is one line end here (ECMAScript also matches between CR and LF).
        {u"^"_s,
         Multi,
         u"a\r\nb\u00a0\u2028c"_s,
         {{0, u""_s}, {3, u""_s}, {6, u""_s}},
         u"#"_s,
         u"#a\r\n#b\u00a0\u2028#c"_s},
        {u"$"_s,
         Multi,
         u"a\r\nb\u00a0\u2028c"_s,
         {{1, u""_s}, {5, u""_s}, {7, u""_s}},
         u"#"_s,
         u"a#\r\nb\u00a0#\u2028c#"_s},
        {u"\\s$"_s,
         Multi,
         u"a\u00a0\r\nb \u2029"_s,
         {{1, u"\u00a0"_s}, {5, u" "_s}, {6, u"\u2029"_s}},
         u"_"_s,
         u"a_\r\nb__"_s},
        // "$<name>" inserts a named group; without named groups it is literal.
        {u"(?<y>\\d+)-(?<m>\\d+)"_s, None, u"2024-05"_s, {{0, u"2024-05"_s}}, u"$<m>/$<y>"_s, u"05/2024"_s},
        {u"(?<y>\\d+)"_s, None, u"7"_s, {{0, u"7"_s}}, u"[$<z>]"_s, u"[]"_s},
        {u"(?<y>\\d+)"_s, None, u"7"_s, {{0, u"7"_s}}, u"[$<y]"_s, u"[$<y]"_s},
        {u"(\\d+)"_s, None, u"7"_s, {{0, u"7"_s}}, u"[$<y>]"_s, u"[$<y>]"_s},
        {u"(?<y>a)|b"_s, None, u"ab"_s, {{0, u"a"_s}, {1, u"b"_s}}, u"[$<y>]"_s, u"[a][]"_s},
        {u"(?<a1>x)"_s, None, u"x"_s, {{0, u"x"_s}}, u"$<a1>$<>$1"_s, u"xx"_s},
        // Without regard to case, no character beyond ASCII matches an ASCII one.
        {u"s"_s, Caseless, u"sS\u017f"_s, {{0, u"s"_s}, {1, u"S"_s}}, u"_"_s, u"__\u017f"_s},
        {u"\u017f"_s, Caseless, u"sS\u017f"_s, {{2, u"\u017f"_s}}, u"_"_s, u"sS_"_s},
        {u"\\u017f"_s, Caseless, u"sS\u017f"_s, {{2, u"\u017f"_s}}, u"_"_s, u"sS_"_s},
        {u"k"_s, Caseless, u"kK\u212a"_s, {{0, u"k"_s}, {1, u"K"_s}}, u"_"_s, u"__\u212a"_s},
        {u"\\u212a"_s, Caseless, u"kK\u212a"_s, {{2, u"\u212a"_s}}, u"_"_s, u"kK_"_s},
        {u"[a-z]"_s, Caseless, u"sK\u017f\u212a"_s, {{0, u"s"_s}, {1, u"K"_s}}, u"_"_s, u"__\u017f\u212a"_s},
        {u"[^a-z]"_s, Caseless, u"sK\u017f\u212a"_s, {{2, u"\u017f"_s}, {3, u"\u212a"_s}}, u"_"_s, u"sK__"_s},
        {u"[\\u017f]"_s, Caseless, u"sS\u017f"_s, {{2, u"\u017f"_s}}, u"_"_s, u"sS_"_s},
        {u"[^s]"_s, Caseless, u"sS\u017fx"_s, {{2, u"\u017f"_s}, {3, u"x"_s}}, u"_"_s, u"sS__"_s},
        {u"\\x73"_s, Caseless, u"sS\u017f"_s, {{0, u"s"_s}, {1, u"S"_s}}, u"_"_s, u"__\u017f"_s},
        {u"[k\\u212a]"_s, Caseless, u"kK\u212a"_s, {{0, u"k"_s}, {1, u"K"_s}, {2, u"\u212a"_s}}, u"_"_s, u"___"_s},
        {u"\\w"_s, Caseless, u"s\u017f"_s, {{0, u"s"_s}}, u"_"_s, u"_\u017f"_s},
        {u"ss"_s, Caseless, u"\u017fS"_s, {}, u"_"_s, u"\u017fS"_s},
        {u"S+"_s, Caseless, u"ss\u017fS"_s, {{0, u"ss"_s}, {3, u"S"_s}}, u"_"_s, u"_\u017f_"_s},
        {u"s"_s, None, u"sS\u017f"_s, {{0, u"s"_s}}, u"_"_s, u"_S\u017f"_s},
        {u"[^\\u212a]"_s, Caseless, u"kK\u212a"_s, {{0, u"k"_s}, {1, u"K"_s}}, u"_"_s, u"__\u212a"_s},
        {u"(s)\\1"_s, Caseless, u"sS"_s, {{0, u"sS"_s}}, u"_"_s, u"_"_s},
        {u"(s)\\1"_s, Caseless, u"s\u017f sS"_s, {{3, u"sS"_s}}, u"_"_s, u"s\u017f _"_s},
        {u"(\u212a)\\1"_s, Caseless, u"\u212ak \u212a\u212a"_s, {{3, u"\u212a\u212a"_s}}, u"_"_s, u"\u212ak _"_s},
        {u"(?<x>k)\\k<x>"_s, Caseless, u"k\u212a kK"_s, {{3, u"kK"_s}}, u"_"_s, u"k\u212a _"_s},
    };
    CheckCases(cases);
}

TEST(RegExpConformance, SubMatchesGiveEachGroupWithUnsetGroupsEmpty) {
    RegExp re = Make(u"(a)(x)?(b)"_s, None);
    const QList<RegMatch> m = re.Execute(u"zab"_s);
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].FirstIndex, 1);
    EXPECT_EQ(m[0].Length, 2);
    EXPECT_EQ(m[0].SubMatches, QStringList({u"a"_s, QString(), u"b"_s}));
}

TEST(RegExpConformance, ForEachMatchStopsWhenTheVisitorSaysSo) {
    int seen = 0;
    Make(u"a"_s, None).ForEachMatch(u"aaaa"_s, [&](int, int) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(RegExpFailures, PatternsThatDoNotCompileThrowSyntaxErrorsWithTheirOffset) {
    struct Bad {
        QString pattern;
        int flags;
        int offset;
    };
    const Bad cases[] = {{u"("_s, None, 1},
                         {u"a)"_s, None, 1},
                         {u"[a"_s, None, 2},
                         {u"a**"_s, None, 2},
                         {u"^\\v("_s, Multi, 4}};  // the offset counts in the pattern as written
    for (const Bad& c : cases) {
        SCOPED_TRACE(Show(c.pattern));
        const RegExp re = Make(c.pattern, c.flags);
        ExpectFailure(
            [&] { (void)re.Execute(u"abc"_s); }, VbErr::RegexSyntax, QStringLiteral("offset %1:").arg(c.offset));
        EXPECT_THROW((void)re.Replace(u"abc"_s, u"x"_s), VbError);
        EXPECT_THROW((void)re.CountMatches(u"abc"_s), VbError);
    }
}

TEST(RegExpFailures, ExhaustedBacktrackingIsAFailureNotANoMatch) {
    RegExp::SetMatchLimit(100000);
    const RegExp re = Make(u"(a+)+$"_s, None);
    const QString text = QString(40, u'a') + u"b"_s;
    auto expectLimit = [](auto&& call) { ExpectFailure(call, VbErr::RegexResourceLimit, u"match limit"_s); };
    expectLimit([&] { (void)re.Execute(text); });
    expectLimit([&] { (void)re.CountMatches(text); });
    expectLimit([&] { (void)re.Replace(text, u"x"_s); });
    expectLimit([&] { re.ForEachMatch(text, [](int, int) { return true; }); });
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    EXPECT_EQ(Make(u"(a+)+$"_s, None).CountMatches(u"aaab"_s), 0);
}

TEST(RegExpFailures, SimulatedEngineFailureFailsEveryOperation) {
    RegExp::SimulateEngineFailure(true);
    const RegExp re = Make(u"a"_s, None);
    EXPECT_THROW((void)re.Execute(u"a"_s), VbError);
    EXPECT_THROW((void)re.CountMatches(u"a"_s), VbError);
    EXPECT_THROW((void)re.Replace(u"a"_s, u"b"_s), VbError);
    EXPECT_THROW(re.ForEachMatch(u"a"_s, [](int, int) { return true; }), VbError);
    RegExp::SimulateEngineFailure(false);
    EXPECT_EQ(re.CountMatches(u"a"_s), 1);
}

// "$`" and "$'" copy up to the whole text per match: 70,000 matches of one character would
// build about 2.45 billion characters. The length is summed first, so this fails at once.
TEST(RegExpLimits, ReplacementsBeyondTheLongestTextFailBeforeTheyAreBuilt) {
    const QString text(70'000, u'a');
    for (const QString& replacement : {u"$`"_s, u"x$'"_s}) {
        SCOPED_TRACE(replacement.toStdString());
        ExpectFailure(
            [&] { (void)Make(u"a"_s, None).Replace(text, replacement); }, VbErr::OutOfStringSpace, u"too large"_s);
    }
    // Just below the limit the same replacement is built.
    RegExp::SetMaxResultLength(10);
    EXPECT_EQ(Make(u"b"_s, None).Replace(u"abcd"_s, u"$`$'"_s), u"aacdcd"_s);  // 6 characters
    EXPECT_EQ(Make(u"."_s, None).Replace(u"abcd"_s, u"$`"_s), u"aababc"_s);
    EXPECT_EQ(Make(u"."_s, None).Replace(u"abcde"_s, u"$`"_s), u"aababcabcd"_s);    // 10 characters
    EXPECT_THROW((void)Make(u"."_s, None).Replace(u"abcdef"_s, u"$`"_s), VbError);  // 15 characters
    // Other replacements are checked as the text grows.
    EXPECT_EQ(Make(u"a"_s, None).Replace(u"aaaaa"_s, u"xy"_s), u"xyxyxyxyxy"_s);
    EXPECT_THROW((void)Make(u"a"_s, None).Replace(u"aaaaab"_s, u"xy"_s), VbError);
    EXPECT_THROW((void)Make(u"(a)"_s, None).Replace(u"aaaa"_s, u"$1$1$&"_s), VbError);
    RegExp::SetMaxResultLength(RegExp::kMaxResultLength);
}

// A 20 MB text whose one match needs far more backtracking stack than a small JIT stack holds.
TEST(RegExpLimits, DeepBacktrackingOnTwentyMegabytesCompletes) {
    QString text;
    text.reserve(20'000'000);
    for (int i = 0; i < 10'000'000; ++i) text += u"ab"_s;
    const RegExp re = Make(u"(?:a|b)*"_s, None);
    const QList<RegMatch> m = re.Execute(text);
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].FirstIndex, 0);
    EXPECT_EQ(m[0].Length, 20'000'000);
    EXPECT_EQ(m[1].FirstIndex, 20'000'000);
    EXPECT_EQ(re.CountMatches(text), 2);
}

// The cache is emptied while a pattern is in use, and the same pattern runs inside its own visit.
TEST(RegExpCache, NestedUseAndEvictionKeepResultsRight) {
    const RegExp outer = Make(u"(\\w)\\w"_s, None);
    QStringList seen;
    outer.ForEachMatch(u"ab cd ef"_s, [&](int start, int length) {
        for (int k = 0; k < 100; ++k)
            EXPECT_EQ(Make(QStringLiteral("x{%1}").arg(k + 1), None).CountMatches(u"xx"_s), 2 / (k + 1));
        EXPECT_EQ(outer.Replace(u"zz yy"_s, u"$1"_s), u"z y"_s);
        seen.append(QStringLiteral("%1+%2").arg(start).arg(length));
        return true;
    });
    EXPECT_EQ(seen, QStringList({u"0+2"_s, u"3+2"_s, u"6+2"_s}));
}

// "\c" takes a letter; without one it is a backslash and "c" (in a class a digit or "_" is also
// taken). Whatever follows, an escape is measured once, so the groups after it stay in place.
TEST(RegExpEscapes, ControlEscapesFollowEcmaScriptWhateverFollowsThem) {
    const Case cases[] = {
        {u"\\c[(]"_s, None, u"a\\c(b"_s, {{1, u"\\c("_s}}, u"-"_s, u"a-b"_s},
        {u"\\c\\("_s, None, u"\\c(\\c"_s, {{0, u"\\c("_s}}, u"-"_s, u"-\\c"_s},
        {u"\\c(a)"_s, None, u"\\ca\\cb"_s, {{0, u"\\ca"_s}}, u"[$1]"_s, u"[a]\\cb"_s},
        {u"\\c1|x\\c"_s, None, u"\\c1 x\\c"_s, {{0, u"\\c1"_s}, {4, u"x\\c"_s}}, u"-"_s, u"- -"_s},
        {u"\\cJ\\cj"_s, None, u"a\n\nb"_s, {{1, u"\n\n"_s}}, u"-"_s, u"a-b"_s},
        {u"(\\c)+"_s, None, u"\\c\\cc"_s, {{0, u"\\c\\c"_s}}, u"[$1]"_s, u"[\\c]c"_s},
        {u"[\\c]"_s, None, u"c\\]"_s, {{0, u"c"_s}, {1, u"\\"_s}}, u"-"_s, u"--]"_s},
        {u"[^\\c]"_s, None, u"c\\x"_s, {{2, u"x"_s}}, u"-"_s, u"c\\-"_s},
        {u"[\\c1\\c_\\cA]"_s,
         None,
         u"\x11\x1f\x01"
         "1_A"_s,
         {{0, u"\x11"_s}, {1, u"\x1f"_s}, {2, u"\x01"_s}},
         u"-"_s,
         u"---1_A"_s},
        {u"[\\c[(]](a)"_s, None, u"c]a(]a"_s, {{0, u"c]a"_s}, {3, u"(]a"_s}}, u"[$1]"_s, u"[a][a]"_s},
    };
    CheckCases(cases);
}

// Escapes PCRE2 refuses, whatever brackets and groups hide behind them; a group construct whose
// groups PCRE2 numbers otherwise than the pattern is read.
TEST(RegExpFailures, MalformedEscapesAndRenumberedGroupsAreRefused) {
    for (const QString& pattern : {u"\\k<[>(a)]"_s,
                                   u"\\p{[}(a)]"_s,
                                   u"\\o{[}"_s,
                                   u"\\g<[>"_s,
                                   u"\\N{[}"_s,
                                   u"\\p{(}"_s,
                                   u"\\k<"_s,
                                   u"a\\"_s,
                                   u"(?|(?|(a)|(b))|((c)(d)))"_s}) {
        SCOPED_TRACE(Show(pattern));
        ExpectFailure([&] { (void)Make(pattern, None).Execute(u"ab(c)d"_s); }, VbErr::RegexSyntax, u"offset"_s);
        EXPECT_FALSE(IsValidRegex(pattern));
        EXPECT_EQ(CountMatches(u"ab(c)d"_s, pattern, false), 0);
    }
}

// A literal search text whose pattern PCRE2 cannot hold in one piece (about 32,000 characters
// and more) is searched for in pieces, with and without regard to case and whole words; any
// other pattern beyond the engine's size says so.
TEST(RegExpLimits, LiteralsTooLargeForOnePatternAreFoundWhereTheyStand) {
    QString literal;
    for (int i = 0; literal.size() < 40'000; ++i) literal += QStringLiteral("Sk%1.(x)|[y]\\ \U0001F600 ").arg(i);
    literal += u"end"_s;
    QString changed = literal;
    changed[20'000] = u'#';  // differs in the middle, where one piece ends and the next begins
    const QString text = u"<"_s + literal + u"> "_s + changed + u" "_s + literal.left(literal.size() - 1) + u"w "_s +
                         literal.toLower() + u"w"_s + literal;
    const int n = int(literal.size());
    const QList<Hit> exact = {{1, literal}, {4 * n + 6, literal}};
    const QList<Hit> caseless = {{1, literal}, {3 * n + 5, literal.toLower()}, {4 * n + 6, literal}};
    struct Row {
        QString pattern;
        int flags;
        QList<Hit> hits;
    };
    const QString escaped = EscapeRegexChars(literal);
    const Row rows[] = {
        {escaped, None, exact},
        {EscapeRegexChars(literal.toLower()), Caseless, caseless},
        {u"\\b"_s + escaped + u"\\b"_s, Caseless, {{1, literal}}},  // the others run on from or into "w"
        {escaped + u"w"_s, None, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.flags) + " " + std::to_string(r.pattern.size()));
        const RegExp re = Make(r.pattern, r.flags);
        EXPECT_EQ(HitsOf(re.Execute(text)), r.hits);
        EXPECT_EQ(re.CountMatches(text), r.hits.size());
    }
    EXPECT_TRUE(IsValidRegex(escaped));
    EXPECT_EQ(Make(escaped, None).Replace(text.left(literal.size() + 2), u"-"_s), u"<->"_s);

    for (const QString& pattern :
         {u"(?:ab){10000}"_s, u"(?:"_s + escaped + u")"_s, QString(300, u'(') + QString(300, u')')}) {
        ExpectFailure(
            [&] { (void)Make(pattern, None).Execute(u"ab"_s); }, VbErr::RegexSyntax, u"too large for the engine"_s);
    }
}

// ECMAScript rejects an iteration that matches the empty text once the least count is reached,
// in every counted repeat; before it, an empty iteration counts. Each row as a JavaScript engine
// gives it.
TEST(RegExpConformance, EmptyIterationsFollowEcmaScriptInEveryCountedRepeat) {
    const Case cases[] = {
        // A repeat with a least count of 1: the first iteration may be empty, a later one may not.
        {u"(?:a*|b)+"_s, None, u"bab"_s, {{0, u"bab"_s}, {3, u""_s}}, u"[$&]"_s, u"[bab][]"_s},
        {u"(|a)+"_s, None, u"aa"_s, {{0, u"aa"_s}, {2, u""_s}}, u"[$1]"_s, u"[a][]"_s},
        {u"(|a){1,}"_s, None, u"aab"_s, {{0, u"aa"_s}, {2, u""_s}, {3, u""_s}}, u"[$1]"_s, u"[a][]b[]"_s},
        {u"(a*)+b"_s, None, u"aab"_s, {{0, u"aab"_s}}, u"[$1]"_s, u"[aa]"_s},
        {u"(a*?)+b"_s, None, u"aab"_s, {{0, u"aab"_s}}, u"[$1]"_s, u"[a]"_s},
        {u"(?:b?a?)+$"_s, None, u"ab"_s, {{0, u"ab"_s}, {2, u""_s}}, u"[$&]"_s, u"[ab][]"_s},
        {u"((a)|b|)+"_s, None, u"ab"_s, {{0, u"ab"_s}, {2, u""_s}}, u"[$1|$2]"_s, u"[b|][|]"_s},
        {u"(?:(a)|b|)+c"_s, None, u"abc"_s, {{0, u"abc"_s}}, u"[$1]"_s, u"[]"_s},
        {u"(|a)+?b"_s, None, u"aab"_s, {{0, u"aab"_s}}, u"[$1]"_s, u"[a]"_s},
        {u"(?:(a*)+){2}"_s, None, u"b"_s, {{0, u""_s}, {1, u""_s}}, u"[$1]"_s, u"[]b[]"_s},
        // Larger least counts: the iterations up to it may be empty, the others may not.
        {u"([ab]|){2,}"_s, None, u"ab"_s, {{0, u"ab"_s}, {2, u""_s}}, u"[$1]"_s, u"[b][]"_s},
        {u"([ab]|){2,}"_s, None, u"a"_s, {{0, u"a"_s}, {1, u""_s}}, u"[$1]"_s, u"[][]"_s},
        {u"([ab]|){2,4}"_s, None, u"abab"_s, {{0, u"abab"_s}, {4, u""_s}}, u"[$1]"_s, u"[b][]"_s},
        {u"(a|){2,3}"_s, None, u"aaaa"_s, {{0, u"aaa"_s}, {3, u"a"_s}, {4, u""_s}}, u"[$1]"_s, u"[a][][]"_s},
        {u"(?:|a){2,3}"_s,
         None,
         u"aaaa"_s,
         {{0, u"a"_s}, {1, u"a"_s}, {2, u"a"_s}, {3, u"a"_s}, {4, u""_s}},
         u"[$&]"_s,
         u"[a][a][a][a][]"_s},
        {u"(?:x|y?){2,}z"_s, None, u"xz"_s, {{0, u"xz"_s}}, u"[$&]"_s, u"[xz]"_s},
        // Bounded repeats: only the first iteration past the least count may not be empty either.
        {u"(?:a|){1,2}"_s, None, u"aaa"_s, {{0, u"aa"_s}, {2, u"a"_s}, {3, u""_s}}, u"[$&]"_s, u"[aa][a][]"_s},
        {u"([ab]|){1,3}"_s, None, u"ba"_s, {{0, u"ba"_s}, {2, u""_s}}, u"[$1]"_s, u"[a][]"_s},
        {u"(?:([ab])|){1,3}"_s, None, u"ba"_s, {{0, u"ba"_s}, {2, u""_s}}, u"[$1]"_s, u"[a][]"_s},
        {u"(a?){0,3}b"_s, None, u"aab"_s, {{0, u"aab"_s}}, u"[$1]"_s, u"[a]"_s},
        // A repeat inside a repeat starts where the one before it ended: the first iterations
        // (calls of the group) are still told from the loop.
        {u"(?:\\b(([^])*){2,}){2}"_s, None, u"c  "_s, {{0, u"c  "_s}}, u"[$1|$2]"_s, u"[|]"_s},
        {u"(?:x(a*){2,})+"_s, None, u"xaxxa"_s, {{0, u"xaxxa"_s}}, u"[$1]"_s, u"[]"_s},
        // Where the group's first way is empty, ECMAScript spends the count on that iteration.
        {u"(|a){2,3}"_s,
         None,
         u"aaaa"_s,
         {{0, u"a"_s}, {1, u"a"_s}, {2, u"a"_s}, {3, u"a"_s}, {4, u""_s}},
         u"[$1]"_s,
         u"[a][a][a][a][]"_s},
        {u"(\\w??|){1,3}"_s, None, u"ab"_s, {{0, u"ab"_s}, {2, u""_s}}, u"[$1]"_s, u"[b][]"_s},
        {u"(|a){1,2}"_s, None, u"aa"_s, {{0, u"a"_s}, {1, u"a"_s}, {2, u""_s}}, u"[$1]"_s, u"[a][a][]"_s},
        {u"(?:(a)|b|){1,2}"_s, Caseless, u"AbA"_s, {{0, u"Ab"_s}, {2, u"A"_s}, {3, u""_s}}, u"[$1]"_s, u"[][A][]"_s},
        // A backreference inside its own group is empty, however it is repeated.
        {u"(z\\1{0,20}){0,5}\\b"_s,
         None,
         u"zzz z"_s,
         {{0, u"zzz"_s}, {3, u""_s}, {4, u"z"_s}, {5, u""_s}},
         u"[$1]"_s,
         u"[z][] [z][]"_s},
        {u"(a\\1+)+"_s, None, u"aa"_s, {{0, u"aa"_s}}, u"[$1]"_s, u"[a]"_s},
        // Once limited by the engine's backtracking: every optional iteration must take an "a".
        {u"(?:a?){2,30}b"_s,
         None,
         u"aaaaaaaaaaaaaaaaaaaa b"_s,
         {{21, u"b"_s}},
         u"[$&]"_s,
         u"aaaaaaaaaaaaaaaaaaaa [b]"_s},
    };
    CheckCases(cases);
}

// Each row as a JavaScript engine gives it.
TEST(RegExpConformance, EmptyClassesZeroRepeatsAndLookbehindCapturesFollowEcmaScript) {
    const Case cases[] = {
        // An empty class under a quantifier that allows zero matches the empty text.
        {u"[]*"_s, None, u"ab"_s, {{0, u""_s}, {1, u""_s}, {2, u""_s}}, u"-"_s, u"-a-b-"_s},
        {u"a[]?b"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"-"_s, u"-"_s},
        {u"a[]{0,2}b"_s, None, u"ab"_s, {{0, u"ab"_s}}, u"-"_s, u"-"_s},
        {u"(?:[]|a)+"_s, None, u"aa"_s, {{0, u"aa"_s}}, u"-"_s, u"-"_s},
        {u"x[]*?y"_s, None, u"xy"_s, {{0, u"xy"_s}}, u"-"_s, u"-"_s},
        {u"[]+"_s, None, u"ab"_s, {}, u"-"_s, u"ab"_s},
        // "{0}" over a group holding a lookahead matches the empty text everywhere.
        {u"(?:|(?=a)){0}"_s, None, u"za"_s, {{0, u""_s}, {1, u""_s}, {2, u""_s}}, u"-"_s, u"-z-a-"_s},
        {u"(?:(?=a)|b){0}x"_s, None, u"zax"_s, {{2, u"x"_s}}, u"-"_s, u"za-"_s},
        {u"(a(?=b)){0}"_s, None, u"ab"_s, {{0, u""_s}, {1, u""_s}, {2, u""_s}}, u"[$1]"_s, u"[]a[]b[]"_s},
        // Captures in lookbehinds: kept for the iteration that tried the lookbehind, and a repeated group
        // matched from right to left keeps its leftmost iteration.
        {u"(?:(?<=(C))){2}"_s, None, u"C"_s, {{1, u""_s}}, u"[$1]"_s, u"C[C]"_s},
        {u"(?:(?<=(C))x?)+"_s, None, u"Cx"_s, {{1, u"x"_s}}, u"[$1]"_s, u"C[C]"_s},
        {u"(?:(?<=(a))b|c)+"_s, None, u"abc"_s, {{1, u"bc"_s}}, u"[$1]"_s, u"a[]"_s},
        {u"(?<=([^]){3})"_s, None, u"abc"_s, {{3, u""_s}}, u"[$1]"_s, u"abc[a]"_s},
        {u"(?<=(?:(\\w)\\w){2})$"_s, None, u"abcd"_s, {{4, u""_s}}, u"[$1]"_s, u"abcd[a]"_s},
        {u"(?<=(a|b){2})c"_s, None, u"abc"_s, {{2, u"c"_s}}, u"[$1]"_s, u"ab[a]"_s},
    };
    CheckCases(cases);
}

// A character beyond the Basic Multilingual Plane is one character to a pattern (a range of such
// characters reads as ECMAScript reads it with its "u" flag).
TEST(RegExpConformance, SurrogatePairEscapesAreOneCharacter) {
    const Case cases[] = {
        // A high surrogate written as "\u" followed by a low one is one character.
        {u"\\uD83D\\uDE00"_s, None, u"x\U0001F600y"_s, {{1, u"\U0001F600"_s}}, u"-"_s, u"x-y"_s},
        {u"^\\uD83D\\uDE00$"_s, None, u"\U0001F600"_s, {{0, u"\U0001F600"_s}}, u"-"_s, u"-"_s},
        {u"(\\uD83D\\uDE00)\\1"_s,
         None,
         u"\U0001F600\U0001F600a"_s,
         {{0, u"\U0001F600\U0001F600"_s}},
         u"[$1]"_s,
         u"[\U0001F600]a"_s},
        {u"[^\\uD83D\\uDE00]"_s, None, u"\U0001F600a"_s, {{2, u"a"_s}}, u"-"_s, u"\U0001F600-"_s},
        {u"\\uD83D\\uDE00"_s, Caseless, u"\U0001F600"_s, {{0, u"\U0001F600"_s}}, u"-"_s, u"-"_s},
        {u"[\\uD83D\\uDE00-\\uD83D\\uDE4F]+"_s,
         None,
         u"a\U0001F600\U0001F601b"_s,
         {{1, u"\U0001F600\U0001F601"_s}},
         u"-"_s,
         u"a-b"_s},
    };
    CheckCases(cases);
    // A lone surrogate cannot be written into a pattern that PCRE2 reads as UTF-16.
    ExpectFailure([] { (void)Make(u"\\uD83Dx"_s, None).Execute(u"x"_s); }, VbErr::RegexSyntax, u"offset"_s);
}
