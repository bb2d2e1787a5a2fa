#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>

// Rewriting a file so that its content is never lost.
//
// The new bytes go to a temporary file in the folder of the real target (a symbolic link is
// resolved first, so the link survives and its target is rewritten), are flushed to disk, get
// the original's owner, group, permission bits, POSIX ACL and extended attributes (of every
// namespace the process may read and set), and the temporary file is then renamed over the
// target. A failure at any step leaves the original untouched and removes the temporary file.
//
// With backups the order is:
//     AtomicRewrite w(path);
//     w.Prepare(bytes);            // the new content is safely on disk
//     MakeBackup(path, bakPath);   // the old content gets its ".bak" name
//     w.Commit();                  // the new content takes the file's name
// RewriteFileAtomically(path, bytes, beforeReplace) does the same with beforeReplace in the
// middle. At every moment each content exists on disk under some name.
//
// Temporary files are named ".<file name>.scrivelmoor-new-XXXXXX" (a new content on its way) and
// ".<file name>.scrivelmoor-old-XXXXXX" (an old content kept while a file is rewritten in place),
// so that one left behind by a killed run tells what it is; IsOwnTemporaryName recognises them.
class AtomicRewrite {
public:
    explicit AtomicRewrite(const QString& path);
    // Removes the temporary file of a rewrite that was prepared but not committed.
    ~AtomicRewrite();
    AtomicRewrite(const AtomicRewrite&) = delete;
    AtomicRewrite& operator=(const AtomicRewrite&) = delete;

    // Writes `bytes` to the temporary file, flushed and with the original's identity. A path that
    // does not exist is created (with the default mode) on Commit. Throws VbError.
    void Prepare(const QByteArray& bytes);
    // Renames the prepared file over the target. Throws VbError.
    void Commit();

    // The same two steps, giving the system's error number (0 on success) instead of throwing.
    int TryPrepare(const QByteArray& bytes);
    // TryPrepare for a path the caller has already resolved: `target` is the path with its links
    // resolved and `st` the status of that existing file.
    int TryPrepare(const QByteArray& bytes, const QByteArray& target, const struct stat& st);
    int TryCommit();
    // After Prepare: false when the temporary file could not be given the original's owner,
    // group, mode, ACL or extended attributes, so that renaming it over the file would change them.
    bool KeptIdentity() const { return keptIdentity_; }
    // The file really rewritten: the path with its links resolved (known after Prepare).
    const QByteArray& Target() const { return target_; }
    // Removes the prepared temporary file.
    void Drop();
    // The permission bits (less the umask) of a file that does not exist yet; 0666 unless set.
    void SetNewFileMode(mode_t mode) { newFileMode_ = mode; }

private:
    [[noreturn]] void Fail(int err);
    // Drops what was prepared and gives err (EIO for 0).
    int PrepareFailed(int err);
    // The rest of TryPrepare once target_ is known; `original` is its status, null when it does
    // not exist yet.
    int PrepareResolved(const QByteArray& bytes, const struct stat* original);
    QString path_;
    int fd_ = -1;        // the temporary file while it is being written
    QByteArray target_;  // the file really rewritten: the path with its links resolved
    QByteArray temp_;    // the temporary file while it exists
    bool keptIdentity_ = true;
    mode_t newFileMode_ = 0666;
};

void RewriteFileAtomically(const QString& path, const QByteArray& bytes,
                           const std::function<void()>& beforeReplace = {});

// What a file was when it was read. A file whose device, inode, size or modification time differ
// from it has been replaced or changed since.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    struct timespec Modified {};

    static FileIdentity Of(const struct stat& st);
    bool SameAs(const struct stat& st) const;
};

// Flags of every open of a file that a run searches or rewrites: a FIFO or device put in the
// place of a listed file neither blocks the open nor becomes the controlling terminal.
constexpr int kCandidateOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// How SaveOverFile ended. Everything but Saved leaves the file as it was (see keptCopy).
struct SaveResult {
    enum class Outcome { Saved, BackupFailed, Changed, Failed };
    Outcome outcome = Outcome::Saved;
    int error = 0;  // Failed: the system's error number
    bool backupMade = false;
    // BackupFailed because a file already at the backup name could not be deleted.
    bool oldBackupStayed = false;
    // Failed in the middle of an in-place write whose old content could not be put back: the
    // file that still holds the old content.
    QString keptCopy;
};

