#pragma once
#include "engine/file_scan.h"
#include "platform/path_logger.h"
#include <functional>
#include <memory>

// The number of worker threads that read, decode and count files ahead of a run's window
// thread: the machine's cores minus one, at most 16. 0 means the window's thread does it all.
int ReadAheadWorkerCount();

// Test seam: n >= 0 fixes the number of workers; a negative n restores the default.
void SetReadAheadWorkersForTest(int n);

// Worker threads that scan the entries of a file list (ScanFile) ahead of the thread that takes
// their results, in list order. They stay at most kFilesPerWorker files per worker, or
// kHeldBytes of results, ahead of the taker. Destroying it cancels the workers at once: a file
// that one is scanning is abandoned, not waited for.
class ReadAhead {
public:
    // Files far enough ahead that one slow file does not leave every other worker waiting.
    static constexpr int kFilesPerWorker = 32;
    static constexpr qsizetype kHeldBytes = qsizetype(64) << 20;

    ReadAhead(const FileList& list, const ScanOptions& options, int workers);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The scan of entry `index`; entries are taken one after the other from 0. While it is not
    // ready, `keepWaiting` is called about every 10 ms; when it returns false, Take gives up and
    // returns false.
    bool Take(int index, FileScan& out, const std::function<bool()>& keepWaiting);

private:
    struct State;
    std::shared_ptr<State> state_;
};
