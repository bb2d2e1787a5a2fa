/*
 * Builds the About dialog entirely in code and runs its few actions. The constructor places the
 * controls, connects their clicks, registers the form and calls Form_Load, which replaces the
 * placeholder title and version. Closing ends in done(), which schedules the deletion; the
 * destructor then clears the form slot, so the next Instance() builds a new dialog.
 */
#include "ui/main/frm_about.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "platform/click_label.h"
#include "platform/control_builders.h"
#include "platform/message_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/window_font.h"
#include "ui/main/rep_form.h"
#include "ui/main/web_pages.h"
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                    double height) {
    QLabel* label = PlaceLabel(parent, name, caption, left, top, width, height);
    label->setFont(WindowFont(QStringLiteral("MS Sans Serif"), 12, true));
    return label;
}

}  // namespace

// The constructor is private; the lambda may call it because it is written inside a member
// function.
frmAbout* frmAbout::Instance() {
    return FormSlot<frmAbout>::Get([] { return new frmAbout; });
}

frmAbout* frmAbout::Existing() {
    return FormSlot<frmAbout>::Existing();
}

frmAbout::frmAbout() {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Presenting..."));
    // Positions and sizes here are in twips. At 15 twips to the pixel, 6270 by 3945 gives a window
    // of 418 by 263 pixels.
    setFixedSize(TwipsToPx(6270), TwipsToPxY(3945));

    // The white panel first, so that it lies behind the pictures and captions.
    Label1 = PlaceControl<QLabel>(this, "Label1", 300, 120, 5595, 2055);
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetBackColor(Label1, QPalette::Window, 0xFFFFFF);
    Image2 = PlacePicture(this, "Image2", 420, 180, 1395, 1470, QStringLiteral(":/resources/logo.png"));
    Label = MakeCaption(this, "Label", QStringLiteral("By"), 3000, 420, 495, 255);
    Image1 = PlacePicture(this, "Image1", 1920, 660, 3675, 705, QStringLiteral(":/resources/banner.png"));
    lblVersion = MakeCaption(this, "lblVersion", QStringLiteral("Version x.x"), 2040, 1500, 2565, 345);
    Label3 = PlaceControl<ClickLabel>(this, "Label3", 180, 2580, 5715, 255);
    Label3->setText(QStringLiteral("Click here to check for updates on website"));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont link = WindowFont(QStringLiteral("MS Sans Serif"), 9.75, true);
    link.setUnderline(true);
    Label3->setFont(link);
    QPalette blue = Label3->palette();
    // The colour is in blue-green-red order, so 0xFF0000 is blue, not red.
    blue.setColor(QPalette::WindowText, VbColor(0xFF0000));
    Label3->setPalette(blue);
    Label3->setCursor(Qt::PointingHandCursor);
    CmdOK = PlaceControl<QPushButton>(this, "CmdOK", 2280, 3480, 1215, 375);
    CmdOK->setText(QStringLiteral("OK"));
    CmdOK->setFont(WindowFont(QStringLiteral("Times New Roman"), 9));
    CmdOK->setDefault(true);
    CmdOK->setFocus();

    connect(CmdOK, &QPushButton::clicked, this, &frmAbout::CmdOK_Click);
    connect(Image1, &ClickLabel::clicked, this, &frmAbout::Image1_Click);
    connect(Image2, &ClickLabel::clicked, this, &frmAbout::Image2_Click);
    connect(Label3, &ClickLabel::clicked, this, &frmAbout::Label3_Click);
    LoadedForms::Instance().Register(this);
    Form_Load();
}

frmAbout::~frmAbout() {
    // Empties the slot, so that Existing() does not hand out a pointer to a destroyed dialog.
    FormSlot<frmAbout>::Forget(this);
}

void frmAbout::Form_Load() {
    setWindowTitle(QStringLiteral("About ") + AppTitle());
    // Each arg() fills the lowest marker still open, so 2, 1 and 3 give "Version 2.1-3".
    lblVersion->setText(QStringLiteral("Version %1.%2-%3")
                            .arg(SCRIVELMOOR_VERSION_MAJOR)
                            .arg(SCRIVELMOOR_VERSION_MINOR)
                            .arg(SCRIVELMOOR_VERSION_PATCH));
}

void frmAbout::showEvent(QShowEvent* event) {
    // Centred over the main window, which is its owner in all but name.
    if (const RepForm* owner = RepForm::Existing(); owner && owner->isVisible()) {
        // Works with the outer frames, since move() places the frame and not the client area. An
        // owner centred at (500, 400) puts a 420 by 290 frame near (290, 255).
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void frmAbout::done(int result) {
    QDialog::done(result);
    // Deferred, because the click handler or event that led here is still running inside this
    // object.
    deleteLater();
}

void frmAbout::CmdOK_Click() {
    // close() makes QDialog call reject(), which reaches done(); the dialog's result is therefore
    // Rejected even for OK.
    close();
}

void frmAbout::Image1_Click() {
    OpenDocument(QString::fromLatin1(kMakerWebPage));
}

void frmAbout::Image2_Click() {
    OpenDocument(QString::fromLatin1(kProductWebPage));
}

void frmAbout::Label3_Click() {
    OpenDocument(QString::fromLatin1(kProductWebPage));
}
