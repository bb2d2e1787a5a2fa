/*
 * Shows a message and waits for the answer, or, in unattended mode, writes it to standard error
 * and answers at once. The mode is one flag shared by the whole process, read when MsgBox starts,
 * so switching it on does not close a box that is already open.
 */
#include "platform/message_box.h"
#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {
bool g_unattended = false;
}

void SetMessagesUnattended(bool on) {
    g_unattended = on;
}

bool MessagesUnattended() {
    return g_unattended;
}

MsgResult MsgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) {
    if (g_unattended) {
        QString shown = text;
        // "\r\n" is replaced first; the other way round, each pair would become two line breaks.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), shown.toLocal8Bit().constData());
        std::fflush(stderr);
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    QMessageBox box;
    box.setObjectName(QStringLiteral("MsgBox"));
    box.setWindowTitle(title);
    // The text often holds what the user typed or named: it is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case MsgIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    if (buttons == MsgButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes here, while the unattended branch answers No.
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int r = box.exec();
    // Anything but Yes counts as No, including closing the box with Escape.
    if (buttons == MsgButtons::YesNo) return r == QMessageBox::Yes ? MsgResult::Yes : MsgResult::No;
    return MsgResult::Ok;
}
