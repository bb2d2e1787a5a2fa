#include "ui/main/result_list.h"
#include "app/app_state.h"
#include "app/settings_store.h"
#include "platform/file_functions.h"
#include "platform/message_box.h"
#include "platform/mod_lv_sort.h"
#include "platform/rich_text_box.h"
#include "platform/shell.h"
#include "platform/vb_error.h"
#include "ui/main/pop_up_form.h"
#include "ui/main/rep_form.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Tells the result list when the user ticks or unticks a row's check box, by mouse or space bar.
// Marks set by the program do not pass through here.
class CheckDelegate : public QStyledItemDelegate {
public:
    CheckDelegate(ResultList& owner, QTreeWidget* list) : QStyledItemDelegate(list), owner_(&owner), list_(list) {}

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (handled && owner_ && index.data(Qt::CheckStateRole) != before)
            if (QTreeWidgetItem* item = list_->itemFromIndex(index)) owner_->ListView1_ItemCheck(item);
        return handled;
    }

private:
    QPointer<ResultList> owner_;  // the list may outlive its helper while the window is destroyed
    QTreeWidget* list_;
};

// A menu caption showing `text` as it stands: "&" would otherwise mark a mnemonic.
QString MenuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

constexpr Qt::KeyboardModifiers kShiftCtrlAlt = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

}  // namespace

ResultList::ResultList(RepForm& form) : QObject(&form), form_(form) {
    QTreeWidget* list = form.ListView1;
    list->setItemDelegate(new CheckDelegate(*this, list));
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->header(), &QHeaderView::sectionClicked, this, &ResultList::ListView1_ColumnClick);
    connect(form.MarkedChk, &QCheckBox::toggled, this, &ResultList::MarkedChk_Click);
    form.MarkedChk->installEventFilter(this);
}

QTreeWidgetItem* ResultList::CurrentRow() const {
    QTreeWidget* list = form_.ListView1;
    QTreeWidgetItem* current = list->currentItem();
    if (current && current->isSelected()) return current;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

QString ResultList::FullPath(const QTreeWidgetItem* row) {
    return row->text(ResultColumn::Path) + row->text(ResultColumn::FileName);
}

bool ResultList::IsMarked(const QTreeWidgetItem* row) {
    return row->checkState(ResultColumn::FileName) == Qt::Checked;
}

bool ResultList::AnyRowMarked() const {
    QTreeWidget* list = form_.ListView1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (IsMarked(list->topLevelItem(i))) return true;
    return false;
}

void ResultList::MarkedChkAfterMarking() {
    form_.MarkedChk->setEnabled(true);
    form_.MarkedChk->setChecked(true);
}

void ResultList::MarkedChkAfterUnmarking(bool enableWhenMarksLeft) {
    if (!AnyRowMarked()) {
        form_.MarkedChk->setEnabled(false);
        form_.MarkedChk->setChecked(false);
    } else if (enableWhenMarksLeft) {
        form_.MarkedChk->setEnabled(true);
    }
}

void ResultList::MarkedChk_Click() {
    // A run is limited to the marked rows exactly while the box is ticked and enabled; the start
    // location does not apply to such a run.
    const bool limited = form_.MarkedChk->isChecked() && form_.MarkedChk->isEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{
             form_.FilterCombo, form_.StartDir, form_.FolderButton, form_.ffiltLbl, form_.StLocLbl})
        w->setEnabled(!limited);
}

void ResultList::mShowAll_Click() {
    AppState& s = App();
    s.ShowAll = !s.ShowAll;
    form_.mShowAll->setChecked(!s.ShowAll);
}

void ResultList::ShowExecfile() {
    if (form_.ListView1->topLevelItemCount() == 0) return;
    if (const QTreeWidgetItem* row = CurrentRow()) ShellOpen(FullPath(row));
}

void ResultList::ShowFirstPage() {
    form_.PageFirstHit = 1;
    form_.PageLastHit = App().LinePrev;
    form_.ShowPreview();
}

void ResultList::ListView1_ItemCheck(QTreeWidgetItem* item) {
    if (IsMarked(item)) MarkedChkAfterMarking();
    else MarkedChkAfterUnmarking(false);
}

void ResultList::ListView1_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift) {
    QTreeWidget* list = form_.ListView1;
    const Qt::KeyboardModifiers held = Shift & kShiftCtrlAlt;
    if (KeyCode == Qt::Key_A && held == Qt::ControlModifier) {
        if (list->topLevelItemCount() > 0) list->selectAll();
        return;
    }
    if (held == Qt::NoModifier && list->topLevelItemCount() > 0 && !App().PreviewAll) ShowFirstPage();
}

void ResultList::ListView1_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& GlobalPos) {
    try {
        QTreeWidget* list = form_.ListView1;
        if (Button != Qt::LeftButton && Button != Qt::RightButton) return;
        if (Button == Qt::LeftButton && (Shift & kShiftCtrlAlt)) return;
        if (list->topLevelItemCount() == 0) return;
        QTreeWidgetItem* row = CurrentRow();
        if (!row) return;
        if (Button == Qt::RightButton) {
            PrepareAndShowMenu(row, GlobalPos);
        } else if (App().PreviewAll) {
            if (LeadingNumber(row->text(ResultColumn::Matches)) == 0) return;
            ShowCombinedBlock(row);
        } else {
            ShowFirstPage();
        }
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error displaying context menu.\r\n") + ErrorDescription(e));
    }
}

