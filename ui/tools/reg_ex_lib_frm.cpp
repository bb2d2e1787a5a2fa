/*
 * Shows the saved expressions in a modal dialog and passes a chosen pattern and replacement back
 * through two shared App values. A load fills the list widget with names and two string lists with
 * patterns and replacements, so that one row number reads all three. Saving, updating and deleting
 * change the file first and then load it again, which keeps the window in step with what is
 * stored. ChooseFromLibrary wraps the exchange for an opener: it empties the shared values, runs
 * the dialog and reads them back.
 */
#include "ui/tools/reg_ex_lib_frm.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/control_builders.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_error.h"
#include "platform/window_font.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

// Colour values here hold blue in the high byte and red in the low one, the reverse of the usual
// web order.
constexpr uint32_t kBlue = 0xFF0000;

QLineEdit* MakeEditBox(QWidget* parent, const char* name, double top, bool bold) {
    auto* box = PlaceControl<QLineEdit>(parent, name, 1260, top, 6015, 285);
    box->setFont(WindowFont(QStringLiteral("Courier New"), 9.75, bold));
    return box;
}

// The text without its leading and trailing blanks (spaces only).
QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) --last;
    // A text of spaces alone ends with first equal to last and gives an empty string. For " a "
    // first is 1 and last is 2, which leaves "a".
    return text.mid(first, last - first);
}

}  // namespace

// The second function does the loading; the constructor only builds the window and reads no file.
RegExLibFrm* RegExLibFrm::Instance() {
    return FormSlot<RegExLibFrm>::Get([] { return new RegExLibFrm; },
                                      [](RegExLibFrm* form) { form->LoadExpressionLibrary(); });
}

RegExLibFrm* RegExLibFrm::Existing() {
    return FormSlot<RegExLibFrm>::Existing();
}

RegExLibFrm::RegExLibFrm()
    : QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("RegExLibFrm"));
    // The object does not outlive its closing, so code that may run after that must hold it
    // through a guarded pointer, as ChooseFromLibrary does.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setModal(true);
    setWindowTitle(QStringLiteral("Library"));
    setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8.25));
    // Sizes and positions are given in twips. At 15 twips to the pixel the window is 502 pixels
    // wide and 341 high.
    setFixedSize(TwipsToPx(7530), TwipsToPxY(5115));

    RegExList = PlaceControl<QListWidget>(this, "RegExList", 900, 120, 6375, 3000);
    RegExList->setFont(WindowFont(QStringLiteral("Arial"), 8.25));
    RegExList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting must stay off: a row number is also the index into LibFinds and LibReps, and Entries
    // writes the rows back in this order.
    RegExList->setSortingEnabled(false);
    RegExList->setUniformItemSizes(true);

    Label1 = PlaceLabel(this, "Label1", QStringLiteral("Name:"), 720, 3480, 495, 255);
    SetForeColor(Label1, kBlue);
    REName = MakeEditBox(this, "REName", 3480, true);
    Label2 = PlaceLabel(this, "Label2", QStringLiteral("RegEx / Find:"), 120, 3840, 1095, 255, Qt::AlignRight);
    Label2->setWordWrap(true);
    SetForeColor(Label2, kBlue);
    REtxt = MakeEditBox(this, "REtxt", 3840, false);
    Label3 = PlaceLabel(this, "Label3", QStringLiteral("Replace Text:"), 180, 4200, 1035, 315);
    SetForeColor(Label3, kBlue);
    RepTxt = MakeEditBox(this, "RepTxt", 4200, false);

    const QString times = QStringLiteral("Times New Roman");
    lvButtons_H1 = PlaceButton(
        this, "lvButtons_H1", QStringLiteral("Use"), 1260, 4560, 1635, 375, WindowFont(times, 9, true), 0xC0FFC0);
    lvButtons_H2 = PlaceButton(
        this, "lvButtons_H2", QStringLiteral("Save"), 2580, 4560, 1455, 375, WindowFont(times, 9), 0xC0FFFF);
    DelBtn =
        PlaceButton(this, "DelBtn", QStringLiteral("Delete"), 3720, 4560, 1275, 375, WindowFont(times, 9), 0xC0C0FF);
    lvButtons_H3 = PlaceButton(
        this, "lvButtons_H3", QStringLiteral("Close"), 5820, 4560, 1455, 375, WindowFont(times, 9), kButtonFace);

    Image1 = PlaceControl<QLabel>(this, "Image1", 240, 240, 480, 480);
    Image1->setPixmap(QPixmap(QStringLiteral(":/resources/library16.png")).scaled(32, 32));

    ChainTabOrder({REName, REtxt, lvButtons_H1, lvButtons_H2, lvButtons_H3, RegExList, RepTxt, DelBtn});

    connect(RegExList, &QListWidget::itemSelectionChanged, this, &RegExLibFrm::RegExList_Click);
    // A click on the row already selected changes no selection, so this second signal is what
    // refills boxes the user has edited. The first one covers moves by keyboard.
    connect(RegExList, &QListWidget::itemClicked, this, &RegExLibFrm::RegExList_Click);
    connect(RegExList, &QListWidget::itemDoubleClicked, this, &RegExLibFrm::RegExList_DblClick);
    connect(lvButtons_H1, &QPushButton::clicked, this, &RegExLibFrm::lvButtons_H1_Click);
    connect(lvButtons_H2, &QPushButton::clicked, this, &RegExLibFrm::lvButtons_H2_Click);
    connect(DelBtn, &QPushButton::clicked, this, &RegExLibFrm::DelBtn_Click);
    connect(lvButtons_H3, &QPushButton::clicked, this, &RegExLibFrm::lvButtons_H3_Click);
    LoadedForms::Instance().Register(this);
}

