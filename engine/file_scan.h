#pragma once
#include "engine/preview_layout.h"
#include "platform/text_codec.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <sys/stat.h>
#include <vector>

// What a pass asks of each file's scan. The scan touches no window and no process-wide state,
// so read-ahead workers run it as the window's thread does.
struct ScanOptions {
    QStringList finds;  // the prepared patterns; an empty one is skipped
    QStringList reps;   // what the engine inserts for each pattern (writing pass)
    bool ignoreCase = false;
    bool replace = false;   // each pattern's replacement is made before the next one counts, and
                            // the new text is handed over with the result
    bool extract = false;   // collect each pattern's matched texts for the extracted-text box
    bool blocks = false;    // lay out each pattern's block of the combined preview,
    int32_t blockHits = 0;  // with at most this many hits
    PreviewLayout layout;   // how the blocks are laid out
};

// One pattern's result in one file.
struct PatternScan {
    int32_t count = 0;
    QString extracted;              // every matched text followed by CR LF (extract only)
    PreviewBlock block;             // the combined preview's block (blockHits only)
    std::exception_ptr blockError;  // laying the block out failed: the failure it passes on
};

// One file's result, taken up later by the window's thread in list order.
struct FileScan {
    enum class Read { Read, Missing, NotRegular, Failed };
    Read read = Read::Read;
    QString failure;  // a read failure's message, shown when the file's turn comes
    struct stat status {};
    TextEncoding encoding = TextEncoding::Utf8;
    bool empty = false;                 // read, and holds no text: nothing was searched
    qsizetype length = 0;               // characters of the text (after the replacements)
    QString content;                    // the new text, in a replacing scan
    std::vector<PatternScan> patterns;  // the patterns done, in order
    std::exception_ptr error;           // an engine failure that came after `patterns`

    // The memory the result holds for its texts.
    qsizetype HeldBytes() const;
};

// The buffers one thread reuses from file to file; those grown large by a file are let go after it.
struct TextBuffers {
    QByteArray bytes;
    QString text;
    qsizetype keepLimit = qsizetype(64) << 20;  // the most text memory kept for the next file
    // The bytes kept for the next file.
    qsizetype KeptBytes() const;
    // True when `text` is small enough to be kept as the next file's buffer.
    bool Keeps(const QString& text) const { return text.capacity() * qsizetype(sizeof(QChar)) <= keepLimit; }
};

// Reads, decodes (UTF-8 when every byte is valid UTF-8, else Windows-1252) and counts one file.
// A path that is missing is skipped silently (Missing); one that is not a regular file is
// NotRegular; any other read failure is Failed with its message. An engine failure is kept in
// `error`, naming the file.
void ScanFile(const QString& path, const ScanOptions& options, TextBuffers& buffers, FileScan& out);

// The whole text of a file, decoded by the same rule, or the empty text after a failure, whose
// message goes to *failure.
QString ReadWholeFile(const QString& Path, QString* Failure);

// Test seam: when set, a file whose path the hook answers with a non-zero error number fails to
// read with that error. Called from any thread.
void SetReadFaultForTest(std::function<int(const QString& path)> fault);
