#pragma once
#include <QString>

class QComboBox;

// Reads the registry key into the settings and the main window's controls, or applies the
// first-run defaults and creates the key.
void LoadSettings();
// Writes every setting, history and the window placement back, when the key can be opened.
void SaveSettings();
// Puts Value at the top of the box's list unless it is empty or already listed.
void AddComboHistory(const QString& Value, QComboBox* Combo);
