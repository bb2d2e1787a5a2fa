/*
 * Builds the window that collects extracted text and lets the user clear, save or hide it. Blocks
 * come in through AppendAtEnd, and the installed sink provider leads the extraction here. Closing
 * the window merely hides it, so its text lasts until the program shuts down; only then does a
 * close go through and delete the form.
 */
#include "ui/main/extract_form.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/control_builders.h"
#include "platform/control_geometry.h"
#include "platform/file_dialog.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/window_font.h"
#include "ui/main/rich_text_save.h"
#include <QCloseEvent>
#include <QPushButton>
#include <QStatusBar>

namespace {
// In twips: 17 pixels where a pixel is 15 twips.
constexpr double kStatusBarHeight = 255;

}  // namespace

ExtractForm* ExtractForm::Instance() {
    return FormSlot<ExtractForm>::Get([] { return new ExtractForm; });
}

ExtractForm* ExtractForm::Existing() {
    return FormSlot<ExtractForm>::Existing();
}

ExtractForm::ExtractForm() {
    setObjectName(QStringLiteral("ExtractForm"));
    // Takes effect only when closeEvent accepts the close, which it does during shutdown.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Extracted Text"));
    resize(TwipsToPx(5580), TwipsToPxY(5175));
    const QFont times = WindowFont(QStringLiteral("Times New Roman"), 9);
    ClearButton =
        PlaceButton(this, "ClearButton", QStringLiteral("Clear Text"), 120, 120, 1215, 375, times, kButtonFace);
    SaveBtn = PlaceButton(this, "SaveBtn", QStringLiteral("Save Text..."), 1560, 120, 1095, 375, times, kButtonFace);
    HideBtn = PlaceButton(this, "HideBtn", QStringLiteral("Hide"), 4680, 120, 735, 375, times, 0xC0FFC0);
    ExtTxt = PlaceControl<RichTextBox>(this, "ExtTxt", 120, 600, 5295, 4095);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    connect(ClearButton, &QPushButton::clicked, this, &ExtractForm::ClearButton_Click);
    connect(SaveBtn, &QPushButton::clicked, this, &ExtractForm::SaveBtn_Click);
    connect(HideBtn, &QPushButton::clicked, this, &ExtractForm::HideBtn_Click);
    LoadedForms::Instance().Register(this);
}

ExtractForm::~ExtractForm() {
    FormSlot<ExtractForm>::Forget(this);
}

void ExtractForm::AppendAtEnd(const QString& block) {
    // Placing the caret scrolls it into view at once; where it already stands at the end, as it
    // does from one block of a run to the next, the insertion's own scrolling at the next turn of
    // the event loop is enough.
    const int end = int(ExtTxt->Text().size());
    // The user may have moved the caret or selected text; without this the block would land in the
    // middle or replace the selection.
    if (ExtTxt->SelStart() != end || ExtTxt->SelLength() != 0) ExtTxt->SetSelStart(end);
    ExtTxt->SetSelText(block);
}

void ExtractForm::ClearButton_Click() {
    ExtTxt->Clear();
}

void ExtractForm::SaveBtn_Click() {
    if (ExtTxt->Text().isEmpty()) return;
    const QString path = SaveAsDialog(QStringLiteral("Plain Text files (*.txt)|*.txt"), QStringLiteral("txt"), nullptr);
    // An empty path means no file was chosen, and nothing is written.
    if (!path.isEmpty()) SaveRichTextFile(*ExtTxt, path);
}

void ExtractForm::HideBtn_Click() {
    hide();
}

void ExtractForm::closeEvent(QCloseEvent* event) {
    if (App().ShuttingDown) {
        event->accept();
        return;
    }
    // Ignoring the event keeps the form alive despite WA_DeleteOnClose.
    event->ignore();
    hide();
}

void ExtractForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The status bar stays docked at the bottom by itself.
    StatusBar1->setGeometry(0, height() - TwipsToPxY(kStatusBarHeight), width(), TwipsToPxY(kStatusBarHeight));
    Form_Resize();
}

void ExtractForm::Form_Resize() {
    const double W = OuterWidthTwips(this), H = OuterHeightTwips(this);
    // Below these limits the box keeps its last size; an outer width of 400 would otherwise give
    // it -100.
    if (W > 1000) SetTwipsWidth(ExtTxt, W - 500);
    if (H > 2500) SetTwipsHeight(ExtTxt, H - 1500);
}

void InstallExtractFormSink() {
    // The form is looked up at each call, so installing creates no window and no stale pointer is
    // kept.
    SetExtractSinkProvider([]() -> ExtractSink* { return ExtractForm::Instance(); });
}