RegExLibFrm::~RegExLibFrm() {
    FormSlot<RegExLibFrm>::Forget(this);
}

void RegExLibFrm::keyPressEvent(QKeyEvent* event) {
    // Esc closes nothing here: the window has no cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // QDialog's own handler would turn Esc into a reject, which is why Esc must not get this far;
    // the other keys keep its handling.
    QDialog::keyPressEvent(event);
}

// Closing ends the modal loop started in ChooseFromLibrary and leads to the object's deletion, so
// handlers set the hand-over values before they call this.
void RegExLibFrm::Unload() {
    close();
}

// Gives -1 when nothing is selected. Single selection mode means that the first selected item is
// the only one.
int RegExLibFrm::SelectedIndex() const {
    const QList<QListWidgetItem*> selected = RegExList->selectedItems();
    return selected.isEmpty() ? -1 : RegExList->row(selected.first());
}

QList<LibraryEntry> RegExLibFrm::Entries() const {
    QList<LibraryEntry> entries;
    entries.reserve(RegExList->count() + unlisted_.size());
    // The name is read from the list item and the other two fields from the sequences at the same
    // row. A row beyond their end would give empty strings rather than fail.
    for (int i = 0; i < RegExList->count(); ++i)
        entries.append({RegExList->item(i)->text(), LibFinds.value(i), LibReps.value(i)});
    return entries + unlisted_;
}

void RegExLibFrm::LoadExpressionLibrary() {
    try {
        // The file is read before anything is cleared, so a read that throws leaves the list and
        // the sequences as they were.
        std::optional<LoadedLibrary> library = ReadLibraryFile(LibraryFilePath());
        if (!library) return;
        QStringList names;
        // If this drops a selection, RegExList_Click runs, finds no row and leaves the edit boxes
        // alone. The user's texts thus survive the reload after a save.
        RegExList->clear();
        LibFinds.clear();
        LibReps.clear();
        for (const LibraryEntry& e : library->Entries) {
            names.append(e.Name);
            LibFinds.append(e.Pattern);
            LibReps.append(e.Replacement);
        }
        RegExList->addItems(names);
        unlisted_ = library->Unlisted;
        if (!unlisted_.isEmpty()) MsgBox(UnlistedEntriesNotice(), MsgIcon::Exclamation);
    } catch (const std::exception& e) {
        MsgBox(LibraryLoadFailure(e), MsgIcon::Exclamation);
    }
}

void RegExLibFrm::RegExList_Click() {
    const int i = SelectedIndex();
    if (i < 0) return;
    REtxt->setText(LibFinds.value(i));
    RepTxt->setText(LibReps.value(i));
    REName->setText(RegExList->item(i)->text());
}

void RegExLibFrm::RegExList_DblClick() {
    const int i = SelectedIndex();
    if (i < 0) return;
    // Takes the stored entry, not the edit boxes. The Use button does the opposite and hands over
    // the boxes, so a changed expression can be used without being saved.
    App().LibFindText = LibFinds.value(i);
    App().LibRepText = LibReps.value(i);
    Unload();
}

void RegExLibFrm::lvButtons_H1_Click() {
    App().LibFindText = REtxt->text();
    App().LibRepText = RepTxt->text();
    Unload();
}

