#pragma once
#include "tests/base/seam_reset.h"

// After every test of the GUI program: besides the base's seams and the sandbox's folders, every
// window and message box is gone, the process-wide values, hooks and seams are as at start, and
// no event of the test is left to reach the next one. Runs as a listener of the test program
// (tests/test_main.cpp), so every test gets it, also one added later.
class TestIsolation : public SeamReset {
public:
    TestIsolation(QStringList folders, QString programFolder);
    void OnTestEnd(const ::testing::TestInfo& info) override;

    // The process's state at start: the program's folder, and the seams that the test program
    // itself sets.
    static void SetUpProcess(const QString& programFolder);

private:
    QString programFolder_;
};
