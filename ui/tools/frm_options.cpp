/*
 * Builds the options dialog, fills it from the shared settings in App() and writes the controls
 * back to them on OK or Apply. The constructor lays out and connects the controls, then Form_Load
 * fills them, so the change slots already run during loading. Edits to the number boxes pass
 * through Normalise, which rewrites the text by the box's rule; ApplyOptions later rounds and
 * range-checks those texts before storing them. The history buttons bypass this path and act on
 * the main window at once. OK and Cancel both end in Unload, which gives up the single instance
 * before closing.
 */
#include "ui/tools/frm_options.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/settings_store.h"
#include "platform/control_builders.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include "platform/window_font.h"
#include "ui/main/rep_form.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

// In twips, 1440 to the inch: at 96 dots per inch the client area is 474 by 426 pixels.
constexpr double kClientWidth = 7110;
constexpr double kClientHeight = 6390;
// Blue is the high byte here, the reverse of Qt's 0xRRGGBB order; handed straight to QColor this
// value would give red.
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kHistoryBack = 0xC0C0C0;

// The decimal text of a number: no leading blank, no leading zeros, no trailing zeros after a
// decimal point ("12", "7", "1.5", "-5").
QString DecimalText(double v) {
    if (v == 0) return QStringLiteral("0");  // also for -0
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 gives "0.3". From 1e15 up the
    // text takes an exponent, which toUpper turns into "1E+15".
    return QString::number(v, 'g', 15).toUpper();
}

// The box's number; nothing when it lies beyond what any number can hold.
std::optional<double> BoxNumber(const QString& text) {
    try {
        // The text-change slots come through here, and an exception must not escape from a slot
        // into Qt's event handling; hence the empty result.
        return LeadingNumber(text);
    } catch (const VbError&) {
        return std::nullopt;
    }
}

// Only a sign, a point or both, blanks aside: the start of a number such as "-5" or ".5" that is
// still being typed.
bool IsNumberStart(const QString& text) {
    static const QStringList kStarts = {QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("."),
                                        QStringLiteral("-."), QStringLiteral("+.")};
    // Blanks are removed from a copy, so "- ." counts as "-.". An empty text is not in the list
    // and goes on to the box's rule.
    return kStarts.contains(QString(text).remove(u' '));
}

// Replaces the box's text by the rule's text for its number, unless it is the start of a number. The caret keeps its distance from
// the end of the text, so that typing goes on where it was. A text whose number is too large for
// any number is left as typed; Apply then keeps the setting.
void Normalise(QLineEdit* box, QString (*rule)(double)) {
    const QString text = box->text();
    if (IsNumberStart(text)) return;
    const std::optional<double> n = BoxNumber(text);
    if (!n) return;
    const QString normal = rule(*n);
    // This ends the recursion: setText below fires the change slot, which calls Normalise again. A
    // rule must therefore return its own output unchanged, or the two would keep calling each
    // other.
    if (normal == text) return;
    // Measured before setText, which moves the caret to the end. In "012" with the caret before
    // the 2 the distance is 1, so in "12" the caret lands at 1, again before the 2.
    const int fromEnd = int(text.size()) - box->cursorPosition();
    box->setText(normal);  // its change handler finds the text already normal
    // The limit of 0 matters when leading characters vanish: with the caret at the start of "0012"
    // the distance is 4, and 2 - 4 would be negative.
    box->setCursorPosition(std::max(0, int(normal.size()) - fromEnd));
}

// Raises anything below 1 to 1, so 0 and -5 both give "1". Fractions above that stay, as in "2.5",
// until ApplyOptions rounds them.
QString AtLeastOne(double n) {
    return n < 1 ? QStringLiteral("1") : DecimalText(n);
}
// Sets no lower limit: zero and negative numbers pass, and just their spelling is made uniform.
QString AnyNumber(double n) {
    return DecimalText(n);
}
// A size below 1 falls back to 10, not to the nearest allowed size: typing 0 shows "10".
QString FontSize(double n) {
    return n < 1 ? QStringLiteral("10") : DecimalText(n);
}

QLabel* MakeHeading(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                    double height, uint32_t color) {
    QLabel* label = PlaceLabel(parent, name, caption, left, top, width, height);
    label->setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    SetForeColor(label, color);
    return label;
}

