/*
 * Reads and writes two line-based text files in the program folder, a library of find/replace
 * entries and a list of batch jobs. Reading goes from size-bounded bytes through SplitFileLines to
 * the parsing of single lines; writing joins fields with TABs, ends lines with CR LF and hands the
 * whole file to SaveProgramFile. No state is kept between calls, so a change starts either from a
 * fresh read or from the list the caller passes in. The two read functions report a file that does
 * not exist as nothing, while other failures leave as VbError.
 */
#include "ui/tools/library_files.h"
#include "app/program_folder.h"
#include "platform/file_functions.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include "platform/vb_error.h"
#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

const QChar kTab = QLatin1Char('\t');
const QChar kCr = QLatin1Char('\r');

// Both permission codes become PermissionDenied and any other code PathFileAccess. The system's
// own text for the code goes first and the path follows in parentheses.
[[noreturn]] void FailWith(int err, const QString& path) {
    const int number = err == EACCES || err == EPERM ? VbErr::PermissionDenied : VbErr::PathFileAccess;
    throw VbError(number, QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(err)), path));
}

// The whole file, up to the bound; a FIFO or device put in its place is refused rather than read.
QByteArray ReadBytes(const QString& path) {
    FileBytes file = ReadRegularFile(path, kMaxProgramListFileSize);
    if (file.fault == FileBytes::Fault::NotRegular)
        throw VbError(VbErr::PathFileAccess, QStringLiteral("Not a regular file (%1)").arg(path));
    if (file.fault == FileBytes::Fault::TooLarge) throw ListFileTooLarge(path);
    // The two faults above have texts of their own; what is left is explained by its errno value.
    if (file.fault != FileBytes::Fault::None) FailWith(file.error, path);
    // A member is not moved on its own when returned, so the buffer is moved out explicitly.
    return std::move(file.bytes);
}

// The file's lines by the reading rule.
QStringList ReadLines(const QString& path) {
    return SplitFileLines(ReadBytes(path));
}

// Writes the whole file by the rewrite rules of the program's files; a file the user may not
// write is refused.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    const SaveResult result = SaveProgramFile(path, bytes);
    if (result.outcome == SaveResult::Outcome::Saved) return;
    // Only a plain failure that left no kept copy is told by errno alone. The other outcomes need
    // the fuller text, which is built from the whole result.
    if (result.outcome == SaveResult::Outcome::Failed && result.keptCopy.isEmpty()) FailWith(result.error, path);
    throw VbError(VbErr::PathFileAccess, ProgramFileFailure(path, result));
}

void WriteText(const QString& path, const QString& text) {
    WriteBytes(path, EncodeProgramText(text));
}

// True for an empty line as well. A TAB is not a blank here, so a line holding just a TAB still
// counts as a job.
bool IsBlanksOnly(const QString& line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

}  // namespace

QString LibraryFilePath() {
    return ProgramFolder() + QStringLiteral("/RegEx.txt");
}

QString BatchJobsFilePath() {
    return ProgramFolder() + QStringLiteral("/BatchJobs.txt");
}

QStringList SplitFileLines(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') continue;
        lines.append(DecodeUtf8OrAnsi(bytes.sliced(start, i - start)));
        // CR LF is one break: without this step the LF would end a second, empty line. For
        // "a\r\nb" the CR at 1 ends "a", i moves to 2 and start becomes 3, where "b" begins.
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
        start = i + 1;
    }
    // A text that ends in a line break has start equal to n here, so "a\n" gives one line and not
    // an extra empty one.
    if (start < n) lines.append(DecodeUtf8OrAnsi(bytes.sliced(start)));
    return lines;
}

QString TooLargeNotice(const QString& path) {
    return QStringLiteral("%1 is larger than %2 MiB, more than the program ever writes there; it was not read.")
        .arg(path)
        .arg(kMaxProgramListFileSize / (1024 * 1024));
}

QString JoinFileLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
    return text;
}

bool HoldsFieldBreak(const QString& text) {
    return text.contains(kTab) || text.contains(kCr) || text.contains(QLatin1Char('\n'));
}

std::optional<LibraryEntry> ParseLibraryLine(const QString& line) {
    if (!line.contains(kTab)) return std::nullopt;
    const QStringList fields = line.split(kTab);
    // The TAB check above guarantees two fields, so both indexes are valid. "n\tp" gets an empty
    // replacement, and so does a line of four fields.
    return LibraryEntry{fields[0], fields[1], fields.size() == 3 ? fields[2] : QString()};
}

QString LibraryLine(const LibraryEntry& entry) {
    return entry.Name + kTab + entry.Pattern + kTab + entry.Replacement;
}

