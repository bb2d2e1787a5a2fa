#pragma once
#include <QByteArray>
#include <QString>
#include <limits>

class UiSink;

// Path and file helpers. Paths use "/" as their separator; names go to the file system through
// EncodeFileName (platform/file_name.h). Apart from RemoveFile none shows a message: a failure gives false or an
// empty text and the caller decides.

// Moves the file From to the path To: rename(), or copy (keeping mode and times) and remove
// across file systems. Never replaces an existing To: the caller deletes it first. False on any
// failure.
bool ShellMoveFile(const QString& From, const QString& To);

// Deletes one file. A read-only file (no write bit for owner, group or others) is not deleted,
// for any user. False on failure.
bool DeleteFileQuietly(const QString& Path);
// DeleteFileQuietly, and on failure shows RemoveFileFailureText (exclamation icon) through Ui.
bool RemoveFile(const QString& Path, UiSink& Ui);
// "Error deleting file " + Path.
QString RemoveFileFailureText(const QString& Path);

// An existing path that is not a folder (a link counts as what it points to).
bool FileExists(const QString& Path);
// An existing folder.
bool FolderExists(const QString& Path);
// An existing path whose mode grants no write bit at all, or that the user may not write.
bool IsReadOnly(const QString& Path);

// The whole content of a file, read by ReadRegularFile.
struct FileBytes {
    enum class Fault { None, System, NotRegular, TooLarge };
    Fault fault = Fault::None;
    int error = 0;  // the errno value of a System fault (ENOENT: there is no such file)
    QByteArray bytes;
};

// Reads the whole of a regular file of at most Limit bytes. The file is opened without blocking
// and must be a regular file, so that a FIFO or a device put in its place neither hangs the
// caller nor fills its memory.
FileBytes ReadRegularFile(const QString& Path, qsizetype Limit = std::numeric_limits<qsizetype>::max());

// The part of Path after its last "/" (all of Path when it holds none; empty when it ends in "/").
QString GetFileName(const QString& Path);
// The part of Path up to and including its last "/"; empty when it holds none.
QString GetFolderPart(const QString& Path);
