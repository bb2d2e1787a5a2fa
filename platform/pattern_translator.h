#pragma once
#include <QString>
#include <cstdint>
#include <vector>

// A pattern in ECMAScript syntax rewritten into PCRE2 syntax (compiled with PCRE2_UTF and
// PCRE2_ALT_BSUX), so that PCRE2 gives ECMAScript's results:
// - "." excludes CR, LF, U+2028 and U+2029; with Multiline, "^" and "$" match at those line
//   terminators, never between the CR and the LF of one line end;
// - "\s" and "\S" are ECMAScript's white space; "\v" is the vertical tab alone;
// - without regard to case, "s", "k" and their capitals never match U+017F or U+212A, nor the
//   other way round;
// - each repeated group that holds groups gets an empty marker group at the start of every
//   iteration, so that a group captured in an earlier iteration can be told apart (RegExp treats
//   it as unset, as ECMAScript resets it);
// - callouts (run by RegExp) reject an empty iteration where ECMAScript does, choose the value
//   of a backreference into a repeated group, and check a backreference without regard to case;
// - a backreference inside its own group matches the empty text.
//
// Two forms: one for any text (newline convention ANY), and a faster one (convention ANYCRLF,
// PCRE2's own ".", "\s" and anchors) that gives the same results on a text without the
// characters HoldsUnicodeSpaceOrLineEnd looks for. Both number their groups alike.
struct TranslatedPattern {
    QString source;
    std::vector<int> origin;  // for each unit of `source` and one past its end: offset in the pattern
    uint32_t userGroups = 0;  // the groups the pattern itself numbers
    uint32_t pcreGroups = 0;  // the capturing groups of `source`, markers included
    // For the user's group k (index k - 1): its PCRE2 group number, and the iteration markers of
    // the repeated groups around it, outermost first. The group belongs to an earlier iteration
    // when PCRE2 group `at` (the group itself, or the marker of a lookbehind around it) starts
    // before the marker.
    struct Reset {
        uint32_t marker;
        uint32_t at;
    };
    std::vector<uint32_t> groupNumber;
    std::vector<std::vector<Reset>> markers;
    // Callouts, numbered in three ranges. Backreferences inside the pattern to groups that sit
    // in a repeated group: callout numbers 2n - 1 and 2n (n from 1, at most 63) check the user's
    // group `backrefGroup[n - 1]` before the reference is matched.
    std::vector<uint32_t> backrefGroup;
    // Without regard to case, callout number 191 + n (at most 63) follows a backreference to the
    // user's group `caselessBackrefGroup[n - 1]` and fails it where it matched a character beyond
    // ASCII to an ASCII one or the other way round.
    std::vector<uint32_t> caselessBackrefGroup;
    // Callout number 127 + n (at most 64) ends an iteration of a quantified group, which began at
    // marker `emptyChecks[n - 1].marker`. Without a `phase` marker it fails the iteration when it
    // is empty. With one (a group written after "(?:()|)" and a marker where the loop starts:
    // `loopStart`, or else `outer`): while the phase marker is set where the loop starts, it fails
    // an empty iteration; after that it fails every iteration but one empty one (`accepted` is set
    // at the end of each iteration). Iterations run while `callMarker` is set (the calls that
    // make up the least count, before the loop at `loopStart`) all pass.
    struct EmptyCheck {
        uint32_t marker;
        uint32_t phase = 0;
        uint32_t outer = 0;
        uint32_t accepted = 0;
        uint32_t loopStart = 0;
        uint32_t notFirst = 0;
        uint32_t callMarker = 0;
    };
    std::vector<EmptyCheck> emptyChecks;
    // The two forms differ: the pattern holds ".", "\s", "\S", or with Multiline "^" or "$".
    bool textSensitive = false;
    // PCRE2's start optimisation would skip matches: a lookaround sits under a "{0}".
    bool noStartOptimize = false;
};

TranslatedPattern TranslatePattern(const QString& pattern, bool multiline, bool ignoreCase, bool unicodeText);

// True when the text holds a white space or line terminator beyond ASCII (U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF).
bool HoldsUnicodeSpaceOrLineEnd(QStringView text);
