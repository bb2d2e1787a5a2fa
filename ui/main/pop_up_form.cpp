/*
 * Builds the context menu for the result list and carries out its commands. The form keeps no row
 * of its own: each handler asks the main window for its result list when clicked, and does nothing
 * when the window or the needed row is missing. A mark is the check state of the file name column,
 * and after changing marks a handler calls one of the ResultList::MarkedChkAfter... methods so
 * that the "marked" box can follow.
 */
#include "ui/main/pop_up_form.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "ui/main/rep_form.h"
#include "ui/main/result_list.h"
#include <QAction>
#include <QMenu>
#include <QTreeWidget>

PopUpForm* PopUpForm::Instance() {
    return FormSlot<PopUpForm>::Get([] { return new PopUpForm; });
}

PopUpForm* PopUpForm::Existing() {
    return FormSlot<PopUpForm>::Existing();
}

PopUpForm::PopUpForm() {
    setObjectName(QStringLiteral("PopUpForm"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(AppTitle());
    // The form is the menu's parent, so the menu and its actions are deleted with it.
    mmuPopUp = new QMenu(this);
    mmuPopUp->setObjectName(QStringLiteral("mmuPopUp"));
    // Captions that name the row or the program are set before each showing.
    const struct {
        // Address of the member that receives the new action. The loop below fills these members,
        // so it must run before the connect calls use them.
        QAction** item;
        const char* name;
        // Null makes the entry a separator.
        const char* caption;
    } items[] = {{&mmuRun, "mmuRun", "Open with associated program"},
                 {&mmuOpenWith, "mmuOpenWith", "Open with..."},
                 {&mnuOpenWithFN, "mnuOpenWithFN", "Open with"},
                 {&mmuExp, "mmuExp", "Open Containing Folder in Explorer"},
                 {&mnuDiv1, "mnuDiv1", nullptr},
                 {&MnuMarkAll, "MnuMarkAll", "Mark all selected"},
                 {&MnuUnmarkAll, "MnuUnmarkAll", "Unmark all selected"},
                 {&mmuMark, "mmuMark", "Mark"},
                 {&mnuInv, "mnuInv", "Invert Marked Files"}};
    for (const auto& i : items) {
        *i.item = i.caption ? mmuPopUp->addAction(QString::fromLatin1(i.caption)) : mmuPopUp->addSeparator();
        (*i.item)->setObjectName(QLatin1String(i.name));
    }

    connect(mmuRun, &QAction::triggered, this, &PopUpForm::mmuRun_Click);
    connect(mmuOpenWith, &QAction::triggered, this, &PopUpForm::mmuOpenWith_Click);
    connect(mnuOpenWithFN, &QAction::triggered, this, &PopUpForm::mnuOpenWithFN_Click);
    connect(mmuExp, &QAction::triggered, this, &PopUpForm::mmuExp_Click);
    connect(MnuMarkAll, &QAction::triggered, this, &PopUpForm::MnuMarkAll_Click);
    connect(MnuUnmarkAll, &QAction::triggered, this, &PopUpForm::MnuUnmarkAll_Click);
    connect(mmuMark, &QAction::triggered, this, &PopUpForm::mmuMark_Click);
    connect(mnuInv, &QAction::triggered, this, &PopUpForm::mnuInv_Click);
    LoadedForms::Instance().Register(this);
}

PopUpForm::~PopUpForm() {
    FormSlot<PopUpForm>::Forget(this);
}

ResultList* PopUpForm::Results() {
    RepForm* form = RepForm::Existing();
    // A non-null result also proves that the main window is loaded; the handlers below rely on
    // this when they use RepForm::Existing() unchecked.
    return form ? form->Results : nullptr;
}

QTreeWidgetItem* PopUpForm::CurrentRow() {
    ResultList* results = Results();
    return results ? results->CurrentRow() : nullptr;
}

void PopUpForm::mmuRun_Click() {
    if (RepForm* form = RepForm::Existing()) form->ShowExecfile();
}

void PopUpForm::mmuExp_Click() {
    try {
        const QTreeWidgetItem* row = CurrentRow();
        if (!row) return;
        const QString folder = row->text(ResultColumn::Path);
        // A row without a folder is passed over silently; a folder that the shell fails to open
        // gives a message.
        if (!folder.isEmpty() && !ShellOpen(folder))
            MsgBox(QStringLiteral("Error Opening Folder."), MsgIcon::Exclamation);
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Error opening File!"), MsgIcon::Exclamation);
    }
}

void PopUpForm::mmuOpenWith_Click() {
    const QTreeWidgetItem* row = CurrentRow();
    if (!row) return;
    const QString path = ResultList::FullPath(row);
    if (path.isEmpty()) return;
    AppState& s = App();
    // Programs carry no extension here: every file is offered.
    const QString program =
        OpenFileDialog(QStringLiteral("Applications (*)|*"), QString(), s.OpenWithFile, 0, RepForm::Existing());
    // An empty name means that nothing was chosen, and the remembered program stays as it was.
    if (program.isEmpty()) return;
    if (!ShellOpenWith(program, path)) MsgBox(QStringLiteral("Error opening application."), MsgIcon::Exclamation);
    // Remembered for mnuOpenWithFN_Click, which starts this program without asking, and passed to
    // the dialog the next time it opens.
    s.OpenWithFile = program;
}

void PopUpForm::mnuOpenWithFN_Click() {
    const QTreeWidgetItem* row = CurrentRow();
    if (!row) return;
    const QString path = ResultList::FullPath(row);
    if (path.isEmpty()) return;
    const QString program = App().OpenWithFile;
    if (!ShellOpenWith(program, path))
        MsgBox(QStringLiteral("Error opening application ") + program, MsgIcon::Exclamation);
}

void PopUpForm::mmuMark_Click() {
    ResultList* results = Results();
    QTreeWidgetItem* row = results ? results->CurrentRow() : nullptr;
    if (!row) return;
    // Toggles the current row only, whatever else is selected. The two directions report through
    // different methods, and a single unmarking passes false where the bulk commands pass true.
    if (!ResultList::IsMarked(row)) {
        row->setCheckState(ResultColumn::FileName, Qt::Checked);
        results->MarkedChkAfterMarking();
    } else {
        row->setCheckState(ResultColumn::FileName, Qt::Unchecked);
        results->MarkedChkAfterUnmarking(false);
    }
}

void PopUpForm::MnuMarkAll_Click() {
    ResultList* results = Results();
    if (!results) return;
    // selectedItems() returns a separate list, so changing check states does not disturb the loop.
    // Rows that are already marked stay marked.
    for (QTreeWidgetItem* row : RepForm::Existing()->ListView1->selectedItems())
        row->setCheckState(ResultColumn::FileName, Qt::Checked);
    results->MarkedChkAfterMarking();
}

void PopUpForm::MnuUnmarkAll_Click() {
    ResultList* results = Results();
    if (!results) return;
    // Only selected rows lose their mark; marks on other rows remain, so the list may still hold
    // marked files afterwards.
    for (QTreeWidgetItem* row : RepForm::Existing()->ListView1->selectedItems())
        row->setCheckState(ResultColumn::FileName, Qt::Unchecked);
    results->MarkedChkAfterUnmarking(true);
}

void PopUpForm::mnuInv_Click() {
    ResultList* results = Results();
    if (!results) return;
    QTreeWidget* list = RepForm::Existing()->ListView1;
    // Goes through the whole list, not just the selection. With 10 rows of which 3 are marked, 7
    // are marked afterwards.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        row->setCheckState(ResultColumn::FileName, ResultList::IsMarked(row) ? Qt::Unchecked : Qt::Checked);
    }
    // Reported as an unmarking because inverting can leave no marks at all, as when every row was
    // marked before.
    results->MarkedChkAfterUnmarking(true);
}
