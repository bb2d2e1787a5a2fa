#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One match of RegExp::Execute.
struct RegMatch {
    int FirstIndex = 0;      // 0-based offset of the match in the text, in UTF-16 units
    int Length = 0;          // length of the match
    QString Value;           // the matched text
    QStringList SubMatches;  // groups 1..n; an unset group is the empty text
};

// A regular-expression object with ECMAScript syntax over PCRE2 (16-bit, JIT). Creating one is
// cheap: compiled patterns are cached by pattern and flags. Every failure (a pattern that does
// not compile, a match that hits an engine limit) throws VbError with a description.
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

    // The text with the matches replaced; "$" sequences follow ECMAScript.
    QString Replace(const QString& text, const QString& replacement) const;

    // Test seam: while on, every object fails as an engine that cannot be created would.
    static void SimulateEngineFailure(bool on);
};
