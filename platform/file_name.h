#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names and paths as the file system spells them: bytes, read as UTF-8. A byte that is not
// part of valid UTF-8 becomes the lone surrogate U+DC80 to U+DCFF of its value, which valid
// UTF-8 never yields; EncodeFileName turns exactly those back into their bytes, so every name
// survives the round trip and a listed file is always opened by its own bytes. Text drawing
// shows a lone surrogate as the replacement mark U+FFFD.
QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);

// True when a name holds a byte that is not valid UTF-8 (see above).
bool HasEscapedBytes(QStringView name);
