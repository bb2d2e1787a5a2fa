#include "platform/safe_write.h"
#include "platform/file_name.h"
#include "platform/file_functions.h"
#include "platform/vb_error.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::function<bool(WriteStage)>& FaultHook() {
    static std::function<bool(WriteStage)> hook;
    return hook;
}

std::function<void(const QString&)>& BeforeReplaceHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// True when the test seam wants this stage to fail; errno is then set as for an I/O error.
bool Faulted(WriteStage stage) {
    if (!FaultHook() || !FaultHook()(stage)) return false;
    errno = EIO;
    return true;
}

int ErrorNumberFor(int err) {
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return VbErr::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return VbErr::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return VbErr::PathNotFound;
    default:
        return VbErr::PathFileAccess;
    }
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Copies what is left to read of `in` to `out`. False with errno set on failure.
bool CopyContent(int in, int out) {
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer.constData(), n)) return false;
    }
}

// Gives the open file the owner (or at least the group) of `st`. Changing owners needs
// privileges; failing to keep them changes nothing else.
void KeepOwner(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, uid_t(-1), st.st_gid);
}

constexpr char kAccessAcl[] = "system.posix_acl_access";

// Copies every extended attribute of the file `from` that the process can list (user.*, the POSIX
// access ACL, and trusted.* and security.* where it has the privilege) to the open file `to`, and
// takes from `to` an access ACL that `from` lacks (one inherited from the folder's default ACL).
// False when one of them could not be read, set or removed; a file system without extended
// attributes has none to copy.
bool CopyAttributes(const QByteArray& from, int to) {
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    QByteArray names;
    for (;;) {
        names.resize(size);
        size = ::listxattr(from.constData(), names.data(), size_t(names.size()));
        if (size >= 0) break;
        if (errno != ERANGE) return false;
        size = ::listxattr(from.constData(), nullptr, 0);
        if (size < 0) return false;
    }
    names.truncate(size);
    QByteArray value;
    bool hasAcl = false;
    for (qsizetype at = 0; at < names.size();) {
        const char* name = names.constData() + at;
        at += qsizetype(std::strlen(name)) + 1;
        hasAcl = hasAcl || std::strcmp(name, kAccessAcl) == 0;
        ssize_t n = ::getxattr(from.constData(), name, nullptr, 0);
        if (n < 0) return false;
        value.resize(n);
        n = ::getxattr(from.constData(), name, value.data(), size_t(value.size()));
        if (n < 0 || ::fsetxattr(to, name, value.constData(), size_t(n), 0) != 0) return false;
    }
    if (!hasAcl && ::fgetxattr(to, kAccessAcl, nullptr, 0) >= 0 && ::fremovexattr(to, kAccessAcl) != 0) return false;
    return true;
}

// Copies the open file `in` (whose status is `st`, and which was opened as `from`) into the empty
// open file `out`, keeping its mode, owner where allowed, times and, where the file system
// allows, its extended attributes, and flushes it. False with errno set on failure.
bool CopyInto(int in, const struct stat& st, const QByteArray& from, int out) {
    if (!CopyContent(in, out)) return false;
    KeepOwner(out, st);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0) return false;
    (void)CopyAttributes(from, out);  // the content is what matters
    return ::fsync(out) == 0;
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// Makes a finished rename or a new name durable; a folder that cannot be synced changes nothing.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr char kTempMarker[] = ".scrivelmoor-";
constexpr qsizetype kTempMarkerLen = sizeof kTempMarker - 1;
constexpr qsizetype kTempTailLen = kTempMarkerLen + 4 + 6;  // marker, "new-"/"old-", XXXXXX

// A file's name as its temporary files carry it: shortened (at a character boundary) so that
// ".<name>.scrivelmoor-<kind>-XXXXXX" stays within the name limit.
QByteArrayView NameInTemp(QByteArrayView name) {
    const qsizetype room = NAME_MAX - 1 - kTempTailLen;
    if (name.size() <= room) return name;
    qsizetype cut = room;
    while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80) --cut;
    return name.first(cut);
}

// The mkostemp template of a temporary file of `kind` beside `target`.
QByteArray TempTemplate(const QByteArray& target, const char* kind) {
    const qsizetype slash = target.lastIndexOf('/');
    return FolderOf(target) + "/." + NameInTemp(QByteArrayView(target).sliced(slash + 1)).toByteArray() +
           kTempMarker + kind + "-XXXXXX";
}

