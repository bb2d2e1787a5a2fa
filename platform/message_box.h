#pragma once
#include "platform/message_types.h"

// Every message of the program goes through MsgBox: a modal QMessageBox with a title, one of the
// Windows message icons and OK or Yes/No. Its text is shown as plain text, never as markup.

MsgResult MsgBox(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                 const QString& title = AppTitle());

// While on, no message waits for a user: its title and text go to standard error and it gives
// "No" (a question) or OK at once. The program turns it on when a signal tells it to end.
void SetMessagesUnattended(bool on);
bool MessagesUnattended();
