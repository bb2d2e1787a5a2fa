/*
 * Runs a modal QInputDialog; a cancel returns an empty text, which isEmpty() cannot tell from an
 * accepted empty answer.
 */
#include "platform/input_box.h"
#include <QInputDialog>

QString InputBox(const QString& prompt, const QString& title, const QString& proposed) {
    QInputDialog box;
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(proposed);
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}
