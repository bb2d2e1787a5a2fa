#pragma once
#include <QString>

// A modal input box (QInputDialog) with a prompt, a title and a proposed answer. Returns the text
// as typed; a cancelled box gives the empty text.
QString InputBox(const QString& prompt, const QString& title, const QString& proposed = {});
