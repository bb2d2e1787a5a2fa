/*
 * Creates Qt controls at given coordinates through PlaceControl and then applies the settings that
 * suit each kind. The remaining functions adjust existing controls: colours through a changed copy
 * of the palette, label sizes from the measured caption, and the tab order together with the
 * initial focus. Label measurements use the font and text of the moment, so both must be set
 * before a label is sized.
 */
#include "platform/control_builders.h"
#include "platform/click_label.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                   double height, Qt::Alignment align) {
    auto* label = PlaceControl<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    // Callers choose the horizontal side; the text is put at the top here, where a QLabel would
    // otherwise centre it vertically.
    label->setAlignment(align | Qt::AlignTop);
    return label;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height) {
    auto* check = PlaceControl<QCheckBox>(parent, name, left, top, width, height);
    check->setText(caption);
    return check;
}

QComboBox* PlaceEditableCombo(QWidget* parent, const char* name, double left, double top, double width, double height) {
    auto* combo = PlaceControl<QComboBox>(parent, name, left, top, width, height);
    // Must come before setCompleter: the completer belongs to the line edit, which exists only in
    // an editable combo box.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No completion: what is typed stays as typed, also beside a history entry that differs in case.
    combo->setCompleter(nullptr);
    return combo;
}

QFrame* PlaceContainer(QWidget* parent, const char* name, double left, double top, double width, double height) {
    auto* frame = PlaceControl<QFrame>(parent, name, left, top, width, height);
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    return frame;
}

ClickLabel* PlacePicture(QWidget* parent, const char* name, double left, double top, double width, double height,
                         const QString& picture) {
    auto* image = PlaceControl<ClickLabel>(parent, name, left, top, width, height);
    image->setPixmap(QPixmap(picture));
    // Nothing here scales the picture, so it is drawn from the top left corner at its own size.
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setCursor(Qt::PointingHandCursor);
    return image;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height) {
    auto* button = PlaceControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    // In a dialog Qt makes push buttons auto-default, so Enter could press one that merely has the
    // focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, const QFont& font, uint32_t backColor) {
    QPushButton* button = PlaceButton(parent, name, caption, left, top, width, height);
    button->setFont(font);
    SetBackColor(button, QPalette::Button, backColor);
    return button;
}

void SetButtonPicture(QPushButton* button, const QString& picture, int pixels) {
    button->setIcon(QIcon(picture));
    button->setIconSize(QSize(pixels, pixels));
}

void SetForeColor(QWidget* control, uint32_t color) {
    QPalette pal = control->palette();
    // The Disabled group is left out, so a disabled control keeps its greyed text. Both text roles
    // are set because labels draw with WindowText and buttons with ButtonText.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, VbColor(color));
        pal.setColor(group, QPalette::ButtonText, VbColor(color));
    }
    control->setPalette(pal);
}

void SetBackColor(QWidget* control, QPalette::ColorRole role, uint32_t color) {
    QPalette pal = control->palette();
    // Without a group the colour applies to all of them, the disabled state included.
    pal.setColor(role, VbColor(color));
    control->setPalette(pal);
    // A plain child widget does not paint its Window colour unless auto-fill is on.
    if (role == QPalette::Window) control->setAutoFillBackground(true);
}

namespace {

// The width in pixels the label needs to show its caption on one line.
int CaptionWidth(const QLabel* label) {
    // Counts the frame on both sides and one spare pixel: a text of 40 with a frame of 1 needs 43.
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) + 2 * label->frameWidth() + 1;
}

}  // namespace

void SizeLabelToCaption(QLabel* label) {
    const QFontMetrics fm(label->font());
    const int width = CaptionWidth(label);
    const int height = fm.height() + 2 * label->frameWidth();
    // A right-aligned label keeps its right edge. QRect::right() is x + width - 1, hence the + 1:
    // at x 100 and width 50, a new width of 30 gives left 120.
    const int left = (label->alignment() & Qt::AlignRight) ? label->geometry().right() + 1 - width : label->x();
    label->setGeometry(left, label->y(), width, height);
}

void WidenLeftToCaption(QLabel* label) {
    const int needed = CaptionWidth(label);
    if (needed <= label->width()) return;
    const double right = TwipsLeft(label) + TwipsWidth(label);
    // The right edge stays fixed and the width is capped so that the left never falls below 0.
    // With the right edge at 1500, a need of 1200 gives left 300, while 2000 is cut to 1500 at
    // left 0.
    const double width = std::min(PxToTwips(needed), right);
    SetTwipsLeft(label, right - width);
    SetTwipsWidth(label, width);
}

void ChainTabOrder(const QList<QWidget*>& order) {
    QWidget* first = nullptr;
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        // Controls that take no focus are left out, so the chain links their neighbours directly.
        // The list must not contain null pointers.
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        else first = w;
        previous = w;
    }
    // The window opens with the focus on the first control of its order, not on the first one
    // created.
    if (first) first->setFocus(Qt::OtherFocusReason);
}