// Asks the history question and on Yes empties the main window's box, list and text.
void ClearHistory(const QString& question, QComboBox* RepForm::*box) {
    if (MsgBox(question, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes) return;
    RepForm* form = RepForm::Existing();
    if (!form) return;
    // The box is passed as a pointer to member, so callers can name it without a main window; it
    // is bound to the form after the null check.
    QComboBox* combo = form->*box;
    combo->clear();
    // The text in the edit field need not be one of the items, so it is emptied separately.
    combo->setEditText(QString());
}

}  // namespace

frmOptions* frmOptions::Instance() {
    // Creation and loading are separate steps: the constructor makes the controls that Form_Load
    // then fills.
    return FormSlot<frmOptions>::Get([] { return new frmOptions; }, [](frmOptions* form) { form->Form_Load(); });
}

frmOptions* frmOptions::Existing() {
    return FormSlot<frmOptions>::Existing();
}

frmOptions::frmOptions() {
    setObjectName(QStringLiteral("frmOptions"));
    // QDialog::reject, which Unload calls, also deletes a dialog that has this attribute, so
    // nobody deletes the instance by hand.
    setAttribute(Qt::WA_DeleteOnClose, true);
    // A fixed dialog border without minimise or maximise box, kept out of the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPxY(kClientHeight));
    setModal(true);
    CreateControls();
    LoadedForms::Instance().Register(this);
}

frmOptions::~frmOptions() {
    // Unload has already done this on the usual way out; here it covers a dialog destroyed without
    // Unload, whose pointer would otherwise stay in the slot.
    FormSlot<frmOptions>::Forget(this);
}

