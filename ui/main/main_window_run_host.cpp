/*
 * Connects the search engine to the main window. Run() turns the window's inputs into a request
 * and hands it to RunFindReplace together with this object, which the engine calls back to show
 * progress, rows, previews and messages. New rows wait in pendingRows_ until a flush moves them to
 * the list, so code that counts or clears results must deal with both places. EnterBusyState locks
 * the controls; BeginIdleState and FinishIdleState undo that in two steps.
 */
#include "ui/main/main_window_run_host.h"
#include "platform/image_list.h"
#include "app/app_state.h"
#include "app/settings_store.h"
#include "engine/extract_sink.h"
#include "engine/find_replace_run.h"
#include "platform/message_box.h"
#include "platform/events.h"
#include "platform/progress_bar.h"
#include "platform/progress_strip.h"
#include "platform/rich_text_box.h"
#include "platform/vb_color.h"
#include "ui/main/extract_form.h"
#include "ui/main/rep_form.h"
#include "ui/main/result_item.h"
#include "ui/main/result_list.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr uint32_t kMatchesColor = 0xFF0000;  // blue
constexpr qint64 kRowFlushIntervalMs = 250;
// The list lays every row out again after each batch, so a batch holds at least this share of the
// rows already listed: the layouts of a whole run then cost a fixed multiple of its rows.
constexpr int kListedRowsPerBatchRow = 8;
}  // namespace

// Reads the icon and the font from the window once, so ImageList1 and ListView1 must already exist
// when this object is made.
MainWindowRunHost::MainWindowRunHost(RepForm& form) : form_(form) {
    rowLook_.icon = form_.ImageList1->ListImage(1);
    rowLook_.nameFont = form_.ListView1->font();
    rowLook_.nameFont.setBold(true);
    rowLook_.countBrush = QBrush(VbColor(kMatchesColor));
}

void MainWindowRunHost::SetStatusText(const QString& text) {
    form_.SetStatusText(text);
}

void MainWindowRunHost::Yield() {
    YieldThrottled();
}

MsgResult MainWindowRunHost::ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) {
    // Closing shows no question and no message: the run that the close stopped ends silently, and
    // a question is answered No. Unattended, the messages still go where they are recorded.
    if (form_.ClosingAfterRun() && !MessagesUnattended())
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    return MsgBox(text, icon, buttons, title);
}

bool MainWindowRunHost::StopRequested() const {
    return App().StopRequested;
}

// Copies the inputs into a value, so edits in the window after this call do not change the
// request.
RunRequest MainWindowRunHost::MakeRequest(bool replaceMode, bool markedOnly, bool extractMode) const {
    const AppState& s = App();
    RunRequest r;
    r.replaceMode = replaceMode;
    r.markedOnly = markedOnly;
    r.extractMode = extractMode;
    // The visible batch label is what marks queue mode. isHidden() looks at the label's own state,
    // whereas isVisible() would also be false while a parent window is hidden.
    r.queueMode = !form_.BatchLbl->isHidden();
    r.regexMode = form_.RegExpFind->isChecked();
    r.wholeWords = form_.WholeWordsChk->isChecked();
    r.caseSensitive = form_.CaseSensChk->isChecked();
    r.findText = form_.FindText->currentText();
    r.repText = form_.RepText->currentText();
    r.startDir = form_.StartDir->currentText();
    r.filter = form_.FilterCombo->currentText();
    // Without queue mode the batch lists keep the request's defaults.
    if (r.queueMode) {
        r.batchFinds = s.BatchFinds;
        r.batchReps = s.BatchReps;
    }
    if (markedOnly) {
        // Only rows already in the list can carry a mark.
        QTreeWidget* list = form_.ListView1;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked) r.marked.append({item->text(0), item->text(1)});
        }
    }
    r.scanSub = s.ScanSub;
    r.keepBackups = s.Baks;
    r.previewAll = s.PreviewAll;
    r.showAll = s.ShowAll;
    r.previewHits = s.LinePrev;
    r.previewLayout = {s.EndPrev, s.MidPrev, s.ShowLineNos};
    return r;
}

void MainWindowRunHost::Run(bool replaceMode, bool markedOnly, bool extractMode) {
    AppState& s = App();
    // Cleared before the run starts, or a Stop left over from the previous run would end this one
    // at once.
    s.StopRequested = false;
    const RunOutcome o = RunFindReplace(*this, MakeRequest(replaceMode, markedOnly, extractMode));
    // A value that the run did not set leaves the shared one as it was. LastPattern matters to
    // HitPreview::ShowPreview, which draws nothing while it is empty.
    if (o.fileListCount) s.FileListCount = *o.fileListCount;
    if (o.readOnlySkipped) s.ReadOnlySkipped = *o.readOnlySkipped;
    if (o.lastPattern) s.LastPattern = *o.lastPattern;
}

void MainWindowRunHost::EnterBusyState(bool markedOnly) {
    const AppState& s = App();
    // SetRunControlsEnabled does not cover this box, so it stays disabled until EnableMarkedChk or
    // other window code turns it on.
    form_.MarkedChk->setEnabled(false);
    // A marked-only run keeps the rows, because their marks chose its files.
    if (!markedOnly) ClearResults();
    form_.ProgressBar->Cls();
    // Must come before the box is cleared: a page drawing that is yielding would otherwise go on
    // inserting its text into the emptied box.
    form_.StopPreviewDrawing();
    form_.RTB1->Clear();
    form_.RTB1->SetFontSize(s.Fsize);
    form_.RTB1->SetFontName(s.Fname);
    form_.PreviewLbl->setText(QString());
    form_.setCursor(Qt::WaitCursor);
    form_.StopBtn->setVisible(true);
    SetRunControlsEnabled(false);
    form_.SetStatusText(QStringLiteral("Building file list..."));
    // Lets the window show its busy state before the work begins. The controls are disabled by
    // now, so clicks handled here cannot start a second run through them.
    DoEvents();
}

