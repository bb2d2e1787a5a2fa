/*
 * A modal window for building batch jobs, which are named, ordered lists of library expression
 * names, and for queueing one for the next run. Library entries and job lines are read from their
 * files into lists that run parallel to the two drop-downs, so a drop-down position is also an
 * index into them. Edits stay in RegExList, with JobChanged raised, until Save writes them and the
 * job file is read again. Use turns the names into patterns and replacements, stores these in the
 * application state and switches the main window to its batch display.
 */
#include "ui/tools/batch_frm.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/control_builders.h"
#include "platform/file_functions.h"
#include "platform/input_box.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_error.h"
#include "platform/window_font.h"
#include "ui/main/rep_form.h"
#include "ui/tools/library_files.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

const QString kSans = QStringLiteral("MS Sans Serif");

QComboBox* MakeDropDownList(QWidget* parent, const char* name, double left, double top, double width, double height,
                            double points) {
    auto* box = PlaceControl<QComboBox>(parent, name, left, top, width, height);
    // With no free typing, currentText() is either the text of a listed item or empty; the Add and
    // Delete handlers rely on this and take empty to mean that nothing is chosen.
    box->setEditable(false);
    box->setFont(WindowFont(QStringLiteral("Arial"), points));
    return box;
}

QLabel* MakeBoldLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                      double height) {
    QLabel* label = PlaceLabel(parent, name, caption, left, top, width, height);
    label->setFont(WindowFont(kSans, 8.25, true));
    return label;
}

// A button of the window, disabled at start unless it is Close.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                        double width, double height, uint32_t backColor, bool bold = false) {
    QPushButton* button =
        PlaceButton(parent, name, caption, left, top, width, height, WindowFont(kSans, 8.25, bold), backColor);
    button->setEnabled(false);
    return button;
}

}  // namespace

BatchFrm* BatchFrm::Instance() {
    // The constructor only builds the controls. The files are read by ResetBatchForm, which is
    // passed here as a separate step.
    return FormSlot<BatchFrm>::Get([] { return new BatchFrm; }, [](BatchFrm* form) { form->ResetBatchForm(); });
}

BatchFrm* BatchFrm::Existing() {
    return FormSlot<BatchFrm>::Existing();
}

