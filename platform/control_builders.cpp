#include "platform/control_builders.h"
#include "platform/vb_color.h"
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& caption, double left, double top, double width,
                   double height) {
    auto* label = PlaceControl<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QCheckBox* PlaceCheckBox(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height) {
    auto* check = PlaceControl<QCheckBox>(parent, name, left, top, width, height);
    check->setText(caption);
    return check;
}

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                         double width, double height, const QFont& font, uint32_t backColor) {
    auto* button = PlaceControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setFont(font);
    button->setAutoDefault(false);
    button->setDefault(false);
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, VbColor(backColor));
    button->setPalette(pal);
    return button;
}

void SetForeColor(QWidget* control, uint32_t color) {
    QPalette pal = control->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, VbColor(color));
        pal.setColor(group, QPalette::ButtonText, VbColor(color));
    }
    control->setPalette(pal);
}

void SetBackColor(QWidget* control, QPalette::ColorRole role, uint32_t color) {
    QPalette pal = control->palette();
    pal.setColor(role, VbColor(color));
    control->setPalette(pal);
    if (role == QPalette::Window) control->setAutoFillBackground(true);
}

void SizeLabelToCaption(QLabel* label) {
    const QFontMetrics fm(label->font());
    label->resize(fm.horizontalAdvance(label->text()) + 2 * label->frameWidth() + 1,
                  fm.height() + 2 * label->frameWidth());
}

void ChainTabOrder(const QList<QWidget*>& order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (w->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}