void MainWindowRunHost::BeginIdleState() {
    // Moves the waiting rows into the list before the window starts to look idle.
    FlushRows();
    form_.setCursor(Qt::ArrowCursor);
    form_.ProgressBar->SetBackColor(kButtonFace);
}

void MainWindowRunHost::FinishIdleState() {
    SetRunControlsEnabled(true);
    form_.StopBtn->setVisible(false);
    // Comes after the general enabling above, so that what it sets for the current mode is not
    // overwritten.
    form_.UpdateFindMode();
}

void MainWindowRunHost::SetRunControlsEnabled(bool enabled) {
    for (QPushButton* b : {form_.FindBtn, form_.RepBtn, form_.OptBtn, form_.ExtrBtn, form_.ShowLibBtn})
        b->setEnabled(enabled);
    // Disabling a menu's own action blocks the whole menu from its title.
    form_.mnuFile->menuAction()->setEnabled(enabled);
    form_.mView->menuAction()->setEnabled(enabled);
    form_.mAbout->setEnabled(enabled);
    form_.RTB1->setEnabled(enabled);
    form_.ListView1->setEnabled(enabled);
}

void MainWindowRunHost::DrawRunProgress(int32_t percent, uint32_t foreColor) {
    DrawProgress(form_.ProgressBar, percent, kButtonFace, foreColor, 3);
}

void MainWindowRunHost::ClearResults() {
    // Waiting rows have no parent and belong to this object, so they are deleted here; the list
    // deletes its own rows in clear().
    qDeleteAll(pendingRows_);
    pendingRows_.clear();
    form_.ListView1->clear();
    form_.ListView1->setProperty("Sorted", false);
}

int MainWindowRunHost::ResultCount() const {
    // With 40 rows listed and 5 waiting the result is 45; the list alone would lag behind the run.
    return form_.ListView1->topLevelItemCount() + int(pendingRows_.size());
}

void MainWindowRunHost::AddResultRow(const ResultRow& row) {
    // HitPreview reads these columns back. It joins column 1 and column 0 with nothing between
    // them, so Folder must end with a separator, and it parses column 2 as a number, so the count
    // is written as plain digits.
    auto* item = new ResultItem(
        {row.FileName, row.Folder, QString::number(row.Matches), QString::number(row.FileSize), row.Modified},
        rowLook_);
    item->setData(0, kResultTagRole, row.Tag);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.Marked ? Qt::Checked : Qt::Unchecked);
    pendingRows_.append(item);
    // Starts the clock at the first row; from the first flush on, FlushRows restarts it.
    if (!lastFlush_.isValid()) lastFlush_.start();
}

void MainWindowRunHost::FlushRows() {
    QTreeWidget* list = form_.ListView1;
    if (!pendingRows_.isEmpty()) {
        // The list takes ownership here, so pendingRows_ is then cleared without deleting the
        // items.
        list->addTopLevelItems(pendingRows_);
        // Like the list control, a list with rows has a selected row from the start.
        if (!list->currentItem()) list->setCurrentItem(list->topLevelItem(0));
    }
    pendingRows_.clear();
    lastFlush_.restart();
}

void MainWindowRunHost::RenderCombinedBlock(int64_t count, const PreviewBlock& block) {
    form_.RenderCombinedBlock(count, block);
}

void MainWindowRunHost::AppendExtracted(const QString& block) {
    // The sink is looked up for each block; InstallExtractFormSink makes it the extract window.
    CurrentExtractSink()->AppendAtEnd(block);
}

int32_t MainWindowRunHost::PreviewCaret() const {
    return form_.RTB1->SelStart();
}

void MainWindowRunHost::ShowExtractWindow() {
    if (form_.ClosingAfterRun()) return;  // no window opens while the program closes
    form_.mViewExtrWin_Click();
}

void MainWindowRunHost::EnableMarkedChk() {
    form_.MarkedChk->setEnabled(true);
}

void MainWindowRunHost::AddHistory(History which, const QString& value) {
    QComboBox* box = nullptr;
    switch (which) {
    case History::Find:
        box = form_.FindText;
        break;
    case History::Rep:
        box = form_.RepText;
        break;
    case History::StartDir:
        box = form_.StartDir;
        break;
    case History::Filter:
        box = form_.FilterCombo;
        break;
    }
    AddComboHistory(value, box);
}

void MainWindowRunHost::AfterFile() {
    // Flushes when both the time and the batch size are reached. With 800 rows listed, 100 must be
    // waiting (100 * 8 >= 800); with 8 or fewer, one is enough. Rows held back here are flushed by
    // PassDone or BeginIdleState.
    if (lastFlush_.isValid() && lastFlush_.elapsed() >= kRowFlushIntervalMs &&
        pendingRows_.size() * kListedRowsPerBatchRow >= form_.ListView1->topLevelItemCount())
        FlushRows();
    YieldThrottled();
}

void MainWindowRunHost::PassDone() {
    FlushRows();
}
