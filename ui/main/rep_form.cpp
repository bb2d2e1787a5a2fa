#include "ui/main/rep_form.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include <QCloseEvent>
#include <QComboBox>

namespace {
RepForm* g_instance = nullptr;
}

RepForm* RepForm::Instance() {
    if (!g_instance) {
        g_instance = new RepForm;
        g_instance->Form_Load();
    }
    return g_instance;
}

RepForm* RepForm::Existing() { return g_instance; }

RepForm::RepForm() {
    setObjectName(QStringLiteral("RepForm"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    LoadedForms::Instance().Register(this);
    StartDir = new QComboBox(this);
    StartDir->setObjectName(QStringLiteral("StartDir"));
    StartDir->setEditable(true);
}

RepForm::~RepForm() {
    if (g_instance == this) g_instance = nullptr;
}

void RepForm::Form_Load() { setWindowTitle(QStringLiteral("Scrivelmoor")); }

void RepForm::SetStartDirText(const QString& text) { StartDir->setEditText(text); }

void RepForm::closeEvent(QCloseEvent* event) {
    CloseAllForms(false);
    event->accept();
}
