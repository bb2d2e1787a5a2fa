#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// Rewriting a file so that its content is never lost.
//
// The new bytes go to a temporary file in the folder of the real target (a symbolic link is
// resolved first, so the link survives and its target is rewritten), are flushed to disk, get
// the original's permission bits (and owner where allowed), and the temporary file is then
// renamed over the target. A failure at any step leaves the original untouched, removes the
// temporary file and throws VbError naming the file and the system's reason.
//
// With backups the order is:
//     AtomicRewrite w(path);
//     w.Prepare(bytes);            // the new content is safely on disk
//     MakeBackup(path, bakPath);   // the old content gets its ".bak" name
//     w.Commit();                  // the new content takes the file's name
// RewriteFileAtomically(path, bytes, beforeReplace) does the same with beforeReplace in the
// middle. At every moment each content exists on disk under some name.
class AtomicRewrite {
public:
    explicit AtomicRewrite(const QString& path);
    // Removes the temporary file of a rewrite that was prepared but not committed.
    ~AtomicRewrite();
    AtomicRewrite(const AtomicRewrite&) = delete;
    AtomicRewrite& operator=(const AtomicRewrite&) = delete;

    // Writes `bytes` to the temporary file, flushed and with the original's mode. A path that
    // does not exist is created (with the default mode) on Commit. Throws VbError.
    void Prepare(const QByteArray& bytes);
    // Renames the prepared file over the target. Throws VbError.
    void Commit();

private:
    [[noreturn]] void Fail(int err);
    QString path_;
    int fd_ = -1;        // the temporary file while it is being written
    QByteArray target_;  // the file really rewritten: the path with its links resolved
    QByteArray temp_;    // the temporary file while it exists
};

void RewriteFileAtomically(const QString& path, const QByteArray& bytes,
                           const std::function<void()>& beforeReplace = {});

// Gives the file's current content the name backupPath, which must not exist yet: a hard link
// to the file itself (so it keeps its times and attributes; where the file system has no hard
// links the file is moved there instead). For a symbolic link the target's bytes, mode and times
// are copied, and the link stays. Meant to run between Prepare and Commit. False on failure.
bool MakeBackup(const QString& path, const QString& backupPath);

// Copies the file `from` (following links) to the new file `to`, which must not exist, keeping
// its mode and times and flushing it to disk. On failure removes what it created and returns
// false. Paths are in the file system's encoding.
bool CopyFileKeepingAttributes(const QByteArray& from, const QByteArray& to);

// Test seam: the hook is asked before each stage; returning true makes that stage fail as an
// I/O error. An empty function removes the hook.
enum class WriteStage { CreateTemp, Write, Permissions, Flush, Rename };
void SetWriteFaultForTest(std::function<bool(WriteStage)> fault);