// Creates the temporary file of `kind` beside `target`; its name goes to `name`. -1 on failure.
int CreateTemp(const QByteArray& target, const char* kind, QByteArray& name) {
    name = TempTemplate(target, kind);
    if (Faulted(WriteStage::CreateTemp)) return -1;
    return ::mkostemp(name.data(), O_CLOEXEC);
}

// The path with its symbolic links resolved, and its status. errno on failure; 0 with `exists`
// off when the path itself does not exist (a dangling link is a failure).
int Resolve(const QByteArray& given, QByteArray& target, struct stat& st, bool& exists) {
    target = given;
    exists = false;
    if (::lstat(given.constData(), &st) != 0) return errno == ENOENT ? 0 : errno;
    exists = true;
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(given.constData(), nullptr);
        if (!real) return errno;
        target = real;
        std::free(real);
        if (::lstat(target.constData(), &st) != 0) return errno;
    }
    return 0;
}

// The file at `path` is still the regular file that was read.
bool StillAsRead(const QByteArray& path, const FileIdentity& asRead) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && asRead.SameAs(st);
}

enum class BackupKind { None, Linked, Copied, Moved };

BackupKind MakeBackupOf(const QString& path, const QString& backupPath) {
    const QByteArray from = EncodeFileName(path);
    const QByteArray to = EncodeFileName(backupPath);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) return BackupKind::None;
    if (S_ISLNK(st.st_mode)) return CopyFileKeepingAttributes(from, to) ? BackupKind::Copied : BackupKind::None;
    if (::link(from.constData(), to.constData()) == 0) {
        SyncFolder(FolderOf(to));
        return BackupKind::Linked;
    }
    // Only a file system without hard links falls back to moving the file.
    if (errno != EPERM && errno != EOPNOTSUPP) return BackupKind::None;
    return ShellMoveFile(path, backupPath) ? BackupKind::Moved : BackupKind::None;
}

SaveResult Failure(int err, bool backupMade = false) {
    SaveResult r;
    r.outcome = SaveResult::Outcome::Failed;
    r.error = err ? err : EIO;
    r.backupMade = backupMade;
    return r;
}

SaveResult Outcome(SaveResult::Outcome outcome, bool backupMade = false) {
    SaveResult r;
    r.outcome = outcome;
    r.backupMade = backupMade;
    return r;
}

SaveResult OldBackupStayed() {
    SaveResult r = Outcome(SaveResult::Outcome::BackupFailed);
    r.oldBackupStayed = true;
    return r;
}

// Deletes an existing file at the backup name; false when one is there and stays, after which
// making the backup fails because the name is taken.
bool ClearBackupName(const QString& backupPath) {
    return !FileExists(backupPath) || DeleteFileQuietly(backupPath);
}

// Writes `bytes` over the open file from its start and cuts it there, flushed. errno on failure.
int WriteInPlace(int fd, const QByteArray& bytes, WriteStage writeStage) {
    if (Faulted(writeStage) || ::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0 ||
        !WriteAll(fd, bytes.constData(), bytes.size()))
        return errno;
    if (Faulted(WriteStage::Flush) || ::fsync(fd) != 0) return errno;
    return 0;
}

// Puts the copy's content back into the open file after a failed in-place write.
bool RestoreFromCopy(int fd, const QByteArray& copy) {
    if (Faulted(WriteStage::Restore)) return false;
    const int in = ::open(copy.constData(), O_RDONLY | kCandidateOpenFlags);
    if (in < 0) return false;
    FdCloser closer{in};
    return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && CopyContent(in, fd) && ::fsync(fd) == 0;
}

