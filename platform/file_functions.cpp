/*
 * Moves, deletes, tests and reads files through POSIX calls, with each path encoded by
 * EncodeFileName first. Failures come back as false or as a fault code; only RemoveFile tells the
 * user, through the UiSink it is given. The existence and read-only tests follow symbolic links,
 * while moving and deleting act on the link itself.
 */
#include "platform/file_functions.h"
#include "platform/ui_sink.h"
#include "platform/safe_write.h"
#include "platform/file_name.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool StatOf(const QString& path, struct stat& st) {
    return ::stat(EncodeFileName(path).constData(), &st) == 0;
}

}  // namespace

bool ShellMoveFile(const QString& From, const QString& To) {
    const QByteArray from = EncodeFileName(From);
    const QByteArray to = EncodeFileName(To);
    struct stat st;
    if (From.isEmpty() || To.isEmpty() || ::lstat(from.constData(), &st) != 0) return false;
    // The kernel checks for the destination and renames in one step. An existing destination fails
    // with EEXIST, which reaches the EXDEV test below and returns false.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // A file system without the no-replace rename: test for the destination, then rename.
        struct stat existing;
        if (::lstat(to.constData(), &existing) == 0) return false;
        if (::rename(from.constData(), to.constData()) == 0) return true;
        err = errno;
    }
    // EXDEV means that the two paths lie on different file systems, where a rename cannot work.
    // Only a regular file is then copied; a folder or a link is left where it is.
    if (err != EXDEV || !S_ISREG(st.st_mode)) return false;
    if (!CopyFileKeepingAttributes(from, to)) return false;
    // If the source cannot be removed, the copy is taken away again, so a failed move does not
    // leave the file in both places.
    if (::unlink(from.constData()) == 0) return true;
    ::unlink(to.constData());
    return false;
}

bool DeleteFileQuietly(const QString& Path) {
    const QByteArray path = EncodeFileName(Path);
    struct stat st;
    // Unlinking needs write permission on the folder, not on the file, so the file's own bits are
    // tested here: 0444 & 0222 is 0 and is refused, 0644 & 0222 is 0200 and goes ahead. A link's
    // own mode says nothing useful, so links are exempt.
    const bool readOnly = ::lstat(path.constData(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0;
    return !readOnly && !Path.isEmpty() && ::unlink(path.constData()) == 0;
}

bool RemoveFile(const QString& Path, UiSink& Ui) {
    if (DeleteFileQuietly(Path)) return true;
    Ui.Message(RemoveFileFailureText(Path), MsgIcon::Exclamation);
    return false;
}

QString RemoveFileFailureText(const QString& Path) {
    return QStringLiteral("Error deleting file ") + Path;
}

bool FileExists(const QString& Path) {
    struct stat st;
    // Anything that is not a folder counts, devices included. A link whose target is missing does
    // not exist by this test.
    return StatOf(Path, st) && !S_ISDIR(st.st_mode);
}

bool FolderExists(const QString& Path) {
    struct stat st;
    return StatOf(Path, st) && S_ISDIR(st.st_mode);
}

bool IsReadOnly(const QString& Path) {
    struct stat st;
    if (!StatOf(Path, st)) return false;
    // Tested before the access check, which root passes even for a file without write bits.
    if ((st.st_mode & 0222) == 0) return true;
    // Permission to rename over a file comes from its folder; whether the user may write the
    // file itself is asked of the file, with the effective ids the writes would use.
    if (::faccessat(AT_FDCWD, EncodeFileName(Path).constData(), W_OK, AT_EACCESS) == 0) return false;
    // Other errors, such as the file having vanished meanwhile, do not make it read-only.
    return errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY;
}

QString GetFileName(const QString& Path) {
    // Without a slash lastIndexOf gives -1, so the whole text is the name. A path ending in a
    // slash gives an empty name.
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString GetFolderPart(const QString& Path) {
    // Keeps the final slash, so this part followed by GetFileName's result is the path again:
    // "/a/" and "b.txt".
    return Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

FileBytes ReadRegularFile(const QString& Path, qsizetype Limit) {
    FileBytes result;
    // Clears the bytes so that a failed read never hands back part of a file.
    auto fail = [&result](FileBytes::Fault fault, int error = 0) {
        result.fault = fault;
        result.error = error;
        result.bytes.clear();
        return result;
    };
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer; the type test
    // below then turns it away.
    const int fd = ::open(EncodeFileName(Path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(FileBytes::Fault::System, errno);
    // Closes the descriptor on every return path. The error number is taken before that, as an
    // argument to `fail`.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Asking the open descriptor, not the path, means the type and size belong to the very file
    // that is read.
    if (::fstat(fd, &st) != 0) return fail(FileBytes::Fault::System, errno);
    if (!S_ISREG(st.st_mode)) return fail(FileBytes::Fault::NotRegular);
    if (st.st_size > Limit) return fail(FileBytes::Fault::TooLarge);
    result.bytes.reserve(qsizetype(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal can interrupt a read before any data arrives; that is no failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(FileBytes::Fault::System, errno);
        if (n == 0) break;
        // A file that grew past the limit while it was read is as large as one that started so.
        if (n > Limit - result.bytes.size()) return fail(FileBytes::Fault::TooLarge);
        result.bytes.append(chunk, n);
    }
    return result;
}
