#pragma once
#include "engine/preview_layout.h"
#include "engine/result_row.h"
#include "platform/ui_sink.h"
#include <QString>

// What a run needs of its window: states, progress, rows, preview blocks, extracted text,
// histories, and (through UiSink) status, messages and Stop. The main window implements it
// with its widgets and MsgBox; tests and benchmarks drive the same run without widgets. Every
// call comes from the thread that runs RunFindReplace.
class RunHost : public UiSink {
public:
    enum class History { Find, Rep, StartDir, Filter };

    // Window states around the run.
    virtual void EnterBusyState(bool markedOnly) = 0;
    // First part of the idle state: the normal pointer and the progress strip wiped.
    virtual void BeginIdleState() = 0;
    // The rest of the idle state: buttons, menus, Stop hidden, find mode.
    virtual void FinishIdleState() = 0;

    // Progress strip, painted once per file.
    virtual void DrawRunProgress(int32_t percent, uint32_t foreColor) = 0;

    // Result list.
    virtual void ClearResults() = 0;  // empties the list and turns its sorting off
    virtual int ResultCount() const = 0;
    virtual void AddResultRow(const ResultRow& row) = 0;

    // Combined preview: appends a file's block for one pattern, laid out ahead; the file holds
    // `count` hits of it.
    virtual void RenderCombinedBlock(int64_t count, const PreviewBlock& block) = 0;
    virtual int32_t PreviewCaret() const = 0;

    // Extract: one file's matched texts for one pattern, for the end of the extracted text.
    virtual void AppendExtracted(const QString& block) = 0;

    // End of the run.
    virtual void ShowExtractWindow() = 0;
    virtual void EnableMarkedChk() = 0;
    virtual void AddHistory(History which, const QString& value) = 0;

    // After each file: a turn of the message loop, then a repaint (both may be coalesced).
    virtual void AfterFile() = 0;
    // A pass has gone through the file list: everything it added is to be shown now.
    virtual void PassDone() = 0;
};