// Rewrites the file in place, keeping its inode, links and attributes (see SaveOverFile).
SaveResult SaveInPlace(const QString& path, const QByteArray& target, const QByteArray& bytes,
                       const FileIdentity& asRead, const QString& backupPath) {
    const int fd = ::open(target.constData(), O_WRONLY | kCandidateOpenFlags);
    if (fd < 0) return Failure(errno);
    FdCloser closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return Failure(errno);
    if (!S_ISREG(st.st_mode) || !asRead.SameAs(st)) return Outcome(SaveResult::Outcome::Changed);

    // The old content is copied first, to the backup or else to a temporary file beside it.
    QByteArray copy;
    const bool toBackup = !backupPath.isEmpty();
    if (toBackup) {
        if (!ClearBackupName(backupPath)) return OldBackupStayed();
        copy = EncodeFileName(backupPath);
        if (Faulted(WriteStage::Copy) || !CopyFileKeepingAttributes(target, copy))
            return Outcome(SaveResult::Outcome::BackupFailed);
    } else {
        const int out = CreateTemp(target, "old", copy);
        if (out < 0) return Failure(errno);
        FdCloser outCloser{out};
        const int in = ::open(target.constData(), O_RDONLY | kCandidateOpenFlags);
        bool ok = in >= 0;
        int err = errno;
        if (ok) {
            FdCloser inCloser{in};
            ok = !Faulted(WriteStage::Copy) && CopyInto(in, st, target, out);
            err = errno;
        }
        if (!ok) {
            ::unlink(copy.constData());
            return Failure(err);
        }
    }
    SyncFolder(FolderOf(copy));
    auto dropCopy = [&] {
        if (!toBackup) ::unlink(copy.constData());
    };

    if (BeforeReplaceHook()) BeforeReplaceHook()(path);
    // Both the open file and the name: another program may have renamed a new file over it.
    if (::fstat(fd, &st) != 0 || !asRead.SameAs(st) || !StillAsRead(target, asRead)) {
        ::unlink(copy.constData());
        return Outcome(SaveResult::Outcome::Changed);
    }
    if (const int err = WriteInPlace(fd, bytes, WriteStage::Write)) {
        SaveResult r = Failure(err, toBackup);
        if (RestoreFromCopy(fd, copy)) dropCopy();
        else r.keptCopy = QFile::decodeName(copy);
        return r;
    }
    dropCopy();
    return Outcome(SaveResult::Outcome::Saved, toBackup);
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& st) {
    FileIdentity id;
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Size = st.st_size;
    id.Modified = st.st_mtim;
    return id;
}

bool FileIdentity::SameAs(const struct stat& st) const {
    return st.st_dev == Device && st.st_ino == Inode && st.st_size == Size && st.st_mtim.tv_sec == Modified.tv_sec &&
           st.st_mtim.tv_nsec == Modified.tv_nsec;
}

AtomicRewrite::AtomicRewrite(const QString& path) : path_(path) {}

AtomicRewrite::~AtomicRewrite() {
    Drop();
}

void AtomicRewrite::Drop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
}

void AtomicRewrite::Fail(int err) {
    throw VbError(
        ErrorNumberFor(err),
        QStringLiteral("Could not save the file \"%1\": %2.").arg(path_, QString::fromLocal8Bit(std::strerror(err))));
}

void AtomicRewrite::Prepare(const QByteArray& bytes) {
    if (const int err = TryPrepare(bytes)) Fail(err);
}

void AtomicRewrite::Commit() {
    if (const int err = TryCommit()) Fail(err);
}

int AtomicRewrite::TryPrepare(const QByteArray& bytes) {
    if (!temp_.isEmpty()) return PrepareFailed(EBUSY);
    keptIdentity_ = true;
    struct stat st;
    bool exists = false;
    if (const int err = Resolve(EncodeFileName(path_), target_, st, exists)) return PrepareFailed(err);
    return PrepareResolved(bytes, exists ? &st : nullptr);
}

int AtomicRewrite::TryPrepare(const QByteArray& bytes, const QByteArray& target, const struct stat& st) {
    if (!temp_.isEmpty()) return PrepareFailed(EBUSY);
    keptIdentity_ = true;
    target_ = target;
    return PrepareResolved(bytes, &st);
}

int AtomicRewrite::PrepareFailed(int err) {
    Drop();
    return err ? err : EIO;
}

