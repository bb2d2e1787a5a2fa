#pragma once
#include <QString>

class QComboBox;

// Reads the registry key into the settings and the main window's controls, or applies the
// first-run defaults and creates the key.
void LoadSettings();
// Writes every setting, history and the window placement back, when the key can be opened.
void SaveSettings();
// The leading decimal number of a text: optional blanks, an optional sign, digits with an optional
// decimal point and an optional exponent (E or D, an optional sign, digits). Blanks are skipped,
// also between digits, and reading stops at the first character that cannot continue the number;
// no number reads as 0. A number too large for a double throws VbError "Overflow".
double LeadingNumber(const QString& text);
// Puts Value at the top of the box's list unless it is empty or already listed.
void AddComboHistory(const QString& Value, QComboBox* Combo);
