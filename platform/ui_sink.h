#pragma once
#include "platform/message_types.h"
#include <QString>

// The narrow window seam of long operations (the file-list builder, the run): a status text, a
// turn of the message loop, the messages and whether the user asked to stop. The main window
// provides it with its status bar and MsgBox; tests and benchmarks provide their own.
class UiSink {
public:
    virtual ~UiSink() = default;
    virtual void SetStatusText(const QString& text) = 0;
    // One turn of the message loop (may be throttled by time).
    virtual void Yield() = 0;
    // Shows a message and returns the user's answer (Ok for a box with only OK).
    virtual MsgResult ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) = 0;
    // True once the user has asked the operation to stop.
    virtual bool StopRequested() const = 0;

    MsgResult Message(const QString& text, MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok,
                      const QString& title = AppTitle()) {
        return ShowMessage(text, icon, buttons, title);
    }
};