BatchFrm::BatchFrm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("BatchFrm"));
    setModal(true);
    setWindowTitle(QStringLiteral("Batch Commands"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/library16.png")));
    setFont(WindowFont(kSans, 8.25));
    setFixedSize(TwipsToPx(8115), TwipsToPxY(6210));

    lbl1 = MakeBoldLabel(this, "lbl1", QStringLiteral("Select Existing Batch Job:"), 180, 420, 2475, 255);
    BatchJobsCombo = MakeDropDownList(this, "BatchJobsCombo", 2520, 360, 4575, 360, 9.75);
    frame1 = PlaceContainer(this, "frame1", 180, 900, 7695, 4515);

    Label1 = MakeBoldLabel(frame1, "Label1", QStringLiteral("Select Library Expression to add:"), 180, 240, 2820, 195);
    SizeLabelToCaption(Label1);
    LibraryCombo = MakeDropDownList(frame1, "LibraryCombo", 180, 480, 6075, 330, 8.25);
    AddREBtn = MakeButton(frame1, "AddREBtn", QStringLiteral("Add"), 6360, 420, 1155, 375, kButtonFace);
    Label2 = MakeBoldLabel(frame1, "Label2", QStringLiteral("Batch Commands to Process:"), 180, 840, 2490, 195);
    SizeLabelToCaption(Label2);
    RegExList = PlaceControl<QListWidget>(frame1, "RegExList", 180, 1080, 6075, 1950);
    RegExList->setFont(WindowFont(QStringLiteral("Arial"), 8.25));
    RegExList->setSelectionMode(QAbstractItemView::SingleSelection);
    RegExList->setSortingEnabled(false);
    MoveUpBtn = MakeButton(frame1, "MoveUpBtn", QStringLiteral("Move Up"), 180, 3180, 1275, 315, kButtonFace);
    MoveDnBtn = MakeButton(frame1, "MoveDnBtn", QStringLiteral("Move Down"), 1200, 3180, 1275, 315, kButtonFace);
    RemRXbtn = MakeButton(frame1, "RemRXbtn", QStringLiteral("Remove from Job"), 2640, 3180, 1695, 315, 0xC0C0FF);
    usebtn = MakeButton(frame1, "usebtn", QStringLiteral("Use"), 180, 3720, 1995, 555, 0xC0FFC0, true);
    SaveBtn = MakeButton(frame1, "SaveBtn", QStringLiteral("Save"), 2400, 3840, 1455, 375, 0xC0FFFF);
    DelBtn = MakeButton(frame1, "DelBtn", QStringLiteral("Delete"), 3960, 3840, 1275, 375, 0xC0C0FF);
    New_btn = MakeButton(frame1, "New_btn", QStringLiteral("New"), 5400, 3840, 1275, 375, 0xC0C0FF);
    CloseBtn = MakeButton(this, "CloseBtn", QStringLiteral("Close"), 6120, 5580, 1755, 435, kButtonFace);
    // SetButtonStates does not touch this button, so it has to be enabled here.
    CloseBtn->setEnabled(true);

    ChainTabOrder({CloseBtn,
                   BatchJobsCombo,
                   MoveDnBtn,
                   MoveUpBtn,
                   AddREBtn,
                   LibraryCombo,
                   RegExList,
                   RemRXbtn,
                   SaveBtn,
                   usebtn,
                   DelBtn,
                   New_btn});

    // The activated signal comes only from a choice by the user. SelectJob can therefore move the
    // drop-down from code without starting BatchJobsCombo_Click and its question about lost
    // changes.
    connect(BatchJobsCombo, &QComboBox::activated, this, &BatchFrm::BatchJobsCombo_Click);
    // Unlike the drop-down's signal, this one also fires when code changes the selection, which is
    // how the buttons follow a call to SelectEntry.
    connect(RegExList, &QListWidget::itemSelectionChanged, this, &BatchFrm::RegExList_Click);
    connect(AddREBtn, &QPushButton::clicked, this, &BatchFrm::AddREBtn_Click);
    connect(RemRXbtn, &QPushButton::clicked, this, &BatchFrm::RemRXbtn_Click);
    connect(MoveUpBtn, &QPushButton::clicked, this, &BatchFrm::MoveUpBtn_Click);
    connect(MoveDnBtn, &QPushButton::clicked, this, &BatchFrm::MoveDnBtn_Click);
    connect(New_btn, &QPushButton::clicked, this, &BatchFrm::New_btn_Click);
    connect(SaveBtn, &QPushButton::clicked, this, &BatchFrm::SaveBtn_Click);
    connect(DelBtn, &QPushButton::clicked, this, &BatchFrm::DelBtn_Click);
    connect(CloseBtn, &QPushButton::clicked, this, &BatchFrm::CloseBtn_Click);
    connect(usebtn, &QPushButton::clicked, this, &BatchFrm::usebtn_Click);
    LoadedForms::Instance().Register(this);
}

BatchFrm::~BatchFrm() {
    // Takes this window out of the slot that Instance and Existing read from.
    FormSlot<BatchFrm>::Forget(this);
}

void BatchFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window becomes the active one once it is shown.
    QMetaObject::invokeMethod(this, &BatchFrm::Form_Activate, Qt::QueuedConnection);
}

void BatchFrm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The event arrives when the window gains activation and also when it loses it; only the gain
    // matters here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void BatchFrm::closeEvent(QCloseEvent* event) {
    // The attribute is set only on a real close, so closing from the title bar destroys the
    // window, while hide() in the Close and Use handlers keeps the object with its lists.
    setAttribute(Qt::WA_DeleteOnClose, true);
    event->accept();
}

// Escape ends up here and is treated like the Close button: the window is hidden and not
// destroyed.
void BatchFrm::reject() {
    CloseBtn_Click();
}

void BatchFrm::Form_Activate() {
    // Picks up library edits made while this window was hidden or inactive. Without the flag, each
    // activation would read both files again and drop the selected job.
    if (App().LibraryChanged) ResetBatchForm();
}

