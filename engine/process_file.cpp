#include "engine/process_file.h"
#include "platform/file_functions.h"
#include "platform/file_name.h"
#include "platform/general_date.h"
#include "platform/safe_write.h"
#include <QDateTime>
#include <cstring>

namespace {

// Saves the new text over the file, or records why it was left unchanged. The new content is on
// disk before the old one takes its ".bak" name, and takes the file's name only then, so a
// failure at any point leaves the old content (or its backup) whole.
void SaveNewText(RunHost& host, const QString& path, const QByteArray& bytes, const FileIdentity& asRead,
                 bool keepBackup, RunRecord& record) {
    const QString backup = keepBackup ? BackupName(path) : QString();
    // A backup made earlier in this run is neither replaced by another file's backup nor rewritten.
    if (record.IsBackupOfThisRun(path) || (keepBackup && record.IsBackupOfThisRun(backup))) {
        record.LeftUnchanged(UnchangedReason::BackupNameUsed, path);
        return;
    }
    const SaveResult r = SaveOverFile(path, bytes, asRead, backup);
    if (r.backupMade) record.BackupMade(backup);
    switch (r.outcome) {
    case SaveResult::Outcome::Saved:
        break;
    case SaveResult::Outcome::BackupFailed:
        if (r.oldBackupStayed) host.Message(RemoveFileFailureText(backup), MsgIcon::Exclamation);
        host.Message(QStringLiteral("Error creating .bak file: ") + backup);
        record.LeftUnchanged(UnchangedReason::BackupFailed, path);
        break;
    case SaveResult::Outcome::Changed:
        record.LeftUnchanged(UnchangedReason::ChangedElsewhere, path);
        break;
    case SaveResult::Outcome::Failed: {
        QString detail = QString::fromLocal8Bit(std::strerror(r.error));
        if (!r.keptCopy.isEmpty()) detail += QStringLiteral("; its old content is kept in ") + r.keptCopy;
        record.LeftUnchanged(UnchangedReason::WriteFailed, path, detail);
        break;
    }
    }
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
    if (!Scan.failure.isEmpty()) host.Message(Scan.failure);
    if (Scan.read == FileScan::Read::NotRegular) run.record.CouldNotSearch(Path);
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

    if (!request.markedOnly && hits == 0 && !request.showAll) return hits;

    ResultRow row;
    row.FileName = GetFileName(Path);
    row.Folder = GetFolderPart(Path);
    row.Matches = hits;
    row.FileSize = Scan.length;
    const struct stat& st = Scan.status;
    row.Modified = FormatGeneralDate(
        QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000));
    row.Tag = host.PreviewCaret();
    row.Marked = request.markedOnly;
    host.AddResultRow(row);

    if (!DoReplace || hits == 0) return hits;
    if (IsReadOnly(Path)) {
        ++run.readOnlySkipped;
        return hits;
    }
    // The file is written back in the encoding it was read in; one that cannot hold the new text
    // is left as it is.
    QByteArray bytes;
    if (!EncodeText(Scan.content, Scan.encoding, bytes)) {
        run.record.LeftUnchanged(UnchangedReason::CannotEncode, Path);
        return hits;
    }
    SaveNewText(host, Path, bytes, FileIdentity::Of(Scan.status), request.keepBackups, run.record);
    return hits;
}
