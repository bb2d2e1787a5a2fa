#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

// One match of RegExp::Execute.
struct RegMatch {
    int FirstIndex = 0;      // 0-based offset of the match in the text, in UTF-16 units
    int Length = 0;          // length of the match
    QString Value;           // the matched text
    QStringList SubMatches;  // groups 1..n; an unset group is the empty text
};

// A regular-expression object with ECMAScript syntax over PCRE2 (16-bit, JIT). Creating one is
// cheap: compiled patterns are cached by pattern and flags. Every failure throws VbError with a
// description: VbErr::RegexSyntax for a pattern that does not compile, VbErr::RegexResourceLimit
// for a match that hits an engine limit (backtracking, stack, memory). Thread-safe: any number of
// threads may match at once, with the same pattern or different ones, each on its own objects
// and texts (an object is not changed while another thread uses it). The test seams below take
// effect for every thread's later operations.
class RegExp {
public:
    QString Pattern;
    bool IgnoreCase = false;
    bool Global = false;
    bool Multiline = false;

    // Every match (only the first unless Global), left to right, without overlap.
    QList<RegMatch> Execute(const QString& text) const;

    // The number of matches Execute would return, without building them.
    int CountMatches(const QString& text) const;

    // Calls `visit(start, length)` for each match as Execute finds them; stops when it returns false.
    void ForEachMatch(const QString& text, const std::function<bool(int, int)>& visit) const;

    // The text with the matches replaced; "$" sequences follow ECMAScript ("$1"-"$99", "$&",
    // "$`", "$'", "$$", and "$<name>" when the pattern names a group). A result longer than
    // kMaxResultLength fails with VbErr::OutOfStringSpace, found before it is built for "$`"
    // and "$'".
    QString Replace(const QString& text, const QString& replacement) const;

    // Lets the calling thread's later matching give up once `*flag` is set (null: never): each
    // match attempt then fails with VbErr::RegexResourceLimit before it starts. Workers whose
    // results may be abandoned set it, so that abandoned work ends soon.
    static void SetThreadAbandonFlag(const std::atomic<bool>* flag);

    // Test seam: while on, every object fails as an engine that cannot be created would.
    static void SimulateEngineFailure(bool on);

    // The most backtracking steps one match attempt may take before it fails with
    // VbErr::RegexResourceLimit. Tests lower it to reach the limit quickly.
    static constexpr uint32_t kDefaultMatchLimit = 100000000;
    static void SetMatchLimit(uint32_t limit);

    // The longest text Replace builds. Tests lower it to reach it without gigabytes.
    static constexpr qsizetype kMaxResultLength = 2147483647;
    static void SetMaxResultLength(qsizetype length);
};