// Saves `bytes` over the existing file `path`, which was read as `asRead`, for a replace run.
// - A file that is no longer what was read (another program changed or replaced it) is left
//   alone: Changed. This is checked before anything is touched and again just before the new
//   content takes the file's place.
// - With a backupPath, an existing file of that name is deleted (as RemoveFile does, without its
//   message) and the old content gets that name; when either fails the file is left alone:
//   BackupFailed (with oldBackupStayed when the deletion failed).
// - A file with more than one hard link, or whose owner, group, mode, ACL or extended attributes
//   a new file could not keep, is rewritten in place: its old content is first copied (to the
//   backup, else to a temporary file beside it) and flushed; the copy is removed only once the
//   new content is on disk. A failed in-place write puts the old content back from the copy;
//   if even that fails, the copy stays and keptCopy names it.
// - Otherwise the atomic rename of AtomicRewrite.
SaveResult SaveOverFile(const QString& path, const QByteArray& bytes, const FileIdentity& asRead,
                        const QString& backupPath);

// Gives the file's current content the name backupPath, which must not exist yet: a hard link
// to the file itself (so it keeps its times and attributes; where the file system has no hard
// links the file is moved there instead). For a symbolic link the target's bytes, mode and times
// are copied, and the link stays. Meant to run between Prepare and Commit. False on failure.
bool MakeBackup(const QString& path, const QString& backupPath);

// Copies the file `from` (following links) to the new file `to`, which must not exist, keeping
// its mode, owner where allowed, times, extended attributes and ACL, and flushing it to disk. On
// failure removes what it created and returns false. Paths are in the file system's encoding.
bool CopyFileKeepingAttributes(const QByteArray& from, const QByteArray& to);

// True for the name (without folder) of one of the program's own temporary files.
bool IsOwnTemporaryName(QByteArrayView name);

// What the temporary file named `temp` holds when it was made beside the file named `name` (both
// without folder): the old content of an in-place rewrite, or a new content on its way. None
// when it is not one of that file's temporary files. A run killed half way leaves them behind.
enum class TemporaryKind { None, OldContent, NewContent };
TemporaryKind OwnTemporaryKindFor(QByteArrayView temp, QByteArrayView name);

// Test seam: the hook is asked before each stage; returning true makes that stage fail as an
// I/O error. An empty function removes the hook. Copy is the old content's copy before an
// in-place write, Restore the putting back of that copy after a failed in-place write.
enum class WriteStage { CreateTemp, Write, Permissions, Flush, Rename, Copy, Restore };
void SetWriteFaultForTest(std::function<bool(WriteStage)> fault);

// Test seam: called by SaveOverFile with the path just before its last check that the file is
// still what was read, so a test can change the file at that very moment.
void SetBeforeReplaceHookForTest(std::function<void(const QString& path)> hook);

// Saving one of the program's own files on the user's command: the settings hive, the library,
// the batch jobs, the exports and the saved texts. They follow the rules of a run's rewrite:
// - an existing file that the user may not write (no write bit, or the system refuses to let
//   them write it) is refused with EACCES, never replaced by a rename;
// - a new file is created by the atomic rename of AtomicRewrite;
// - an existing file goes through SaveOverFile: rewritten in place when it has more than one hard
//   link or a new file could not keep its identity, else replaced atomically;
// - a writable file in a folder the user may not write (also one without write bits, for root)
//   is rewritten in place, its old content first copied into a private temporary folder;
// - a symbolic link is written through to its target.
// With a `mode`, the file has exactly those permission bits afterwards (created so, or changed
// before it is rewritten). The result is Saved, Changed (another program changed the file while
// it was being saved) or Failed with the system's error number; a failure leaves the old content
// whole, in the file or, when even putting it back failed, in keptCopy.
SaveResult SaveProgramFile(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode = std::nullopt);
// The message for a save that did not end Saved: the file, and why.
QString ProgramFileFailure(const QString& path, const SaveResult& result);
// SaveProgramFile that throws VbError with that message.
void WriteProgramFile(const QString& path, const QByteArray& bytes);
