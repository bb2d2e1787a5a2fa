#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <vector>

class UiSink;

// The candidate files of one run. Full path of file k: Dirs[DirIdx[k]] + Names[k] (every folder
// ends in "/", Dirs[0] is the start folder). A list without files holds one empty name and
// DirIdx {0}. A listed name is never empty and never ".", so a caller may overwrite a name with
// "." to mark an entry it has dealt with.
struct FileList {
    QStringList Names;
    QList<int32_t> DirIdx;
    QStringList Dirs;
    QStringList Unsearched;  // folders and files that could not be searched, in the order met
    int32_t Count = 0;       // the number of files listed
    // A temporary file of the program found beside a listed file: what an interrupted rewrite of
    // that file left behind (full paths).
    struct Leftover {
        QString file;
        QString copy;
        bool oldContent = false;  // the file's old content, else a new content on its way
    };
    QList<Leftover> Leftovers;
};

// One wildcard pattern, compiled once and tested against many names. The whole name must match
// the whole pattern, without regard to case: "*" any run of characters, "?" one character, "#"
// one digit 0-9, "[list]" one character in the list, "[!list]" one character not in it; a list
// holds single characters and ranges such as "a-f" ("-" first or last stands for itself), and
// "*", "?", "#" stand for themselves inside it. An empty pattern matches nothing. A pattern
// with a "[" that has no closing "]" is invalid: testing any name against it throws VbError.
class WildcardPattern {
public:
    explicit WildcardPattern(const QString& pattern);

    bool IsValid() const { return valid_; }
    // Throws VbError when the pattern is invalid.
    bool Matches(QStringView name) const;
    // Throws the invalid pattern's VbError; does nothing for a valid one.
    void ThrowIfInvalid() const;

private:
    enum class Kind : uint8_t { Star, One, Digit, Literal, Set };
    struct Token {
        Kind kind;
        bool negated = false;
        char32_t ch = 0;     // Literal: the case-folded character
        uint32_t first = 0;  // Set: its ranges are ranges_[first, first + count)
        uint32_t count = 0;
    };
    struct Range {
        char32_t lo, hi;
    };
    bool TokenMatches(const Token& t, char32_t c) const;

    QString text_;
    std::vector<Token> tokens_;
    std::vector<Range> ranges_;
    bool valid_ = true;
};

// Tests one name against one pattern (see WildcardPattern); throws VbError for an invalid one.
bool MatchesPattern(const QString& name, const QString& pattern);

// Collects every file in StartFolder (and, with Recurse, in every folder below it, breadth-first
// in the file system's own order) whose name matches at least one of the ";"-separated patterns
// of Filter (each trimmed of leading and trailing spaces). Folders and the program's own
// temporary files (IsOwnTemporaryName) are never listed (one beside a listed file goes to list.Leftovers); symbolic links to folders are not followed, FIFOs, sockets and
// devices are skipped. Names are the file system's bytes through DecodeFileName (platform/file_name.h), so a name that
// is not valid UTF-8 is listed too. A folder that cannot be opened or read to its end, and a folder or file whose path
// is longer than the system accepts (PATH_MAX), goes to list.Unsearched: full path, a folder ending in "/". Names each
// folder through ui.SetStatusText, calls ui.Yield once per 100 entries and ends the scan when ui.StopRequested(). An
// empty Filter shows "Please select a file filter." and leaves `list` as it was. Sets list.Count. An invalid pattern
// throws VbError at the first file met.
void BuildFileList(const QString& StartFolder, FileList& list, bool Recurse, const QString& Filter, UiSink& ui);

// Test seam: when set, a folder whose path the hook answers with a non-zero error number fails to
// open with that error.
void SetFolderOpenFaultForTest(std::function<int(const QString& folder)> fault);

// Test seam: when on, the files of each folder are listed in the reverse of the file system's order.
void SetReverseListingForTest(bool reverse);

// `s` up to, not including, its first NUL character; `s` itself when it holds none.
QString TrimAtNull(const QString& s);