// Coordinates are in twips and relative to the parent. Label1 at 300, 120 inside PicFrame at 180,
// 840 thus stands at 480, 960 in the dialog.
void frmOptions::CreateControls() {
    const QFont sansSerif = WindowFont(QStringLiteral("MS Sans Serif"), 8.25);
    setFont(sansSerif);

    Image1 = PlaceControl<QLabel>(this, "Image1", 180, 120, 480, 480);
    Image1->setPixmap(QPixmap(QStringLiteral(":/resources/scrivelmoor.png")));
    Label7 = PlaceLabel(this, "Label7", QStringLiteral("Scrivelmoor Options Page"), 720, 180, 0, 0);
    Label7->setFont(WindowFont(QStringLiteral("Trebuchet MS"), 12, true));
    SetForeColor(Label7, kBlue);
    // The label is placed with no size and measured here, after its font is set, because the size
    // depends on that font.
    Label7->adjustSize();

    PicFrame = PlaceContainer(this, "PicFrame", 180, 840, 6735, 4575);
    QFrame* f = PicFrame;
    Label1 = MakeHeading(f, "Label1", QStringLiteral("Finding"), 300, 120, 2295, 255, kBlue);
    ScanSubchk = PlaceCheckBox(f, "ScanSubchk", QStringLiteral("Scan Subfolders"), 300, 360, 2055, 255);
    ClearTxtChk =
        PlaceCheckBox(f, "ClearTxtChk", QStringLiteral("Clear text window before extracting"), 300, 600, 3135, 255);
    Label2 = MakeHeading(f, "Label2", QStringLiteral("Replacing"), 300, 1200, 2295, 255, kBlue);
    createBakChk = PlaceCheckBox(
        f, "createBakChk", QStringLiteral("Create .bak (backup) files when replacing."), 300, 1440, 3315, 255);
    Label3 = MakeHeading(f, "Label3", QStringLiteral("Text Preview"), 300, 2040, 1455, 255, kBlue);
    HppTxt = PlaceControl<QLineEdit>(f, "HppTxt", 300, 2280, 855, 285);
    Label4 = PlaceLabel(f, "Label4", QStringLiteral("Max Number of hits per page / per file"), 1380, 2280, 3435, 255);
    EndPrevTxt = PlaceControl<QLineEdit>(f, "EndPrevTxt", 300, 2520, 855, 285);
    Label5 = PlaceLabel(f, "Label5", QStringLiteral("Max chars before/after found text"), 1380, 2520, 2655, 255);
    BetPrevTxt = PlaceControl<QLineEdit>(f, "BetPrevTxt", 300, 2760, 855, 285);
    Label6 = PlaceLabel(f, "Label6", QStringLiteral("Max chars between found texts"), 1380, 2760, 2535, 255);
    LineNosChk = PlaceCheckBox(f, "LineNosChk", QStringLiteral("Show Line Numbers"), 300, 3120, 3015, 315);
    Label8 = MakeHeading(f, "Label8", QStringLiteral("Preview Font:"), 300, 3600, 1575, 255, 0x000000);
    // Both font boxes are editable, so a family or size that is not listed can be typed.
    Combo1 = PlaceEditableCombo(f, "Combo1", 300, 3900, 2415, 315);
    Combo2 = PlaceEditableCombo(f, "Combo2", 2940, 3900, 975, 315);
    Label9 = MakeHeading(f, "Label9", QStringLiteral("History"), 4440, 120, 1275, 255, kBlue);
    cmdClearFindHist = PlaceButton(
        f, "cmdClearFindHist", QStringLiteral("Clear Find History"), 4440, 420, 1815, 375, sansSerif, kHistoryBack);
    cmdClearRepHist = PlaceButton(
        f, "cmdClearRepHist", QStringLiteral("Clear Replace History"), 4440, 840, 1815, 375, sansSerif, kHistoryBack);
    cmdClearfolderHist = PlaceButton(f,
                                     "cmdClearfolderHist",
                                     QStringLiteral("Clear Folder History"),
                                     4440,
                                     1260,
                                     1815,
                                     375,
                                     sansSerif,
                                     kHistoryBack);

    // Our fonts are a little wider than the Windows ones: a caption that does not fit widens its box
    // within the frame.
    for (QCheckBox* box : {ScanSubchk, ClearTxtChk, createBakChk, LineNosChk}) {
        // The space from the box's left edge to the frame's inner right edge. With 449 pixels
        // inside and the box at 20, a caption can have up to 429.
        const int room = PicFrame->contentsRect().width() - box->x();
        if (box->sizeHint().width() > box->width()) box->resize(std::min(box->sizeHint().width(), room), box->height());
    }

    CmdOK = PlaceButton(this, "CmdOK", QStringLiteral("OK"), 240, 5760, 1335, 375, sansSerif, kButtonFace);
    CmdApply = PlaceButton(this, "CmdApply", QStringLiteral("Apply"), 1680, 5760, 1335, 375, sansSerif, kButtonFace);
    CmdCancel = PlaceButton(this, "CmdCancel", QStringLiteral("Cancel"), 3180, 5760, 1335, 375, sansSerif, kButtonFace);

    // The keyboard order differs from the screen order: the dialog buttons OK, Cancel and Apply
    // come first, and the size box precedes the font box.
    ChainTabOrder({CmdOK,
                   CmdCancel,
                   CmdApply,
                   createBakChk,
                   ScanSubchk,
                   HppTxt,
                   EndPrevTxt,
                   BetPrevTxt,
                   Combo2,
                   Combo1,
                   ClearTxtChk,
                   cmdClearFindHist,
                   cmdClearRepHist,
                   cmdClearfolderHist,
                   LineNosChk});

    connect(CmdOK, &QPushButton::clicked, this, &frmOptions::CmdOK_Click);
    connect(CmdApply, &QPushButton::clicked, this, &frmOptions::CmdApply_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &frmOptions::CmdCancel_Click);
    connect(cmdClearFindHist, &QPushButton::clicked, this, &frmOptions::cmdClearFindHist_Click);
    connect(cmdClearRepHist, &QPushButton::clicked, this, &frmOptions::cmdClearRepHist_Click);
    connect(cmdClearfolderHist, &QPushButton::clicked, this, &frmOptions::cmdClearfolderHist_Click);
    // textChanged also fires for setText from code, unlike textEdited, so loading, Normalise and
    // ApplyOptions all set off these slots.
    connect(HppTxt, &QLineEdit::textChanged, this, &frmOptions::HppTxt_Change);
    connect(EndPrevTxt, &QLineEdit::textChanged, this, &frmOptions::EndPrevTxt_Change);
    connect(BetPrevTxt, &QLineEdit::textChanged, this, &frmOptions::BetPrevTxt_Change);
    connect(Combo1, &QComboBox::editTextChanged, this, &frmOptions::Combo1_Change);
    connect(Combo2, &QComboBox::editTextChanged, this, &frmOptions::Combo2_Change);
    connect(Combo1, &QComboBox::activated, this, &frmOptions::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &frmOptions::Combo2_Click);
    connect(ScanSubchk, &QCheckBox::toggled, this, &frmOptions::ScanSubchk_Click);
    connect(ClearTxtChk, &QCheckBox::toggled, this, &frmOptions::ClearTxtChk_Click);
    connect(createBakChk, &QCheckBox::toggled, this, &frmOptions::createBakChk_Click);
    connect(LineNosChk, &QCheckBox::toggled, this, &frmOptions::LineNosChk_Click);
}