int AtomicRewrite::PrepareResolved(const QByteArray& bytes, const struct stat* original) {
    if (original && !S_ISREG(original->st_mode)) return PrepareFailed(S_ISDIR(original->st_mode) ? EISDIR : EINVAL);

    QByteArray name;
    fd_ = CreateTemp(target_, "new", name);
    if (fd_ < 0) return PrepareFailed(errno);
    temp_ = name;

    if (Faulted(WriteStage::Write) || !WriteAll(fd_, bytes.constData(), bytes.size())) return PrepareFailed(errno);

    mode_t mode;
    if (original) {
        KeepOwner(fd_, *original);
        mode = original->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = newFileMode_ & ~mask;
    }
    if (Faulted(WriteStage::Permissions) || ::fchmod(fd_, mode) != 0) return PrepareFailed(errno);
    if (original) {
        // A user who may not give the file away, or a group they are not in, gets a file that
        // differs from the original; so does one whose attributes could not be copied.
        struct stat now;
        if (!CopyAttributes(target_, fd_)) keptIdentity_ = false;
        if (::fstat(fd_, &now) != 0) return PrepareFailed(errno);
        if (now.st_uid != original->st_uid || now.st_gid != original->st_gid || (now.st_mode & 07777) != mode)
            keptIdentity_ = false;
    }

    if (Faulted(WriteStage::Flush) || ::fsync(fd_) != 0) return PrepareFailed(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return PrepareFailed(errno);
    return 0;
}

int AtomicRewrite::TryCommit() {
    if (temp_.isEmpty()) return EINVAL;
    if (Faulted(WriteStage::Rename) || ::rename(temp_.constData(), target_.constData()) != 0) {
        const int err = errno;
        Drop();
        return err;
    }
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return 0;
}

void RewriteFileAtomically(const QString& path, const QByteArray& bytes, const std::function<void()>& beforeReplace) {
    AtomicRewrite rewrite(path);
    rewrite.Prepare(bytes);
    if (beforeReplace) beforeReplace();
    rewrite.Commit();
}

SaveResult SaveOverFile(const QString& path, const QByteArray& bytes, const FileIdentity& asRead,
                        const QString& backupPath) {
    QByteArray target;
    struct stat st;
    bool exists = false;
    const int err = Resolve(EncodeFileName(path), target, st, exists);
    // A file that is gone, or no longer the regular file that was read, was changed by another program.
    if (err == ENOENT || (!err && (!exists || !S_ISREG(st.st_mode) || !asRead.SameAs(st))))
        return Outcome(SaveResult::Outcome::Changed);
    if (err) return Failure(err);
    if (st.st_nlink > 1) return SaveInPlace(path, target, bytes, asRead, backupPath);

    AtomicRewrite rewrite(path);
    if (const int err = rewrite.TryPrepare(bytes, target, st)) return Failure(err);
    if (!rewrite.KeptIdentity()) {
        rewrite.Drop();
        return SaveInPlace(path, target, bytes, asRead, backupPath);
    }
    if (!StillAsRead(target, asRead)) return Outcome(SaveResult::Outcome::Changed);

    BackupKind backup = BackupKind::None;
    const QByteArray backupName = EncodeFileName(backupPath);
    if (!backupPath.isEmpty()) {
        if (!ClearBackupName(backupPath)) return OldBackupStayed();
        backup = MakeBackupOf(path, backupPath);
        if (backup == BackupKind::None) return Outcome(SaveResult::Outcome::BackupFailed);
    }
    if (BeforeReplaceHook()) BeforeReplaceHook()(path);
    // A backup made by moving the file holds the file that was read; any other leaves it in place.
    if (!StillAsRead(backup == BackupKind::Moved ? backupName : target, asRead)) {
        if (backup == BackupKind::Moved)
            (void)!::renameat2(AT_FDCWD, backupName.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        else if (backup != BackupKind::None) ::unlink(backupName.constData());
        return Outcome(SaveResult::Outcome::Changed);
    }
    if (const int err = rewrite.TryCommit()) return Failure(err, backup != BackupKind::None);
    return Outcome(SaveResult::Outcome::Saved, backup != BackupKind::None);
}

bool CopyFileKeepingAttributes(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | kCandidateOpenFlags);
    if (in < 0) return false;
    FdCloser inCloser{in};
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return false;
    bool ok = CopyInto(in, st, from, out);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.constData());
    return ok;
}

bool MakeBackup(const QString& path, const QString& backupPath) {
    return MakeBackupOf(path, backupPath) != BackupKind::None;
}

