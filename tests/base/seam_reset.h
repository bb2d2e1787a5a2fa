#pragma once
#include "engine/file_scan.h"
#include "engine/read_ahead.h"
#include "platform/path_logger.h"
#include "platform/reg_api.h"
#include "platform/reg_exp.h"
#include "platform/safe_write.h"
#include <QDir>
#include <QString>
#include <gtest/gtest.h>

// Puts the seams of the base back as a new process has them: no faults or hooks, the file
// system's listing order, the machine's worker count, the engine's own limits.
inline void ResetBaseSeams() {
    SetReadAheadWorkersForTest(-1);
    SetReadFaultForTest({});
    SetFolderOpenFaultForTest({});
    SetReverseListingForTest(false);
    SetWriteFaultForTest({});
    SetBeforeReplaceHookForTest({});
    RegExp::SimulateEngineFailure(false);
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    RegExp::SetMaxResultLength(RegExp::kMaxResultLength);
}

// Empties a folder of the test process's sandbox, keeping the folder itself.
inline void EmptyFolder(const QString& path) {
    QDir dir(path);
    dir.removeRecursively();
    QDir().mkpath(path);
}

// After every test, the process is as the next test expects a new one to be: the seams reset, and
// the home and configuration folders empty (with them the registry's hive files), so that a test
// program can run all its tests in one process as well as one process per test.
class SeamReset : public ::testing::EmptyTestEventListener {
public:
    explicit SeamReset(QStringList folders) : folders_(std::move(folders)) {}
    void OnTestEnd(const ::testing::TestInfo&) override {
        ResetBaseSeams();
        RegResetForTest();
        for (const QString& folder : folders_) EmptyFolder(folder);
    }

private:
    QStringList folders_;
};
