#pragma once
#include "engine/result_row.h"
#include "platform/ui_sink.h"
#include <QList>
#include <QString>

// What a run needs of the main window. The window implements it; tests and benchmarks drive the
// same run code through it.
class RunHost : public UiSink {
public:
    enum class History { Find, Rep, StartDir, Filter };
    struct MarkedFile {
        QString Name;
        QString Folder;
    };

    // Inputs, read when the run needs them.
    virtual bool QueueMode() const = 0;
    virtual QString StartDirText() const = 0;
    virtual QString FilterText() const = 0;
    virtual QString FindBoxText() const = 0;
    virtual QString RepBoxText() const = 0;
    virtual bool RegexModeChecked() const = 0;
    virtual bool WholeWordsChecked() const = 0;
    virtual bool CaseSensitiveChecked() const = 0;

    // Window states around the run.
    virtual void EnterBusyState(bool markedOnly) = 0;
    // First part of the idle state: the normal pointer and the progress strip wiped.
    virtual void BeginIdleState() = 0;
    // The rest of the idle state: buttons, menus, Stop hidden, find mode.
    virtual void FinishIdleState() = 0;

    // Progress strip, painted once per file.
    virtual void DrawRunProgress(int32_t percent, uint32_t foreColor) = 0;

    // Result list.
    virtual QList<MarkedFile> MarkedRows() const = 0;
    virtual void ClearResults() = 0;  // empties the list and turns its sorting off
    virtual int ResultCount() const = 0;
    virtual void AddResultRow(const ResultRow& row) = 0;

    // Combined preview: appends a file's block for one pattern, matched as the run matches it.
    virtual void RenderCombinedBlock(const QString& content, const QString& path, const QString& pattern,
                                     bool ignoreCase) = 0;
    virtual int32_t PreviewCaret() const = 0;

    // End of the run.
    virtual void ShowExtractWindow() = 0;
    virtual void EnableMarkedChk() = 0;
    virtual void AddHistory(History which, const QString& value) = 0;

    // After each file: a turn of the message loop, then a repaint (both may be coalesced).
    virtual void AfterFile() = 0;
    // A pass has gone through the file list: everything it added is to be shown now.
    virtual void PassDone() = 0;
};