bool IsOwnTemporaryName(QByteArrayView name) {
    if (name.size() < 1 + kTempTailLen || name.front() != '.') return false;
    const QByteArrayView tail = name.last(kTempTailLen);
    if (!tail.startsWith(QByteArrayView(kTempMarker, kTempMarkerLen))) return false;
    const QByteArrayView kind = tail.sliced(kTempMarkerLen, 4);
    if (kind != "new-" && kind != "old-") return false;
    for (const char c : tail.last(6))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

TemporaryKind OwnTemporaryKindFor(QByteArrayView temp, QByteArrayView name) {
    if (!IsOwnTemporaryName(temp)) return TemporaryKind::None;
    const QByteArrayView carried = NameInTemp(name);
    if (temp.size() != 1 + carried.size() + kTempTailLen || temp.sliced(1, carried.size()) != carried)
        return TemporaryKind::None;
    return temp.sliced(1 + carried.size() + kTempMarkerLen).startsWith("old-") ? TemporaryKind::OldContent
                                                                               : TemporaryKind::NewContent;
}

void SetWriteFaultForTest(std::function<bool(WriteStage)> fault) {
    FaultHook() = std::move(fault);
}

void SetBeforeReplaceHookForTest(std::function<void(const QString& path)> hook) {
    BeforeReplaceHook() = std::move(hook);
}

namespace {

// A folder the user may write in: it has a write bit (which, as for a read-only file, binds
// root too) and the system lets them create and remove names in it.
bool FolderWritable(const QByteArray& folder) {
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// An existing file the user may write: it has a write bit and the system lets them write it.
bool FileWritable(const QByteArray& target, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0;
}

// Rewrites in place a file whose folder takes no temporary file. The old content is first copied
// into a folder of its own (mode 0700, so nobody else can read the copy) in the temporary folder;
// that folder goes once the new content is on disk, and stays only when the old content could
// not be put back after a failed write.
SaveResult SaveInPlaceCopyingAside(const QString& path, const QByteArray& target, const QByteArray& bytes,
                                   const FileIdentity& asRead) {
    QByteArray folder = EncodeFileName(QDir::tempPath()) + "/scrivelmoor-XXXXXX";
    if (!::mkdtemp(folder.data())) return Failure(errno);
    const QByteArray copy = folder + '/' + target.mid(target.lastIndexOf('/') + 1);
    SaveResult r = SaveInPlace(path, target, bytes, asRead, DecodeFileName(copy));
    const int err = errno;
    if (r.keptCopy.isEmpty()) {
        ::unlink(copy.constData());
        ::rmdir(folder.constData());
    }
    r.backupMade = false;
    if (r.outcome == SaveResult::Outcome::BackupFailed) return Failure(err);
    return r;
}

}  // namespace

SaveResult SaveProgramFile(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode) {
    QByteArray target;
    struct stat st;
    bool exists = false;
    if (const int err = Resolve(EncodeFileName(path), target, st, exists)) return Failure(err);
    if (!exists) {
        AtomicRewrite rewrite(path);
        if (mode) rewrite.SetNewFileMode(*mode);
        int err = rewrite.TryPrepare(bytes);
        if (!err) err = rewrite.TryCommit();
        return err ? Failure(err) : Outcome(SaveResult::Outcome::Saved);
    }
    if (!S_ISREG(st.st_mode)) return Failure(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (!FileWritable(target, st)) return Failure(EACCES);
    if (mode && (st.st_mode & 07777) != *mode &&
        (::chmod(target.constData(), *mode) != 0 || ::stat(target.constData(), &st) != 0))
        return Failure(errno);
    const FileIdentity asRead = FileIdentity::Of(st);
    if (!FolderWritable(FolderOf(target))) return SaveInPlaceCopyingAside(path, target, bytes, asRead);
    return SaveOverFile(path, bytes, asRead, QString());
}

QString ProgramFileFailure(const QString& path, const SaveResult& result) {
    const QString start = QStringLiteral("Could not save the file \"%1\": ").arg(path);
    if (result.outcome == SaveResult::Outcome::Changed)
        return start + QStringLiteral("another program changed it while it was being saved.");
    QString text = start + QString::fromLocal8Bit(std::strerror(result.error ? result.error : EIO)) + u'.';
    if (!result.keptCopy.isEmpty()) text += QStringLiteral(" Its old content is kept in \"%1\".").arg(result.keptCopy);
    return text;
}

void WriteProgramFile(const QString& path, const QByteArray& bytes) {
    const SaveResult result = SaveProgramFile(path, bytes);
    if (result.outcome == SaveResult::Outcome::Saved) return;
    const int number =
        result.outcome == SaveResult::Outcome::Changed ? VbErr::PathFileAccess : ErrorNumberFor(result.error);
    throw VbError(number, ProgramFileFailure(path, result));
}
