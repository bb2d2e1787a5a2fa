#pragma once
#include "engine/run_host.h"
#include "engine/run_record.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The whole text of a file, decoded by the per-file rule (UTF-8 when every byte is valid UTF-8,
// else Windows-1252; platform/text_codec.h), or the empty text after a failure, which it reports.
QString ReadWholeFile(const QString& Path);

// One pass's work on one candidate file: count (or extract), replace in a writing pass, feed the
// combined preview, add the file's row, and save the new text in the encoding the file was read
// in. Returns the file's hit count.
// A file that is not a regular file when opened, and a file with hits that the writing pass
// leaves unchanged, go to Record. Failures other than those it reports or records pass to the run.
int32_t ProcessFile(RunHost& host, const QString& Path, bool DoReplace, bool ExtractMode, const QStringList& Finds,
                    const QStringList& Reps, int32_t IgnoreCase, int32_t& ItemCounter, bool MarkedOnly,
                    RunRecord& Record);

// Test seam: when set, a file whose path the hook answers with a non-zero error number fails to
// read with that error.
void SetReadFaultForTest(std::function<int(const QString& path)> fault);
// Test seam: the bytes of the text buffer that ProcessFile keeps for the next file.
qsizetype KeptTextBytesForTest();

// The ".bak" name of a file: its three-letter extension replaced, else ".bak" appended.
QString BackupName(const QString& Path);
