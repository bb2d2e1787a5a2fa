#include "platform/shell.h"
#include "platform/file_name.h"
#include "platform/desktop_association.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <sys/stat.h>

namespace {

std::function<bool(const QString&, const QStringList&)>& Hook() {
    static std::function<bool(const QString&, const QStringList&)> hook;
    return hook;
}

// A file address made from the path's own bytes, so a name that is not valid UTF-8 is kept.
QUrl LocalFileUrl(const QString& path) {
    return QUrl::fromEncoded("file://" + EncodeFileName(path).toPercentEncoding("/"), QUrl::StrictMode);
}

QByteArray LocalPathBytes(const QUrl& url) {
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

}  // namespace

bool ShellOpen(const QString& target) {
    if (target.isEmpty()) return false;
    QUrl url;
    const QUrl address(target);
    // A one-letter scheme would be a drive letter, not an address.
    if (!target.startsWith(QLatin1Char('/')) && address.isValid() && address.scheme().size() > 1) url = address;
    else url = LocalFileUrl(QFileInfo(target).absoluteFilePath());
    // The desktop's opener reports success as soon as it starts, so a missing file, and a target
    // that no program opens, are caught here.
    struct stat st;
    if (url.isLocalFile() && ::stat(LocalPathBytes(url).constData(), &st) != 0) return false;
    if (!HasAssociatedProgram(url)) return false;
    if (Hook()) return Hook()(QString(), {url.isLocalFile() ? DecodeFileName(LocalPathBytes(url)) : url.toString()});
    return QDesktopServices::openUrl(url);
}

bool ShellOpenWith(const QString& program, const QString& file) {
    // A program's arguments reach it as UTF-8: a name holding bytes that are not UTF-8 would name
    // another file, so it is refused.
    if (program.isEmpty() || HasEscapedBytes(file) || HasEscapedBytes(program)) return false;
    if (Hook()) return Hook()(program, {file});
    return QProcess::startDetached(program, {file});
}

void SetShellHookForTest(std::function<bool(const QString&, const QStringList&)> hook) {
    Hook() = std::move(hook);
}
