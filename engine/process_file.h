#pragma once
#include "engine/file_scan.h"
#include "engine/run_host.h"
#include "engine/run_record.h"
#include "engine/run_request.h"
#include <QString>
#include <QStringList>
#include <cstdint>

// What per-file processing keeps of its run, on the run's own thread.
struct FileRun {
    RunHost& host;
    const RunRequest& request;
    RunRecord& record;
    int32_t readOnlySkipped = 0;  // read-only files of this pass with hits, left unsaved
};

// One pass's work on one candidate file once it has been scanned (ScanFile): its read failure
// shown, the extracted texts and the combined preview's blocks passed on, the file's row added,
// and in a writing pass the new text saved in the encoding the file was read in. Returns the
// file's hit count. The searching pass of a replace keeps in the run's record what it counted
// (RunRecord::Counted). The writing pass writes a name only while it leads to the file counted
// under it, each file once whatever its names, and never makes a backup over a file of the run;
// a name it leaves alone keeps the searching pass's row and count. A file that is not a regular
// file when opened, and a file with hits that the writing pass leaves unchanged, go to the run's
// record. The scan's engine failure, after what came before it, passes to the run.
int32_t ProcessFile(FileRun& run, const QString& Path, FileScan& Scan, bool DoReplace);

// The ".bak" name of a file: its three-letter extension replaced, else ".bak" appended.
QString BackupName(const QString& Path);