void frmOptions::LoadFontList() {
    QStringList& list = App().FontList;
    // A filled list is kept as it is, so the font system is not asked again on later openings.
    if (!list.isEmpty()) return;
    // A family that several foundries supply is listed once for each, as "C059 [urw]": the list
    // holds the family's own name, which the font system resolves.
    static const QRegularExpression kFoundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QSet<QString> seen;
    for (const QString& listed : QFontDatabase::families()) {
        // The pattern also takes the blanks before the bracket. Two entries "C059 [a]" and "C059
        // [b]" both become "C059", and the second is dropped through `seen`, while the list keeps
        // the font system's order.
        const QString family = QString(listed).remove(kFoundry);
        if (family.isEmpty() || seen.contains(family)) continue;
        seen.insert(family);
        list.append(family);
    }
}

void frmOptions::Form_Load() {
    // A reference, not a copy, so it sees the FontList that LoadFontList may fill next.
    const AppState& s = App();
    LoadFontList();
    Combo1->addItems(s.FontList);
    Combo2->addItems({QStringLiteral("8"), QStringLiteral("9")});
    // With 8 and 9 this makes 18 sizes: 10 to 40 in steps of 2.
    for (int size = 10; size <= 40; size += 2) Combo2->addItem(QString::number(size));
    // The change slot applies the box's rule here too: a stored LinePrev of 0 is shown as "1",
    // while the setting stays 0 until it is applied.
    HppTxt->setText(QString::number(s.LinePrev));
    EndPrevTxt->setText(QString::number(s.EndPrev));
    BetPrevTxt->setText(QString::number(s.MidPrev));
    ScanSubchk->setChecked(s.ScanSub);
    createBakChk->setChecked(s.Baks);
    ClearTxtChk->setChecked(s.ClrTxt);
    LineNosChk->setChecked(s.ShowLineNos);
    // Must follow addItems: the first item added to an empty combo box becomes current and puts
    // its own text in the edit field.
    Combo1->setEditText(s.Fname);
    Combo2->setEditText(QString::number(s.Fsize));
    // Filling the boxes enabled Apply.
    CmdApply->setEnabled(false);
}

