#include "engine/process_file.h"
#include "platform/file_functions.h"
#include "platform/file_name.h"
#include "platform/general_date.h"
#include "platform/safe_write.h"
#include <QDateTime>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

// Saves the new text over the file, or records why it was left unchanged. The new content is on
// disk before the old one takes its ".bak" name, and takes the file's name only then, so a
// failure at any point leaves the old content (or its backup) whole. Gives the reason it was left
// unchanged, none when saved.
std::optional<UnchangedReason> SaveNewText(RunHost& host, const QString& path, const QByteArray& bytes,
                                           const FileIdentity& asRead, bool keepBackup, RunRecord& record) {
    const QString backup = keepBackup ? BackupName(path) : QString();
    auto unchanged = [&](UnchangedReason why, const QString& detail = {}) {
        record.LeftUnchanged(why, path, detail);
        return std::optional<UnchangedReason>(why);
    };
    // A backup made earlier in this run is neither replaced by another file's backup nor rewritten.
    if (record.IsBackupOfThisRun(path) || (keepBackup && record.IsBackupOfThisRun(backup)))
        return unchanged(UnchangedReason::BackupNameUsed);
    // Nor is a file of this run, whichever comes first in the listing.
    if (keepBackup && record.Counted().IsListed(backup)) return unchanged(UnchangedReason::BackupIsSearched);
    const SaveResult r = SaveOverFile(path, bytes, asRead, backup);
    if (r.backupMade) record.BackupMade(backup);
    switch (r.outcome) {
    case SaveResult::Outcome::Saved:
        break;
    case SaveResult::Outcome::BackupFailed:
        if (r.oldBackupStayed) host.Message(RemoveFileFailureText(backup), MsgIcon::Exclamation);
        host.Message(QStringLiteral("Error creating .bak file: ") + backup);
        return unchanged(UnchangedReason::BackupFailed);
    case SaveResult::Outcome::Changed:
        return unchanged(UnchangedReason::ChangedElsewhere);
    case SaveResult::Outcome::Failed: {
        QString detail = QString::fromLocal8Bit(std::strerror(r.error));
        if (!r.keptCopy.isEmpty()) detail += QStringLiteral("; its old content is kept in ") + r.keptCopy;
        return unchanged(UnchangedReason::WriteFailed, detail);
    }
    }
    return std::nullopt;
}

void AddRow(FileRun& run, const QString& path, int32_t hits, qsizetype length, const struct timespec& modified) {
    ResultRow row;
    row.FileName = GetFileName(path);
    row.Folder = GetFolderPart(path);
    row.Matches = hits;
    row.FileSize = length;
    row.Modified =
        FormatGeneralDate(QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000));
    row.Tag = run.host.PreviewCaret();
    row.Marked = run.request.markedOnly;
    run.host.AddResultRow(row);
}

// What the searching pass counted in the file it read as `read` under the name `path`. The name
// is looked at once more: a name that no longer leads to the file read is not the file counted.
CountedFiles::Counted CountedOf(const QString& path, const struct stat& read, int32_t hits, qsizetype length) {
    CountedFiles::Counted c;
    c.device = read.st_dev;
    c.inode = read.st_ino;
    c.hits = hits;
    c.length = length;
    c.modified = read.st_mtim;
    const QByteArray native = EncodeFileName(path);
    struct stat st;
    c.consistent = ::lstat(native.constData(), &st) == 0;
    c.viaLink = c.consistent && S_ISLNK(st.st_mode);
    if (c.viaLink) c.consistent = ::stat(native.constData(), &st) == 0;
    c.consistent = c.consistent && st.st_dev == read.st_dev && st.st_ino == read.st_ino;
    return c;
}

// The writing pass read, under the name `path`, the file the searching pass counted as `c`.
bool IsFileCounted(const CountedFiles::Counted& c, const QString& path, const struct stat& read) {
    struct stat st;
    const bool viaLink = ::lstat(EncodeFileName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    return c.consistent && viaLink == c.viaLink && read.st_dev == c.device && read.st_ino == c.inode;
}

}  // namespace

QString BackupName(const QString& Path) {
    const qsizetype L = Path.size();
    QString b = (L >= 4 && Path.at(L - 4) == QLatin1Char('.')) ? Path.left(L - 4) + QStringLiteral(".bak")
                                                               : Path + QStringLiteral(".bak");
    if (b.compare(Path, Qt::CaseInsensitive) == 0) b += QStringLiteral(".bak");
    return b;
}

int32_t ProcessFile(FileRun& run, const QString& Path, FileScan& Scan, bool DoReplace) {
    RunHost& host = run.host;
    const RunRequest& request = run.request;
    RunRecord& record = run.record;
    const CountedFiles::Counted* counted = DoReplace ? record.Counted().Find(Path) : nullptr;
    if (counted) {
        // A further name of a file already dealt with, and a name that now leads to another file
        // than the one counted, keep the searching pass's row and are left alone.
        std::optional<UnchangedReason> leave;
        if (const std::optional<UnchangedReason>* done = record.DoneAs(*counted))
            leave = done->value_or(UnchangedReason::SameFileReplaced);
        else if (Scan.read == FileScan::Read::Read && !IsFileCounted(*counted, Path, Scan.status))
            leave = UnchangedReason::ChangedElsewhere;
        if (leave) {
            AddRow(run, Path, counted->hits, counted->length, counted->modified);
            record.LeftUnchanged(*leave, Path);
            return counted->hits;
        }
    }
    if (!DoReplace && request.replaceMode) record.Counted().Listed(Path);
    if (!Scan.failure.isEmpty()) host.Message(Scan.failure);
    if (Scan.read == FileScan::Read::NotRegular) record.CouldNotSearch(Path);
    if (Scan.read != FileScan::Read::Read || Scan.empty) return 0;

    int32_t hits = 0;
    // The patterns were counted in order, each with its extracted texts and preview block passed
    // on before the next; an engine failure ends the file where it came.
    for (const PatternScan& p : Scan.patterns) {
        hits += p.count;
        if (request.extractMode && p.count > 0) host.AppendExtracted(p.extracted);
        if (!DoReplace && request.previewAll && hits > 0) {
            if (p.blockError) std::rethrow_exception(p.blockError);
            host.RenderCombinedBlock(p.count, p.block);
        }
    }
    if (Scan.error) std::rethrow_exception(Scan.error);
    if (!DoReplace && request.replaceMode && hits > 0)
        record.Counted().Count(Path, CountedOf(Path, Scan.status, hits, Scan.length));

    if (!request.markedOnly && hits == 0 && !request.showAll) return hits;
    AddRow(run, Path, hits, Scan.length, Scan.status.st_mtim);

    if (!DoReplace || hits == 0) return hits;
    if (IsReadOnly(Path)) {
        ++run.readOnlySkipped;
        return hits;
    }
    // The file is written back in the encoding it was read in; one that cannot hold the new text
    // is left as it is.
    QByteArray bytes;
    if (!EncodeText(Scan.content, Scan.encoding, bytes)) {
        record.LeftUnchanged(UnchangedReason::CannotEncode, Path);
        return hits;
    }
    const std::optional<UnchangedReason> why =
        SaveNewText(host, Path, bytes, FileIdentity::Of(Scan.status), request.keepBackups, record);
    if (counted) record.FileDone(*counted, why);
    return hits;
}