// Asks for the selected item rather than the current row, because a list can have a current row
// with nothing selected. Gives -1 when there is no selection.
int BatchFrm::SelectedEntry() const {
    const QList<QListWidgetItem*> selected = RegExList->selectedItems();
    return selected.isEmpty() ? -1 : RegExList->row(selected.first());
}

QStringList BatchFrm::EntryTexts() const {
    QStringList texts;
    for (int i = 0; i < RegExList->count(); ++i) texts.append(RegExList->item(i)->text());
    return texts;
}

void BatchFrm::SelectJob(int position) {
    // A position outside the list selects nothing. CurrentJob may be such a position, either as -1
    // for no job or as a line of the file beyond the last one listed.
    BatchJobsCombo->setCurrentIndex(position >= 0 && position < BatchJobsCombo->count() ? position : -1);
}

void BatchFrm::SelectEntry(int position) {
    RegExList->setCurrentRow(position);
}

void BatchFrm::ResetBatchForm() {
    // Lowered before the loads, since they may show message boxes. When such a box closes, this
    // window is activated again, and a flag still raised would start a second reset inside the
    // first.
    App().LibraryChanged = false;
    LoadLibraryList();
    // The reload below then selects no job. The commands in RegExList stay as they are; they are
    // held by name and looked up in the reloaded library only on Use.
    CurrentJob = -1;
    SetButtonStates();
    LoadBatchJobs(true);
}

void BatchFrm::SetButtonStates() {
    const int count = RegExList->count();
    const int selected = SelectedEntry();
    for (QPushButton* b : {usebtn, SaveBtn, New_btn}) b->setEnabled(count >= 1);
    // With three entries, selecting row 0 allows only Down (0 < 2), row 1 allows both and row 2
    // allows only Up. With no selection the value is -1, and Up, Down and Remove are all off.
    MoveUpBtn->setEnabled(selected >= 1);
    MoveDnBtn->setEnabled(selected >= 0 && selected < count - 1);
    RemRXbtn->setEnabled(selected >= 0);
    AddREBtn->setEnabled(LibraryCombo->count() >= 1);
    DelBtn->setEnabled(!BatchJobsCombo->currentText().isEmpty());
}

