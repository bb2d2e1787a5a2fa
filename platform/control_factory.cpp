/*
 * Creates captioned controls and recolours them. Each builder has MakeControl create the child
 * with its object name and twips geometry, then adds what that kind of control needs; the parent
 * widget owns the result. The colour setters change a copy of the widget's palette and set it
 * back, so the roles they are not given keep their colours.
 */
#include "platform/control_factory.h"
#include "platform/vb_color.h"
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

QLabel* MakeCaptionLabel(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, Qt::Alignment align) {
    auto* label = MakeControl<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    // The top flag is added to whatever the caller gives, so `align` needs only a horizontal part.
    label->setAlignment(align | Qt::AlignTop);
    return label;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                        double width, double height) {
    auto* check = MakeControl<QCheckBox>(parent, name, left, top, width, height);
    check->setText(caption);
    return check;
}

QPushButton* MakePushButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                            double width, double height, uint32_t backColor, const QString& icon, int iconPx) {
    auto* button = MakeControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    if (!icon.isEmpty()) {
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(iconPx, iconPx));
    }
    if (backColor != kButtonFace) SetControlBackColor(button, QPalette::Button, backColor);
    return button;
}

void SetControlTextColor(QWidget* w, QPalette::ColorRole role, uint32_t color) {
    QPalette pal = w->palette();
    // Setting the role without a group would recolour the Disabled group as well and lose the
    // greyed look.
    pal.setColor(QPalette::Active, role, VbColor(color));
    pal.setColor(QPalette::Inactive, role, VbColor(color));
    w->setPalette(pal);
}

void SetControlBackColor(QWidget* w, QPalette::ColorRole role, uint32_t color) {
    QPalette pal = w->palette();
    pal.setColor(role, VbColor(color));
    w->setPalette(pal);
    // Qt does not paint a plain child widget's Window colour unless it fills its own background.
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

void ChainTabOrder(const QList<QWidget*>& order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        // `previous` stays on the last focusable control, so a label between two edit boxes leaves
        // them linked directly. Entries must not be null.
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
