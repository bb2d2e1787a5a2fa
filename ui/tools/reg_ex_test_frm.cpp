/*
 * Tries a regular expression on a text, listing the matches in one pane and showing the text after
 * replacement in another. With dynamic update on, a change to the pattern, the test text or the
 * case option runs both tests, while a change to the replacement runs only the replacing one; the
 * Update button runs both in any case. Both tests read TestText, a cached string that keeps the
 * line ends the edit box does not hold. The test text is typed or loaded from a file, and the
 * pattern and replacement can also come from the library window.
 */
#include "ui/tools/reg_ex_test_frm.h"
#include "app/loaded_forms.h"
#include "engine/find_replace.h"
#include "platform/control_builders.h"
#include "platform/file_dialog.h"
#include "platform/file_functions.h"
#include "platform/message_box.h"
#include "platform/reg_exp.h"
#include "platform/rich_text_box.h"
#include "platform/text_codec.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/window_font.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <climits>
#include <limits>

namespace {

constexpr double kClientWidth = 9195;
constexpr double kClientHeight = 9990;
// Limits what the pane lists, not what is counted.
constexpr int kListedMatches = 100;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kPaneBack = 0xC0FFFF;

const QString kRegexError = QStringLiteral("Error in Regular Expression!");

// The regular-expression object of one test.
RegExp TestRegExp(const QString& pattern, bool caseSensitive) {
    // Both tests build their object here, so the listed matches and the replaced text follow the
    // same options.
    RegExp re;
    re.Pattern = pattern;
    re.Multiline = true;
    re.Global = true;
    re.IgnoreCase = !caseSensitive;
    return re;
}

// The kind of the first line break in a text (CR LF, CR or LF); LF when it has none.
QString FirstLineBreak(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) return QStringLiteral("\n");
        // A CR is met before the LF that follows it, so looking one character ahead is enough to
        // tell the kinds apart: "a\r\nb" stops at index 1 and gives CR LF.
        if (text[i] == QLatin1Char('\r'))
            return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n")
                                                                           : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

QLabel* MakeBlueLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                      double height) {
    QLabel* label = PlaceLabel(parent, name, caption, left, top, width, height, Qt::AlignRight);
    label->setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    SetForeColor(label, kBlue);
    return label;
}

RichTextBox* MakePane(QWidget* parent, const char* name, double left, double top, double width, double height,
                      uint32_t back) {
    auto* box = PlaceControl<RichTextBox>(parent, name, left, top, width, height);
    box->setFont(WindowFont(QStringLiteral("Courier New"), 9));
    SetBackColor(box, QPalette::Base, back);
    return box;
}

}  // namespace

RegExTestFrm* RegExTestFrm::Instance() {
    return FormSlot<RegExTestFrm>::Get([] { return new RegExTestFrm; });
}

RegExTestFrm* RegExTestFrm::Existing() {
    return FormSlot<RegExTestFrm>::Existing();
}

