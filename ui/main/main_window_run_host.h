#pragma once
#include "engine/run_host.h"
#include <QElapsedTimer>
#include <QFont>
#include <QList>

class QTreeWidgetItem;

class RepForm;

// The run's view of the main window: reads its inputs, switches its busy and idle states, and
// fills its status bar, progress strip, result list and preview.
class MainWindowRunHost : public RunHost {
public:
    explicit MainWindowRunHost(RepForm& form);

    void SetStatusText(const QString& text) override;
    void Yield() override;

    bool QueueMode() const override;
    QString StartDirText() const override;
    QString FilterText() const override;
    QString FindBoxText() const override;
    QString RepBoxText() const override;
    bool RegexModeChecked() const override;
    bool WholeWordsChecked() const override;
    bool CaseSensitiveChecked() const override;

    void EnterBusyState(bool markedOnly) override;
    void BeginIdleState() override;
    void FinishIdleState() override;

    void DrawRunProgress(int32_t percent, uint32_t foreColor) override;

    QList<MarkedFile> MarkedRows() const override;
    void ClearResults() override;
    int ResultCount() const override;
    void AddResultRow(const ResultRow& row) override;

    void RenderCombinedBlock(const QString& content, const QString& path, const QString& pattern,
                             bool ignoreCase) override;
    int32_t PreviewCaret() const override;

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
    QFont boldFont_;
};