void frmOptions::showEvent(QShowEvent* event) {
    // Centred over the main window.
    if (const RepForm* owner = RepForm::Existing(); owner && owner->isVisible()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        // move() takes the position of the outer frame, title bar included, so the centring is
        // done on frameGeometry. Without a visible main window the position is left alone.
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void frmOptions::ApplyOptions() {
    AppState& s = App();
    if (Combo1->currentText().isEmpty()) Combo1->setEditText(QStringLiteral("Arial"));
    s.Fname = Combo1->currentText();

    // A number beyond the 32-bit range keeps the setting's value; the box shows that value again.
    struct Whole {
        QLineEdit* box;
        QString (*rule)(double);
        int32_t& setting;
        QString caption;
    };
    const Whole wholes[] = {{Combo2->lineEdit(), FontSize, s.Fsize, QStringLiteral("Preview font size")},
                            {HppTxt, AtLeastOne, s.LinePrev, Label4->text()},
                            {EndPrevTxt, AnyNumber, s.EndPrev, Label5->text()},
                            {BetPrevTxt, AnyNumber, s.MidPrev, Label6->text()}};
    QStringList kept;
    for (const Whole& w : wholes) {
        // A number never finished counts as 0, under the box's own rule.
        if (IsNumberStart(w.box->text())) w.box->setText(w.rule(0));
        const QString text = w.box->text();
        const std::optional<double> n = BoxNumber(text);
        if (n) {
            // Rounding comes before the range check, so 2147483647.4 is still accepted. Halves go
            // to the even neighbour: 2.5 is stored as 2, 3.5 as 4.
            const double r = RoundHalfEven(*n);
            // Compared as a double, because converting an out-of-range double to int32_t is
            // undefined behaviour.
            if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max()) {
                w.setting = int32_t(r);
                continue;
            }
        }
        // Reached when the number was unreadable or out of range. With 50 stored and 3000000000
        // typed, the line says that the box keeps 50 and names the limits -2147483648 and
        // 2147483647.
        kept << QStringLiteral("\"%1\" keeps %2: %3 is outside the range %4 to %5.")
                    .arg(w.caption, QString::number(w.setting), text.trimmed())
                    .arg(std::numeric_limits<int32_t>::min())
                    .arg(std::numeric_limits<int32_t>::max());
        w.box->setText(QString::number(w.setting));
    }

    // The switches are stored even if a number above was refused; one bad box does not hold back
    // the rest.
    s.ScanSub = ScanSubchk->isChecked();
    s.Baks = createBakChk->isChecked();
    s.ClrTxt = ClearTxtChk->isChecked();
    s.ShowLineNos = LineNosChk->isChecked();
    // Comes after all the assignments, so that the preview is drawn with the new values.
    if (!s.PreviewAll) {
        if (RepForm* form = RepForm::Existing()) form->ShowPreview();
    }
    // Shown last and as one message with a line per refused box, when the settings are already in
    // place.
    if (!kept.isEmpty()) MsgBox(kept.join(QStringLiteral("\r\n")), MsgIcon::Information);
}

void frmOptions::Unload() {
    // Done before closing, so that Existing() no longer returns a dialog that is on its way out.
    FormSlot<frmOptions>::Forget(this);
    // The base version must be named: the override calls CmdCancel_Click, which calls Unload
    // again, without end.
    QDialog::reject();
}

void frmOptions::EnableApply() {
    // Apply goes off again at the end of Form_Load and after CmdApply_Click.
    CmdApply->setEnabled(true);
}

void frmOptions::CmdOK_Click() {
    ApplyOptions();
    // The dialog goes away even if a number was refused; the user has seen the message by then.
    // Nothing may use the dialog after this call.
    Unload();
}

void frmOptions::CmdApply_Click() {
    ApplyOptions();
    // Must follow ApplyOptions, which can rewrite boxes and so switch Apply on again through their
    // change slots.
    CmdApply->setEnabled(false);
}

void frmOptions::CmdCancel_Click() {
    // Settings stored by an earlier Apply stay, as do histories already cleared.
    Unload();
}

void frmOptions::reject() {
    // QDialog calls reject for Esc and from its close event, so both take the same way out as the
    // Cancel button.
    CmdCancel_Click();
}

void frmOptions::cmdClearFindHist_Click() {
    // Takes effect as soon as the question is answered with Yes; neither Apply nor Cancel has a
    // part in it.
    ClearHistory(QStringLiteral("Clear Find History - Sure?"), &RepForm::FindText);
}

void frmOptions::cmdClearRepHist_Click() {
    ClearHistory(QStringLiteral("Clear Replace History - Sure?"), &RepForm::RepText);
}

void frmOptions::cmdClearfolderHist_Click() {
    ClearHistory(QStringLiteral("Clear Folder History - Sure?"), &RepForm::StartDir);
}

void frmOptions::HppTxt_Change() {
    EnableApply();
    // May re-enter this slot once through setText; the second run finds the text normal and stops.
    Normalise(HppTxt, AtLeastOne);
}

void frmOptions::EndPrevTxt_Change() {
    EnableApply();
    Normalise(EndPrevTxt, AnyNumber);
}

void frmOptions::BetPrevTxt_Change() {
    EnableApply();
    Normalise(BetPrevTxt, AnyNumber);
}

void frmOptions::Combo1_Change() {
    EnableApply();
}

void frmOptions::Combo2_Change() {
    // Works on the combo box's inner line edit, which holds the caret that Normalise has to
    // restore.
    Normalise(Combo2->lineEdit(), FontSize);
    EnableApply();
}

void frmOptions::Combo1_Click() {
    // Picking the entry that is already shown changes no text, so Combo1_Change stays silent; this
    // slot still enables Apply.
    EnableApply();
}

void frmOptions::Combo2_Click() {
    EnableApply();
}

void frmOptions::ScanSubchk_Click() {
    // The new state stays in the check box until ApplyOptions reads it; the same holds for the
    // other three.
    EnableApply();
}

void frmOptions::ClearTxtChk_Click() {
    EnableApply();
}

void frmOptions::createBakChk_Click() {
    EnableApply();
}

void frmOptions::LineNosChk_Click() {
    EnableApply();
}
