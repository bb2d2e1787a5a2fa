#include "ui/main/extract_form.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include <QCloseEvent>
#include "platform/rich_text_box.h"
#include <QTextCursor>

ExtractForm* ExtractForm::Instance() {
    return FormSlot<ExtractForm>::Get([] { return new ExtractForm; });
}

ExtractForm* ExtractForm::Existing() {
    return FormSlot<ExtractForm>::Existing();
}

ExtractForm::ExtractForm() {
    setObjectName(QStringLiteral("ExtractForm"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(AppTitle());
    resize(TwipsToPx(5580), TwipsToPxY(5175));
    ExtTxt = new RichTextBox(this);
    ExtTxt->setObjectName(QStringLiteral("ExtTxt"));
    ExtTxt->setGeometry(TwipsToPx(120), TwipsToPxY(600), TwipsToPx(5295), TwipsToPxY(4095));
    LoadedForms::Instance().Register(this);
}

ExtractForm::~ExtractForm() {
    FormSlot<ExtractForm>::Forget(this);
}

void ExtractForm::AppendAtEnd(const QString& block) {
    ExtTxt->SetSelStart(int(ExtTxt->Text().size()));
    ExtTxt->SetSelText(block);
}

void ExtractForm::closeEvent(QCloseEvent* event) {
    if (App().ShuttingDown) {
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void InstallExtractFormSink() {
    SetExtractSinkProvider([]() -> ExtractSink* { return ExtractForm::Instance(); });
}
