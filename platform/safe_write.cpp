#include "platform/safe_write.h"
#include "platform/file_functions.h"
#include "platform/vb_error.h"
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<bool(WriteStage)>& FaultHook() {
    static std::function<bool(WriteStage)> hook;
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

// Gives the open file the owner (or at least the group) of `st`. Changing owners needs
// privileges; failing to keep them changes nothing else.
void KeepOwner(int fd, const struct stat& st) {
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, uid_t(-1), st.st_gid);
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// Makes a finished rename durable; a folder that cannot be synced changes nothing.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

AtomicRewrite::AtomicRewrite(const QString& path) : path_(path) {}

AtomicRewrite::~AtomicRewrite() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
}

void AtomicRewrite::Fail(int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    throw VbError(
        ErrorNumberFor(err),
        QStringLiteral("Could not save the file \"%1\": %2.").arg(path_, QString::fromLocal8Bit(std::strerror(err))));
}

void AtomicRewrite::Prepare(const QByteArray& bytes) {
    if (!temp_.isEmpty()) Fail(EBUSY);
    const QByteArray given = QFile::encodeName(path_);
    struct stat st;
    bool exists = false;
    if (::lstat(given.constData(), &st) == 0) {
        target_ = given;
        if (S_ISLNK(st.st_mode)) {
            char* real = ::realpath(given.constData(), nullptr);
            if (!real) Fail(errno);
            target_ = real;
            std::free(real);
            if (::stat(target_.constData(), &st) != 0) Fail(errno);
        }
        if (!S_ISREG(st.st_mode)) Fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        exists = true;
    } else if (errno == ENOENT) {
        target_ = given;
    } else {
        Fail(errno);
    }

    QByteArray name = FolderOf(target_) + "/.scrivelmoor-XXXXXX";
    if (Faulted(WriteStage::CreateTemp)) Fail(errno);
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    temp_ = name;

    if (Faulted(WriteStage::Write) || !WriteAll(fd_, bytes.constData(), bytes.size())) Fail(errno);

    mode_t mode;
    if (exists) {
        KeepOwner(fd_, st);
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (Faulted(WriteStage::Permissions) || ::fchmod(fd_, mode) != 0) Fail(errno);

    if (Faulted(WriteStage::Flush) || ::fsync(fd_) != 0) Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
}

void AtomicRewrite::Commit() {
    if (temp_.isEmpty()) Fail(EINVAL);
    if (Faulted(WriteStage::Rename) || ::rename(temp_.constData(), target_.constData()) != 0) Fail(errno);
    temp_.clear();
    SyncFolder(FolderOf(target_));
}

void RewriteFileAtomically(const QString& path, const QByteArray& bytes, const std::function<void()>& beforeReplace) {
    AtomicRewrite rewrite(path);
    rewrite.Prepare(bytes);
    if (beforeReplace) beforeReplace();
    rewrite.Commit();
}

bool CopyFileKeepingAttributes(const QByteArray& from, const QByteArray& to) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buffer.constData(), n)) {
            ok = false;
            break;
        }
    }
    if (ok) {
        KeepOwner(out, st);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.constData());
    return ok;
}

bool MakeBackup(const QString& path, const QString& backupPath) {
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(backupPath);
    struct stat st;
    if (::lstat(from.constData(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return CopyFileKeepingAttributes(from, to);
    if (::link(from.constData(), to.constData()) == 0) {
        SyncFolder(FolderOf(to));
        return true;
    }
    if (errno == EEXIST) return false;
    return ShellMoveFile(path, backupPath);
}

void SetWriteFaultForTest(std::function<bool(WriteStage)> fault) {
    FaultHook() = std::move(fault);
}