RegExTestFrm::RegExTestFrm() {
    setObjectName(QStringLiteral("RegExTestFrm"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    // A fixed single border with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Test Regular Expressions"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/tester32.png")));
    setFixedSize(TwipsToPx(kClientWidth), TwipsToPxY(kClientHeight));
    CreateControls();
    LoadedForms::Instance().Register(this);
}

RegExTestFrm::~RegExTestFrm() {
    FormSlot<RegExTestFrm>::Forget(this);
}

void RegExTestFrm::CreateControls() {
    const QFont buttonFont = WindowFont(QStringLiteral("Times New Roman"), 9);
    const QFont boxFont = WindowFont(QStringLiteral("Courier New"), 8.25);
    setFont(WindowFont(QStringLiteral("MS Sans Serif"), 8.25));

    CaseChk = PlaceCheckBox(this, "CaseChk", QStringLiteral("Case Sensitive"), 1920, 120, 1575, 255);
    DynUpdChk = PlaceCheckBox(this, "DynUpdChk", QStringLiteral("Dynamic Update"), 3720, 120, 1575, 255);
    // Checked before the signals are connected, so no test runs while the controls are still being
    // made.
    DynUpdChk->setChecked(true);
    Label1 = MakeBlueLabel(this, "Label1", QStringLiteral("Regular Expression"), 0, 480, 1815, 255);
    FText = PlaceControl<QLineEdit>(this, "FText", 1920, 480, 6555, 345);
    FText->setFont(boxFont);
    // A line edit cuts its text at 32767 characters by default, which would silently shorten a
    // long pattern.
    FText->setMaxLength(std::numeric_limits<int>::max());
    ShowLibBtn = PlaceButton(this, "ShowLibBtn", QStringLiteral("..."), 8580, 480, 375, 375, buttonFont, 0xC0FFC0);
    ShowLibBtn->setToolTip(QStringLiteral("Regular Expression Library"));
    Label3 = MakeBlueLabel(this, "Label3", QStringLiteral("Replace Text"), 0, 960, 1815, 255);
    RText = PlaceControl<QLineEdit>(this, "RText", 1920, 900, 6555, 345);
    RText->setFont(boxFont);
    RText->setMaxLength(std::numeric_limits<int>::max());
    Label2 = MakeBlueLabel(this, "Label2", QStringLiteral("Test Text"), 60, 1500, 1755, 255);
    InText = PlaceControl<QPlainTextEdit>(this, "InText", 1920, 1440, 6555, 2415);
    InText->setFont(WindowFont(QStringLiteral("Courier New"), 9));
    InText->setLineWrapMode(QPlainTextEdit::NoWrap);
    LoadTxt = PlaceButton(this, "LoadTxt", QStringLiteral("..."), 8580, 1440, 375, 375, buttonFont, kButtonFace);
    LoadTxt->setToolTip(QStringLiteral("Load Text File"));
    Label5 = MakeBlueLabel(this, "Label5", QStringLiteral("Elements Found"), 0, 4140, 1815, 255);
    foundlbl = MakeBlueLabel(this, "foundlbl", QStringLiteral("(0)"), 120, 4440, 1695, 255);
    FRes = MakePane(this, "FRes", 1920, 4020, 6555, 2655, kPaneBack);
    Label4 = MakeBlueLabel(this, "Label4", QStringLiteral("Text with Replacements"), 120, 6900, 1695, 495);
    Label4->setWordWrap(true);
    RRes = MakePane(this, "RRes", 1920, 6840, 6555, 2355, kPaneBack);
    UpdateBtn =
        PlaceButton(this, "UpdateBtn", QStringLiteral("Update"), 2640, 9420, 1695, 375, buttonFont, kButtonFace);
    ClsBtn = PlaceButton(this, "ClsBtn", QStringLiteral("Close"), 5400, 9420, 1695, 375, buttonFont, kButtonFace);
    // At 25 pixels the caption "..." and the icon do not both fit: the buttons show the icon, and
    // keep the caption as their accessible name.
    SetButtonPicture(ShowLibBtn, QStringLiteral(":/resources/library16.png"));
    SetButtonPicture(LoadTxt, QStringLiteral(":/resources/folder16.png"));
    for (QPushButton* b : {ShowLibBtn, LoadTxt}) {
        // The name has to be taken before the next line empties the caption.
        b->setAccessibleName(b->text());
        b->setText(QString());
    }

    ChainTabOrder({FText, ShowLibBtn, RText, InText, LoadTxt, FRes, RRes, UpdateBtn, ClsBtn, CaseChk, DynUpdChk});

    connect(FText, &QLineEdit::textChanged, this, &RegExTestFrm::FText_Change);
    connect(RText, &QLineEdit::textChanged, this, &RegExTestFrm::RText_Change);
    connect(InText->document(), &QTextDocument::contentsChanged, this, &RegExTestFrm::InText_Change);
    connect(CaseChk, &QCheckBox::toggled, this, &RegExTestFrm::CaseChk_Click);
    connect(DynUpdChk, &QCheckBox::toggled, this, &RegExTestFrm::DynUpdChk_Click);
    connect(UpdateBtn, &QPushButton::clicked, this, &RegExTestFrm::UpdateBtn_Click);
    connect(LoadTxt, &QPushButton::clicked, this, &RegExTestFrm::LoadTxt_Click);
    connect(ShowLibBtn, &QPushButton::clicked, this, &RegExTestFrm::ShowLibBtn_Click);
    connect(ClsBtn, &QPushButton::clicked, this, &RegExTestFrm::ClsBtn_Click);
}

void RegExTestFrm::ShowModeless() {
    // A minimised window would stay minimised under a plain show.
    if (isMinimized()) showNormal();
    else show();
    // Centred at the first showing only. A window hidden by its Close button comes back where the
    // user had left it.
    if (!centred_) {
        // Centred on the screen once its frame is known.
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    raise();
    activateWindow();
}

QString RegExTestFrm::TestText() const {
    // The flag is cleared by an edit in the box. Until then the same string serves every test, so
    // a run of both tests builds it at most once.
    if (!testTextValid_) {
        // The box keeps each line break as one block separator.
        testText_ = InText->document()->toRawText();
        // Separators are replaced by the break kind remembered from the last loaded text, so that
        // a pattern with \r or \n meets the same characters as in the file. With CR LF, "a" and
        // "b" on two lines become four characters, and match positions count both parts of the
        // break.
        if (lineBreak_.size() == 1) testText_.replace(QChar::ParagraphSeparator, lineBreak_.at(0));
        else testText_.replace(QChar::ParagraphSeparator, lineBreak_);
        testTextValid_ = true;
    }
    return testText_;
}

void RegExTestFrm::SetTestText(const QString& text) {
    // Remembered for later edits: from the first edit on, the text is rebuilt with this one kind,
    // even if the loaded text mixed several.
    lineBreak_ = FirstLineBreak(text);
    // The box keeps no line-end kinds of its own, so the text itself is what is tested.
    settingText_ = true;
    // Setting the text sends the change signal within this call. Without the flag InText_Change
    // would run the tests on text rebuilt from the box, before the loaded string is in place.
    InText->setPlainText(text);
    settingText_ = false;
    testText_ = text;
    testTextValid_ = true;
    // The change handler was held back above, so the tests are started here, once, after the cache
    // holds the new text.
    TestBothIfDynamic();
}

void RegExTestFrm::TestFind() {
    const QString pattern = FText->text();
    try {
        const RegExp re = TestRegExp(pattern, CaseChk->isChecked());
        FRes->Clear();
        // An empty pattern is not searched for: the pane stays empty and the count is blanked
        // rather than shown as zero.
        if (pattern.isEmpty()) {
            foundlbl->setText(QString());
            return;
        }
        const QString text = TestText();
        int count = 0;
        QList<std::pair<int, int>> listed;
        re.ForEachMatch(text, [&](int start, int length) {
            // Positions are kept for the first 100 matches only, while the count goes on to the
            // end, so a pattern with very many matches does not fill memory with them.
            if (count < kListedMatches) listed.append({start, length});
            ++count;
            return true;
        });
        foundlbl->setText(QStringLiteral("(%1)").arg(count));
        if (count == 0) return;
        // Colour and weight are set ahead of each insertion: the number plain and black, then the
        // match bold and blue. Each round must set both back, or the next number would look like a
        // match.
        for (qsizetype i = 0; i < listed.size(); ++i) {
            FRes->SetSelColor(VbColor(kBlack));
            FRes->SetSelBold(false);
            FRes->SetSelText(QString::number(i + 1) + QStringLiteral(") "));
            FRes->SetSelColor(VbColor(kBlue));
            FRes->SetSelBold(true);
            FRes->SetSelText(text.mid(listed[i].first, listed[i].second) + QStringLiteral(" \r\n"));
        }
        // With 130 matches the pane lists 100 and this line reports 30 more.
        if (count > kListedMatches) {
            FRes->SetSelColor(VbColor(kRed));
            FRes->SetSelText(QStringLiteral("... Plus %1 more. (Not shown)").arg(count - kListedMatches));
        }
        // The insertions leave the caret at the end, so it is put back for the list to be read
        // from its first match.
        FRes->SetSelStart(0);
    } catch (const std::exception&) {
        FRes->SetText(kRegexError);
    }
}

void RegExTestFrm::TestReplace() {
    try {
        const RegExp re = TestRegExp(FText->text(), CaseChk->isChecked());
        // Escapes typed in the replacement box are decoded before the expression object sees the
        // text; the box itself holds a single line.
        const QString replacement = DecodeReplacementEscapes(RText->text());
        RRes->SetText(re.Replace(TestText(), replacement));
    } catch (const std::exception&) {
        // The error is shown in the matches pane. When the replacing throws, the other pane keeps
        // its last result, since its text is set only afterwards.
        FRes->SetText(kRegexError);
    }
}

void RegExTestFrm::TestBothIfDynamic() {
    if (!DynUpdChk->isChecked()) return;
    // The finding test goes first because it clears the matches pane; in the other order it would
    // wipe an error that TestReplace had put there.
    TestFind();
    TestReplace();
}

void RegExTestFrm::FText_Change() {
    TestBothIfDynamic();
}

void RegExTestFrm::InText_Change() {
    if (settingText_) return;
    // Cleared even when dynamic update is off, so that a later press of Update tests the edited
    // text. It must come before the tests, which would otherwise get the old string.
    testTextValid_ = false;
    TestBothIfDynamic();
}

void RegExTestFrm::CaseChk_Click() {
    TestBothIfDynamic();
}

void RegExTestFrm::DynUpdChk_Click() {
    // The box already has its new state here: switching it on tests at once, and switching it off
    // does nothing.
    TestBothIfDynamic();
}

void RegExTestFrm::RText_Change() {
    // The matches do not depend on the replacement, so the list of them is left as it is.
    if (DynUpdChk->isChecked()) TestReplace();
}

void RegExTestFrm::UpdateBtn_Click() {
    TestFind();
    TestReplace();
}

void RegExTestFrm::LoadTxt_Click() {
    try {
        const QString path = OpenFileDialog(
            QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"), QString(), QString(), 0, this);
        // A dialog closed without a choice gives an empty path and leaves the test text alone.
        if (path.isEmpty()) return;
        // The bound keeps positions and lengths within int, the type in which ForEachMatch reports
        // them.
        const FileBytes file = ReadRegularFile(path, INT_MAX);
        // The exception serves only to reach the handler below, which shows one message for every
        // kind of failure.
        if (file.fault != FileBytes::Fault::None) throw VbError(VbErr::PathFileAccess);
        SetTestText(DecodeProgramText(file.bytes));
    } catch (const std::exception&) {
        MsgBox(QStringLiteral("Error Loading File"), MsgIcon::Exclamation);
    }
}

void RegExTestFrm::ShowLibBtn_Click() {
    // Setting the boxes runs their change handlers, as typing would.
    if (const auto choice = ChooseFromLibrary(this, FText->text(), RText->text())) {
        // With dynamic update on, a new pattern is first tested with the old replacement; the next
        // line then brings the replaced text up to date. A box whose text stays the same sends no
        // signal.
        FText->setText(choice->Find);
        RText->setText(choice->Replace);
    }
}

void RegExTestFrm::ClsBtn_Click() {
    // Only hides: the texts, the options and the window's position are still there at the next
    // showing. The title bar's close button goes through closeEvent instead and ends the form.
    hide();
}

void RegExTestFrm::closeEvent(QCloseEvent* event) {
    // Unloaded: the next opening starts from its starting state.
    FormSlot<RegExTestFrm>::Forget(this);
    // Accepting lets the delete-on-close attribute destroy the form. Qt does that later from the
    // event loop, so the slot is released above and not left to the destructor alone.
    event->accept();
}
