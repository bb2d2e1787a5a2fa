#pragma once
#include "engine/counted_files.h"
#include "platform/path_logger.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// Why a file with hits was left unchanged by a writing pass. Each reason has one line of its
// own in the completion report; a new reason is a new value here and its text in run_record.cpp.
enum class UnchangedReason {
    BackupFailed,      // its backup could not be made
    BackupNameUsed,    // its backup name was taken by a backup made earlier in the run
    BackupIsSearched,  // its backup name is a file of the run, which the backup would replace
    ChangedElsewhere,  // another program changed or replaced it after it was read
    SameFileReplaced,  // a further name of a file that the run already replaced
    WriteFailed,       // the system refused to write it
    CannotEncode,      // its encoding cannot hold a character of the new text (one outside Windows-1252)
    Count
};

// The words that end the report line of a reason.
QString UnchangedReasonText(UnchangedReason why);

// What a run did not do, kept for its completion report: the files its writing pass left
// unchanged and why, the files it could not search, and the backups it made (which the rest of
// the run never deletes or overwrites).
class RunRecord {
public:
    // How many paths each report line names.
    static constexpr int kPathsNamed = 10;

    // `detail`, when given, follows the path in parentheses (the system's reason).
    void LeftUnchanged(UnchangedReason why, const QString& path, const QString& detail = {});
    int UnchangedCount(UnchangedReason why) const;

    // A candidate file that could not be opened as a regular file.
    void CouldNotSearch(const QString& path) { unsearched_.append(path); }
    const QStringList& Unsearched() const { return unsearched_; }

    void BackupMade(const QString& backupPath) { backups_.insert(backupPath); }
    bool IsBackupOfThisRun(const QString& path) const { return backups_.contains(path); }

    // The searching pass's view of the run's files, for the writing pass.
    CountedFiles& Counted() { return counted_; }
    const CountedFiles& Counted() const { return counted_; }
    // The writing pass dealt with the file counted as `c` under one of its names: saved (no
    // reason) or left unchanged for `why`. Its further names are then left alone.
    void FileDone(const CountedFiles::Counted& c, std::optional<UnchangedReason> why);
    // How the file counted as `c` was dealt with, or null when none of its names was yet.
    const std::optional<UnchangedReason>* DoneAs(const CountedFiles::Counted& c) const;

    // One line per reason that left a file unchanged, each on a new line (CR LF first) and
    // followed by the first paths of that reason; empty when every file was written.
    QString UnchangedLines() const;

private:
    struct Reason {
        int count = 0;
        QStringList named;  // the first kPathsNamed, with their details
    };
    std::array<Reason, size_t(UnchangedReason::Count)> unchanged_;
    QStringList unsearched_;
    QSet<QString> backups_;
    CountedFiles counted_;
    QHash<QPair<quint64, quint64>, std::optional<UnchangedReason>> done_;
};

// The report line of the folders and files a run could not search (CR LF first), followed by the
// first of them; empty when there are none.
QString UnsearchedLines(const QStringList& paths);

// One report line (CR LF first) for each temporary file that an interrupted rewrite left beside a
// file of the run, naming both; nothing is done to them.
QString LeftoverLines(const QList<FileList::Leftover>& leftovers);