void RegExLibFrm::lvButtons_H2_Click() {
    const LibraryEntry entry{REName->text(), REtxt->text(), RepTxt->text()};
    if (entry.Pattern.isEmpty()) {
        MsgBox(QStringLiteral("Please enter a Regular Expression to save"));
        return;
    }
    // Only the test ignores the outer spaces; the name is stored with them.
    if (TrimBlanks(entry.Name).isEmpty()) {
        MsgBox(QStringLiteral("Please enter a name for the Regular Expression"));
        return;
    }
    // A TAB or a line break would split the entry's line when the file is read again.
    for (const auto& [text, what] : {std::pair{entry.Name, "name"},
                                     std::pair{entry.Pattern, "regular expression"},
                                     std::pair{entry.Replacement, "replacement text"}}) {
        if (!HoldsFieldBreak(text)) continue;
        MsgBox(QStringLiteral("The %1 holds a TAB or a line break, which the library cannot store. Nothing was "
                              "saved.")
                   .arg(QLatin1String(what)));
        return;
    }
    const QString key = entry.Name.toLower();
    for (int i = 0; i < RegExList->count(); ++i) {
        if (RegExList->item(i)->text().toLower() != key) continue;
        if (MsgBox(QStringLiteral("This already exists. Update '") + entry.Name + QStringLiteral("' ?"),
                   MsgIcon::Question,
                   MsgButtons::YesNo) == MsgResult::Yes)
            UpdateLibraryEntry(i);
        // Yes or no, the save ends at the first matching name, so the entry is not appended as
        // well.
        return;
    }
    try {
        AppendLibraryEntry(LibraryFilePath(), entry);
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Error saving file"), MsgIcon::Exclamation);
        return;
    }
    LoadExpressionLibrary();
    // A failed append has returned above, so the flag is set only once the file has changed.
    App().LibraryChanged = true;
    MsgBox(entry.Name + QStringLiteral(" saved."), MsgIcon::Information);
}

// Index must be a row of the list. Entries puts the listed rows first, so the row is also the
// position in the full sequence. The other lines are written as last loaded, not as the file may
// read by now.
void RegExLibFrm::UpdateLibraryEntry(int Index) {
    try {
        QList<LibraryEntry> entries = Entries();
        entries[Index] = {REName->text(), REtxt->text(), RepTxt->text()};
        RewriteLibraryFile(LibraryFilePath(), entries);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error updating entry in library: ") + ErrorDescription(e));
        return;
    }
    LoadExpressionLibrary();
    App().LibraryChanged = true;
}

void RegExLibFrm::DelBtn_Click() {
    const int i = SelectedIndex();
    if (i < 0) return;
    if (MsgBox(QStringLiteral("Remove '") + RegExList->item(i)->text() + QStringLiteral("' from library?"),
               MsgIcon::Question,
               MsgButtons::YesNo) != MsgResult::Yes)
        return;
    try {
        QList<LibraryEntry> entries = Entries();
        // Removal goes by row and not by name, so another entry with the same name stays.
        entries.removeAt(i);
        RewriteLibraryFile(LibraryFilePath(), entries);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error deleting entry from library: ") + ErrorDescription(e));
        return;
    }
    // The reload can bring an unlisted entry into view: of 32768 entries one was beyond the bound,
    // and after a removal all 32767 fit.
    LoadExpressionLibrary();
    App().LibraryChanged = true;
}

void RegExLibFrm::lvButtons_H3_Click() {
    Unload();
}

std::optional<LibraryChoice> ChooseFromLibrary(QWidget* opener, const QString& findText, const QString& repText) {
    // The dialog is deleted when it closes, and the guarded pointer then turns null, which makes
    // the check after exec possible.
    QPointer<RegExLibFrm> library = RegExLibFrm::Instance();
    library->REtxt->setText(findText);
    library->RepTxt->setText(repText);
    AppState& s = App();
    // A pair left from an earlier choice would otherwise be returned when the user just closes the
    // window.
    s.LibFindText.clear();
    s.LibRepText.clear();
    if (opener) {
        const QRect area = opener->frameGeometry();
        // Half the dialog's own size is taken off the centre point, because move expects the top
        // left corner.
        library->move(area.center() - QPoint(library->width() / 2, library->height() / 2));
    }
    library->exec();
    if (library) library->close();  // closed by any way out; this covers a window hidden by code
    // The pattern alone decides. An empty replacement is a valid choice and is handed on.
    if (s.LibFindText.isEmpty()) return std::nullopt;
    return LibraryChoice{s.LibFindText, s.LibRepText};
}
