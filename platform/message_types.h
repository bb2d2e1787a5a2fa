#pragma once
#include <QString>

// The kinds of message the program shows: one of the Windows message icons, and OK or Yes/No.
enum class MsgIcon { None, Critical, Exclamation, Information, Question };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

// The application's title, used by every box that names no title of its own.
QString AppTitle();
