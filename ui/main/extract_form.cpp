#include "ui/main/extract_form.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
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
constexpr double kStatusBarHeight = 255;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, double left, double width,
                        uint32_t backColor) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    SetTwipsGeometry(button, left, 120, width, 375);
    button->setFont(WindowFont(QStringLiteral("Times New Roman"), 9));
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, VbColor(backColor));
    button->setPalette(pal);
    return button;
}
}  // namespace

ExtractForm* ExtractForm::Instance() {
    return FormSlot<ExtractForm>::Get([] { return new ExtractForm; });
}

ExtractForm* ExtractForm::Existing() {
    return FormSlot<ExtractForm>::Existing();
}

ExtractForm::ExtractForm() {
    setObjectName(QStringLiteral("ExtractForm"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("Extracted Text"));
    resize(TwipsToPx(5580), TwipsToPxY(5175));
    ClearButton = MakeButton(this, "ClearButton", QStringLiteral("Clear Text"), 120, 1215, kButtonFace);
    SaveBtn = MakeButton(this, "SaveBtn", QStringLiteral("Save Text..."), 1560, 1095, kButtonFace);
    HideBtn = MakeButton(this, "HideBtn", QStringLiteral("Hide"), 4680, 735, 0xC0FFC0);
    ExtTxt = new RichTextBox(this);
    ExtTxt->setObjectName(QStringLiteral("ExtTxt"));
    SetTwipsGeometry(ExtTxt, 120, 600, 5295, 4095);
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
    ExtTxt->SetSelStart(int(ExtTxt->Text().size()));
    ExtTxt->SetSelText(block);
}

void ExtractForm::ClearButton_Click() {
    ExtTxt->Clear();
}

void ExtractForm::SaveBtn_Click() {
    if (ExtTxt->Text().isEmpty()) return;
    const QString path = SaveFileDialog(QStringLiteral("Plain Text files (*.txt)|*.txt"),
                                        QStringLiteral("txt"),
                                        QStringLiteral("C:\\"),
                                        OfnFlag::OverwritePrompt | OfnFlag::PathMustExist,
                                        nullptr);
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
    if (W > 1000) SetTwipsWidth(ExtTxt, W - 500);
    if (H > 2500) SetTwipsHeight(ExtTxt, H - 1500);
}

void InstallExtractFormSink() {
    SetExtractSinkProvider([]() -> ExtractSink* { return ExtractForm::Instance(); });
}