QString LibraryLoadFailure(const std::exception& e) {
    QString text = QStringLiteral("Error loading regular expression library.");
    if (dynamic_cast<const ListFileTooLarge*>(&e)) text += QStringLiteral("\n\n") + ErrorDescription(e);
    return text;
}

QString UnlistedEntriesNotice() {
    // One arg call is enough, since it fills every %1 in the text.
    return QStringLiteral(
               "The library holds more than %1 entries. Only the first %1 are listed; the others stay in "
               "RegEx.txt.")
        .arg(kMaxLibraryEntries);
}

QString UnlistedJobsNotice() {
    return QStringLiteral(
               "The batch jobs list holds more than %1 jobs. Only the first %1 are listed; the others stay in "
               "BatchJobs.txt.")
        .arg(kMaxLibraryEntries);
}

std::optional<LoadedLibrary> ReadLibraryFile(const QString& path) {
    if (!FileExists(path)) return std::nullopt;
    LoadedLibrary library;
    for (const QString& line : ReadLines(path)) {
        std::optional<LibraryEntry> entry = ParseLibraryLine(line);
        // A line without a TAB is in neither list, so a rewrite from this result drops it, whereas
        // AppendLibraryEntry keeps it. Entry 32768 is the first to go to Unlisted.
        if (!entry) continue;
        (library.Entries.size() < kMaxLibraryEntries ? library.Entries : library.Unlisted).append(*entry);
    }
    return library;
}

void AppendLibraryEntry(const QString& path, const LibraryEntry& entry) {
    // The lines already there keep their bytes, whatever their encoding.
    QByteArray bytes = FileExists(path) ? ReadBytes(path) : QByteArray();
    if (!bytes.isEmpty() && !bytes.endsWith('\r') && !bytes.endsWith('\n')) bytes += "\r\n";
    // Adding is a whole-file write too: the old bytes go first as read, and only the new line is
    // encoded.
    WriteBytes(path, bytes + EncodeProgramText(JoinFileLines({LibraryLine(entry)})));
}

void RewriteLibraryFile(const QString& path, const QList<LibraryEntry>& entries) {
    QStringList lines;
    for (const LibraryEntry& e : entries) lines.append(LibraryLine(e));
    WriteText(path, JoinFileLines(lines));
}

QString BatchJobName(const QString& line) {
    const qsizetype tab = line.indexOf(kTab);
    return tab < 0 ? line : line.left(tab);
}

QStringList BatchJobEntries(const QString& line) {
    const qsizetype tab = line.indexOf(kTab);
    if (tab < 0) return {};
    // The rest is split with empty parts kept: "J\tA\tB" gives A and B, while "J\t" gives one
    // empty entry name.
    return line.mid(tab + 1).split(kTab);
}

QString BatchJobLine(const QString& name, const QStringList& entries) {
    QString line = name;
    for (const QString& e : entries) line += kTab + e;
    return line;
}

std::optional<QStringList> ReadBatchJobLines(const QString& path) {
    if (!FileExists(path)) return std::nullopt;
    QStringList jobs;
    for (const QString& line : ReadLines(path))
        if (!IsBlanksOnly(line)) jobs.append(line);
    return jobs;
}

bool WriteBatchJobFile(const QString& path, const QString& name, const QStringList& entries, bool deleteJob,
                       const std::function<bool()>& confirmUpdate, std::optional<int>* appendedAt) {
    const QString newLine = BatchJobLine(name, entries);
    const QString key = name.toLower();
    bool append = !deleteJob;
    QStringList kept;
    if (FileExists(path)) {
        for (QString line : ReadLines(path)) {
            if (line.isEmpty()) continue;
            if (BatchJobName(line).toLower() == key) {
                append = false;
                if (deleteJob) continue;
                // Nothing has been written yet, so a no at the second of two matching lines also
                // discards the yes given for the first.
                if (!confirmUpdate()) return false;
                line = newLine;
            }
            kept.append(line);
        }
    }
    // Lines of blanks stay in the file but ReadBatchJobLines leaves them out, so they must not
    // count towards the position. With "A", a blank line and "B" kept, a new job gets position 2,
    // counted from zero.
    int jobsBefore = 0;
    for (const QString& line : kept)
        if (!IsBlanksOnly(line)) ++jobsBefore;
    if (append) kept.append(newLine);
    // Runs even when a delete matched no line.
    WriteText(path, JoinFileLines(kept));
    // Set only after the write, which throws on failure, so a caller never gets a position for a
    // job that was not stored.
    if (appendedAt) *appendedAt = append ? std::optional<int>(jobsBefore) : std::nullopt;
    return true;
}
