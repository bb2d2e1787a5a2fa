#pragma once
#include <QByteArray>
#include <QString>

// The program's own text files ("RegEx.txt", "BatchJobs.txt", exports, saved texts, a loaded
// test text): read as UTF-8 when every byte is valid UTF-8 (a leading byte-order mark is
// dropped), otherwise as Windows-1252; written as UTF-8 without a byte-order mark.
QString DecodeProgramText(const QByteArray& bytes);
QByteArray EncodeProgramText(const QString& text);