void ResultList::ShowCombinedBlock(const QTreeWidgetItem* row) {
    // The row's tag stands just after its file's blocks, and the file's first block starts where
    // the blocks of the file before it ended: at the largest smaller tag in the list.
    const auto tagOf = [](const QTreeWidgetItem* item) {
        return item->data(ResultColumn::FileName, kResultTagRole).toInt();
    };
    const int end = tagOf(row);
    int start = 0;
    QTreeWidget* list = form_.ListView1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const int tag = tagOf(list->topLevelItem(i));
        if (tag < end) start = std::max(start, tag);
    }
    // The caret goes to the block's last line, then to its first: a block that fits in the view
    // is shown whole, a longer one from its header on, whichever way the view had to scroll.
    RichTextBox* box = form_.RTB1;
    box->SetSelStart(std::max(start, end - 1));
    box->SetSelStart(start);
}

void ResultList::PrepareAndShowMenu(QTreeWidgetItem* row, const QPoint& globalPos) {
    PopUpForm* popup = PopUpForm::Instance();
    const bool several = form_.ListView1->selectedItems().size() >= 2;
    popup->MnuMarkAll->setVisible(several);
    popup->MnuUnmarkAll->setVisible(several);
    const QString name = MenuText(row->text(ResultColumn::FileName));
    popup->mmuMark->setText((IsMarked(row) ? QStringLiteral("Unmark ") : QStringLiteral("Mark ")) + name);
    popup->mmuRun->setText(QStringLiteral("Open ") + name + QStringLiteral(" with associated program"));
    const QString& program = App().OpenWithFile;
    if (program.size() < 5) {
        popup->mnuOpenWithFN->setVisible(false);
    } else {
        popup->mnuOpenWithFN->setVisible(true);
        popup->mnuOpenWithFN->setText(QStringLiteral("Open with ") + MenuText(GetFileName(program)));
    }
    popup->mmuPopUp->exec(globalPos);
}

void ResultList::ListView1_DblClick() {
    ShowExecfile();
}

void ResultList::ListView1_ColumnClick(int column) {
    QTreeWidget* list = form_.ListView1;
    try {
        list->setCursor(Qt::WaitCursor);
        const int number = column + 1;
        if (number >= form_.ColumnSortDir.size()) throw VbError(VbErr::SubscriptOutOfRange);
        int32_t& direction = form_.ColumnSortDir[number];
        direction = direction != 0 ? 0 : 1;
        const QString caption = list->headerItem()->text(column);
        int32_t sortType = LvSortType::Text;
        if (caption == QLatin1String("File Size") || caption == QLatin1String("Matches")) sortType = LvSortType::Number;
        else if (caption == QLatin1String("Modified")) sortType = LvSortType::Date;
        SortListView(list, int16_t(number), direction, sortType);
        list->setCursor(Qt::ArrowCursor);
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Error sorting list"));
        list->setCursor(Qt::ArrowCursor);
    }
}

bool ResultList::eventFilter(QObject* watched, QEvent* event) {
    QTreeWidget* list = form_.ListView1;
    if (watched == list) {
        if (event->type() == QEvent::KeyPress) {
            // The space bar ticks the row's box, which stands in the first column, whichever
            // cell of the row holds the focus.
            const int key = static_cast<QKeyEvent*>(event)->key();
            const QModelIndex current = list->currentIndex();
            if ((key == Qt::Key_Space || key == Qt::Key_Select) && current.isValid() &&
                current.column() != ResultColumn::FileName)
                list->selectionModel()->setCurrentIndex(current.siblingAtColumn(ResultColumn::FileName),
                                                        QItemSelectionModel::NoUpdate);
        } else if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Repeats are not releases. Letting go of a modifier key is no key of its own, so
            // releasing Ctrl after Ctrl+A leaves the preview alone.
            if (!key->isAutoRepeat() && !IsModifierKey(key->key())) ListView1_KeyUp(key->key(), key->modifiers());
        }
    } else if (watched == list->viewport()) {
        // The list handles the release first (selection, check box); the handlers run after it.
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const Qt::MouseButton button = mouse->button();
            const Qt::KeyboardModifiers shift = mouse->modifiers();
            const QPoint at = mouse->globalPosition().toPoint();
            QMetaObject::invokeMethod(
                this, [this, button, shift, at] { ListView1_MouseUp(button, shift, at); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::MouseButtonDblClick &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            QMetaObject::invokeMethod(
                this, [this] { ListView1_DblClick(); }, Qt::QueuedConnection);
        }
    } else if (watched == form_.MarkedChk && event->type() == QEvent::EnabledChange) {
        MarkedChk_Click();
    }
    return QObject::eventFilter(watched, event);
}
