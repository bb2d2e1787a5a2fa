/*
 * Supplies the fixed title that MsgBox uses by default.
 */
#include "platform/message_types.h"

QString AppTitle() {
    return QStringLiteral("Scrivelmoor");
}
