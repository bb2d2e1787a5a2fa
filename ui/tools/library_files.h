#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The two text files of the tool windows, without any widget:
//   "RegEx.txt": one library entry a line, name TAB pattern TAB replacement;
//   "BatchJobs.txt": one batch job a line, name then TAB and an entry name for each entry.
// Both are read and written whole. A line ends at CR LF or at a lone CR; a lone LF is an
// ordinary character; a last line without a line end counts like any other. Lines are written
// with CR LF, as UTF-8 without a byte-order mark, and every rewrite replaces the file in one step
// (a temporary file renamed over it, the permission bits kept), so a failed write leaves the
// file as it was. Failures throw VbError.

// A named find/replace pair of the expression library.
struct LibraryEntry {
    QString Name;
    QString Pattern;
    QString Replacement;
    bool operator==(const LibraryEntry&) const = default;
};

// List positions are 16-bit, so a load keeps at most this many entries.
constexpr int kMaxLibraryEntries = 32767;

QString LibraryFilePath();
QString BatchJobsFilePath();

// The file's text cut into lines by the rule above.
QStringList SplitFileLines(const QString& text);
// The lines joined, each ending in CR LF.
QString JoinFileLines(const QStringList& lines);

// True when the text holds a TAB, CR or LF, which would split a line of either file.
bool HoldsFieldBreak(const QString& text);

// One "RegEx.txt" line as an entry, or nothing for a line without a TAB. The replacement comes
// only from a line of exactly three fields.
std::optional<LibraryEntry> ParseLibraryLine(const QString& line);
QString LibraryLine(const LibraryEntry& entry);

// A loaded library: the entries in file order up to the bound, and those beyond it, which no list
// shows but which every rewrite keeps.
struct LoadedLibrary {
    QList<LibraryEntry> Entries;
    QList<LibraryEntry> Unlisted;
};

// The notice that a load shows once when it left entries out of its list.
QString UnlistedEntriesNotice();
// The same for batch jobs left out of the job list.
QString UnlistedJobsNotice();

// Reads "RegEx.txt" by the reading rules; nothing when no such file exists (a folder included).
std::optional<LoadedLibrary> ReadLibraryFile(const QString& path);
// Adds one line at the end, creating the file. A last line without a line end gets one first,
// so that it keeps its entry.
void AppendLibraryEntry(const QString& path, const LibraryEntry& entry);
// Replaces the file with one line per entry, in order.
void RewriteLibraryFile(const QString& path, const QList<LibraryEntry>& entries);

// A "BatchJobs.txt" line's job name: the text before its first TAB, or the whole line.
QString BatchJobName(const QString& line);
// The entry names after the first TAB; nothing for a line without a TAB.
QStringList BatchJobEntries(const QString& line);
// The line for a job.
QString BatchJobLine(const QString& name, const QStringList& entries);
// The lines of "BatchJobs.txt" that are jobs (not empty, not blanks only), as read; nothing when
// no such file exists.
std::optional<QStringList> ReadBatchJobLines(const QString& path);

// Stores the job `name` with `entries`, or removes it. Every line whose name equals `name`
// without regard to case is replaced by the job (each after `confirmUpdate` said yes; a no leaves
// the file untouched and gives false) or, with `deleteJob`, dropped. Lines of blanks stay, empty
// lines go. A name found nowhere is appended unless deleting; `appendedAt` then receives the
// position the job will have in the job list. True when the file was rewritten.
bool WriteBatchJobFile(const QString& path, const QString& name, const QStringList& entries, bool deleteJob,
                       const std::function<bool()>& confirmUpdate, std::optional<int>* appendedAt = nullptr);