void BatchFrm::LoadLibraryList() {
    try {
        std::optional<LoadedLibrary> library = ReadLibraryFile(LibraryFilePath());
        // The old lists are cleared only after a successful read, so a missing result here, or an
        // exception from the read, leaves the previous library usable.
        if (!library) return;
        LibraryCombo->clear();
        // The three lists share one index: the name, pattern and replacement of an entry stand at
        // the same position. Whatever changes one must change the others alike.
        LibNames.clear();
        LibFinds.clear();
        LibReps.clear();
        for (const LibraryEntry& e : library->Entries) {
            LibNames.append(e.Name);
            LibFinds.append(e.Pattern);
            LibReps.append(e.Replacement);
        }
        LibraryCombo->addItems(LibNames);
        // Qt selects the first item when an empty drop-down is filled. Clearing that makes the
        // user choose an expression before Add does anything.
        LibraryCombo->setCurrentIndex(-1);
        if (!library->Unlisted.isEmpty()) MsgBox(UnlistedEntriesNotice(), MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        MsgBox(LibraryLoadFailure(e), MsgIcon::Exclamation);
    }
}

void BatchFrm::LoadBatchJobs(bool announceUnlisted) {
    const QString path = BatchJobsFilePath();
    if (!FileExists(path)) return;
    BatchJobsCombo->clear();
    // Cleared together with the drop-down, so that after a failed read both are empty and no
    // position points to an old line.
    JobLines.clear();
    try {
        JobLines = ReadBatchJobLines(path).value_or(QStringList());
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error loading batch jobs list: ") + ErrorDescription(e), MsgIcon::Exclamation);
        return;
    }
    // The list shows the first jobs up to the bound; a rewrite keeps every line of the file.
    QStringList names;
    for (const QString& line : JobLines.mid(0, kMaxLibraryEntries)) names.append(BatchJobName(line));
    BatchJobsCombo->addItems(names);
    // Restores the selection by position, so callers must set CurrentJob to fit the new file
    // content before they reload.
    SelectJob(CurrentJob);
    if (announceUnlisted && JobLines.size() > kMaxLibraryEntries) MsgBox(UnlistedJobsNotice(), MsgIcon::Exclamation);
}

// Saves the shown entries under JobName or deletes that job, and returns false when
// WriteBatchJobFile reports that it was not done. Exceptions pass through to the Save and Delete
// handlers, which word their own messages.
bool BatchFrm::WriteBatchJob(const QString& JobName, bool DeleteJob) {
    std::optional<int> appendedAt;
    const auto confirm = [&JobName] {
        return MsgBox(QStringLiteral("Update '") + JobName + QStringLiteral("' ?"),
                      MsgIcon::Question,
                      MsgButtons::YesNo) == MsgResult::Yes;
    };
    const bool done = WriteBatchJobFile(BatchJobsFilePath(), JobName, EntryTexts(), DeleteJob, confirm, &appendedAt);
    // A newly added job becomes the current one, so the reload that follows a save selects it in
    // the drop-down.
    if (appendedAt) CurrentJob = *appendedAt;
    return done;
}

void BatchFrm::BatchJobsCombo_Click(int) {
    const int picked = BatchJobsCombo->currentIndex();
    // Picking the shown job again is no change, so its unsaved edits survive without a question.
    if (picked == CurrentJob) return;
    if (JobChanged &&
        MsgBox(QStringLiteral("Current batch job has been updated. Selecting another will lose changes. continue?"),
               MsgIcon::Question,
               MsgButtons::YesNo) != MsgResult::Yes) {
        // The drop-down already shows the new pick, so a refusal has to put it back to the job
        // whose entries are still listed.
        SelectJob(CurrentJob);
        return;
    }
    if (picked < 0) return;
    try {
        if (picked >= JobLines.size()) throw VbError(VbErr::SubscriptOutOfRange);
        const QString& line = JobLines.at(picked);
        // A line without entries shows an empty list: Use and Save must never see the entries of
        // the job shown before.
        RegExList->clear();
        if (line.contains(QLatin1Char('\t'))) RegExList->addItems(BatchJobEntries(line));
        JobChanged = false;
        CurrentJob = picked;
        SetButtonStates();
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Error showing batch job"), MsgIcon::Exclamation);
    }
}

void BatchFrm::RegExList_Click() {
    SetButtonStates();
}

void BatchFrm::AddREBtn_Click() {
    const QString name = LibraryCombo->currentText();
    if (name.isEmpty()) return;
    // Only the name is added, at the end of the list. The same expression may be added more than
    // once and then runs as a separate step each time.
    RegExList->addItem(name);
    SetButtonStates();
    JobChanged = true;
}

void BatchFrm::RemRXbtn_Click() {
    const int selected = SelectedEntry();
    if (selected < 0) return;
    // takeItem hands ownership of the item to the caller, so it must be deleted here.
    delete RegExList->takeItem(selected);
    // Qt moves the current row to a neighbour when an item is taken out. Dropping it keeps a
    // second click from removing an entry the user did not select.
    RegExList->setCurrentRow(-1);
    RegExList->clearSelection();
    SetButtonStates();
    JobChanged = true;
}

void BatchFrm::MoveUpBtn_Click() {
    const int i = SelectedEntry();
    if (i >= 1) MoveEntry(i, i - 1);
}

void BatchFrm::MoveDnBtn_Click() {
    const int i = SelectedEntry();
    if (i >= 0 && i <= RegExList->count() - 2) MoveEntry(i, i + 1);
}

// Swaps the texts of two rows and lets the selection follow the moved one: in A, B, C, moving from
// 2 to 1 gives A, C, B with row 1 selected. Both rows must exist, which the two callers check. The
// buttons are updated through the selection change.
void BatchFrm::MoveEntry(int from, int to) {
    const QString moved = RegExList->item(from)->text();
    RegExList->item(from)->setText(RegExList->item(to)->text());
    RegExList->item(to)->setText(moved);
    SelectEntry(to);
    JobChanged = true;
}

void BatchFrm::ClearJob() {
    JobChanged = false;
    RegExList->clear();
    SelectJob(-1);
    CurrentJob = -1;
    // Comes last because it reads the entry count and the drop-down's text, both emptied above;
    // this turns off Use, Save, New and Delete.
    SetButtonStates();
}

void BatchFrm::New_btn_Click() {
    if (JobChanged &&
        MsgBox(QStringLiteral("Current batch job has been updated. Creating a new one will lose changes. Sure?"),
               MsgIcon::Question,
               MsgButtons::YesNo) != MsgResult::Yes)
        return;
    ClearJob();
}

void BatchFrm::SaveBtn_Click() {
    const QString name = InputBox(QStringLiteral("Please enter a name for the batch process"),
                                  QStringLiteral("Save"),
                                  BatchJobsCombo->currentText());
    if (name.isEmpty()) return;
    // A TAB or a line break would split the job's line when the file is read again.
    if (HoldsFieldBreak(name)) {
        MsgBox(
            QStringLiteral("The name holds a TAB or a line break, which the batch jobs file cannot store. Nothing was "
                           "saved."));
        return;
    }
    try {
        // A false result means nothing was written, so the edits stay marked as unsaved and no
        // message claims success.
        if (!WriteBatchJob(name, false)) return;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error saving file: ") + ErrorDescription(e), MsgIcon::Exclamation);
        return;
    }
    JobChanged = false;
    // Reading the file again brings the drop-down and JobLines in line with what was just written.
    LoadBatchJobs();
    MsgBox(name + QStringLiteral(" saved."), MsgIcon::Information);
}

void BatchFrm::DelBtn_Click() {
    const QString name = BatchJobsCombo->currentText();
    if (name.isEmpty()) return;
    if (MsgBox(QStringLiteral("Delete '") + name + QStringLiteral("' ?"), MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    try {
        if (!WriteBatchJob(name, true)) return;
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error Deleting record: ") + ErrorDescription(e), MsgIcon::Exclamation);
        return;
    }
    // Sets CurrentJob to -1 before the reload. The old position could now belong to the job that
    // followed the deleted one.
    ClearJob();
    LoadBatchJobs();
}

void BatchFrm::CloseBtn_Click() {
    hide();
}

void BatchFrm::usebtn_Click() {
    QStringList finds;
    QStringList reps;
    for (const QString& entry : EntryTexts()) {
        const QString key = entry.toLower();
        // Names are compared without regard to case and the first match wins, so "Trim Lines" in a
        // job finds "trim lines" in the library.
        int j = 0;
        while (j < LibNames.size() && LibNames.at(j).toLower() != key) ++j;
        if (j == LibNames.size()) {
            MsgBox(QStringLiteral("Saved expression '") + entry + QStringLiteral("' does not exist in library"));
            // One unknown name ends the whole attempt. Nothing has been stored yet, so an earlier
            // queue stays intact and this window stays open.
            return;
        }
        finds.append(LibFinds.at(j));
        reps.append(LibReps.at(j));
    }
    AppState& s = App();
    // Stored only once every name has been found. Both lists follow the job's order, and the
    // pattern at one index belongs with the replacement at the same index.
    s.BatchFinds = finds;
    s.BatchReps = reps;
    QString caption = QStringLiteral("Batch Commands Queued");
    const QString job = BatchJobsCombo->currentText();
    // For a job named "Cleanup" the caption reads "Batch Commands Queued (Cleanup)"; commands
    // queued with no job selected get no name.
    if (!job.isEmpty()) caption += QStringLiteral(" (") + job + QStringLiteral(")");
    // Existing() is used so that queueing a batch does not create a main window when none is
    // loaded.
    if (RepForm* main = RepForm::Existing()) {
        main->FindText->hide();
        main->RepText->hide();
        main->ShowLibBtn->hide();
        main->BatchCancelBtn->show();
        main->BatchLbl->show();
        main->BatchLbl->setText(caption);
    }
    hide();
}
