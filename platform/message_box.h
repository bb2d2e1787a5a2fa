#pragma once
#include <QString>

// Every message of the program goes through MsgBox: a modal QMessageBox with a title, one of the
// Windows message icons and OK or Yes/No.
enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// The application's title, used by every box that names no title of its own.
QString AppTitle();

MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                 const QString& title = AppTitle());
