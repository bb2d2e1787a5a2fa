#pragma once
#include "engine/run_host.h"
#include "engine/run_request.h"
#include <QElapsedTimer>
#include "ui/main/result_item.h"
#include <QList>

class QTreeWidgetItem;

class RepForm;

// The run's view of the main window: reads its inputs, switches its busy and idle states, and
// fills its status bar, progress strip, result list and preview.
class MainWindowRunHost : public RunHost {
public:
    explicit MainWindowRunHost(RepForm& form);

    // Runs with the window's inputs and settings, then writes what the run leaves to the
    // program's shared values.
    void Run(bool replaceMode, bool markedOnly, bool extractMode);
    // The run's inputs as the window holds them now.
    RunRequest MakeRequest(bool replaceMode, bool markedOnly, bool extractMode) const;

    void SetStatusText(const QString& text) override;
    void Yield() override;
    MsgResult ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override;
    bool StopRequested() const override;

    void EnterBusyState(bool markedOnly) override;
    void BeginIdleState() override;
    void FinishIdleState() override;

    void DrawRunProgress(int32_t percent, uint32_t foreColor) override;

    void ClearResults() override;
    int ResultCount() const override;
    void AddResultRow(const ResultRow& row) override;

    void RenderCombinedBlock(int64_t count, const PreviewBlock& block) override;
    int32_t PreviewCaret() const override;
    void AppendExtracted(const QString& block) override;

    void ShowExtractWindow() override;
    void EnableMarkedChk() override;
    void AddHistory(History which, const QString& value) override;

    void AfterFile() override;
    void PassDone() override;

private:
    // Rows reach the list in batches: inserting them one by one makes the list lay out all its
    // rows again at every repaint.
    void FlushRows();
    // The run buttons, the File and View menus, "About...", the preview and the list.
    void SetRunControlsEnabled(bool enabled);

    RepForm& form_;
    QList<QTreeWidgetItem*> pendingRows_;
    QElapsedTimer lastFlush_;
    ResultItem::Look rowLook_;  // shared by every row of the list
};
