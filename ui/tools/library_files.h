#pragma once
#include "platform/vb_error.h"
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The two text files of the tool windows, without any widget:
//   "RegEx.txt": one library entry a line, name TAB pattern TAB replacement;
//   "BatchJobs.txt": one batch job a line, name then TAB and an entry name for each entry.
// Both are read and written whole, and read only up to kMaxProgramListFileSize bytes. A line ends
// at CR LF, at a lone CR or at a lone LF (the program writes none in a field, so its own files
// read alike); a last line without a line end counts like any other. Each line is decoded on its
// own: UTF-8 when its bytes are valid UTF-8, else Windows-1252, so a hand-edited file may mix
// both and a rewrite gives every valid UTF-8 line back byte for byte. Lines are written with
// CR LF, as UTF-8 without a byte-order mark, by SaveProgramFile: a failed write leaves the file
// as it was, a hard-linked file is rewritten in place, and a file the user may not write is
// refused. Failures throw VbError.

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

// A file larger than this is no list the program wrote; reading it would take minutes.
constexpr qsizetype kMaxProgramListFileSize = 32 * 1024 * 1024;

// The file's bytes cut into lines and decoded by the rules above (a leading byte-order mark is
// dropped).
QStringList SplitFileLines(QByteArrayView bytes);
// The reason given when a file is over the bound.
QString TooLargeNotice(const QString& path);
// What a read of either file throws for a file over the bound.
struct ListFileTooLarge : VbError {
    explicit ListFileTooLarge(const QString& path) : VbError(VbErr::PathFileAccess, TooLargeNotice(path)) {}
};
// The message of a failed library load: the fixed text, and for a file over the bound its reason.
QString LibraryLoadFailure(const std::exception& e);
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
