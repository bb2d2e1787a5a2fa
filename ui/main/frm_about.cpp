#include "ui/main/frm_about.h"
#include "app/loaded_forms.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include <QLabel>
#include <QPushButton>

frmAbout* frmAbout::Instance() {
    return FormSlot<frmAbout>::Get([] { return new frmAbout; });
}

frmAbout* frmAbout::Existing() {
    return FormSlot<frmAbout>::Existing();
}

frmAbout::frmAbout() {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("About ") + AppTitle());
    setFixedSize(TwipsToPx(6270), TwipsToPxY(3945));

    Label1 = new QLabel(AppTitle(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(TwipsToPx(300), TwipsToPxY(120), TwipsToPx(5595), TwipsToPxY(2055));
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setGeometry(TwipsToPx(2280), TwipsToPxY(3480), TwipsToPx(1215), TwipsToPxY(375));
    CmdOK->setDefault(true);
    connect(CmdOK, &QPushButton::clicked, this, &frmAbout::CmdOK_Click);
    LoadedForms::Instance().Register(this);
}

frmAbout::~frmAbout() {
    FormSlot<frmAbout>::Forget(this);
}

void frmAbout::CmdOK_Click() {
    close();
}
