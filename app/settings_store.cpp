#include "app/settings_store.h"
#include <QComboBox>

void LoadSettings() {}

void SaveSettings() {}

void AddComboHistory(const QString& Value, QComboBox* Combo) {
    if (Value.isEmpty() || !Combo) return;
    for (int i = 0; i < Combo->count(); ++i)
        if (Combo->itemText(i) == Value) return;
    // Inserting must not change the box's own text.
    const QString text = Combo->currentText();
    Combo->insertItem(0, Value);
    if (Combo->currentText() != text) Combo->setEditText(text);
}
