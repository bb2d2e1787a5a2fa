#include "platform/shell.h"
#include "platform/desktop_association.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

std::function<bool(const QString&, const QStringList&)>& Hook() {
    static std::function<bool(const QString&, const QStringList&)> hook;
    return hook;
}

}  // namespace

bool ShellOpen(const QString& target) {
    if (target.isEmpty()) return false;
    QUrl url;
    const QUrl address(target);
    // A one-letter scheme would be a drive letter, not an address.
    if (!target.startsWith(QLatin1Char('/')) && address.isValid() && address.scheme().size() > 1) url = address;
    else url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    // The desktop's opener reports success as soon as it starts, so a missing file, and a target
    // that no program opens, are caught here.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
    if (!HasAssociatedProgram(url)) return false;
    if (Hook()) return Hook()(QString(), {url.isLocalFile() ? url.toLocalFile() : url.toString()});
    return QDesktopServices::openUrl(url);
}

bool ShellOpenWith(const QString& program, const QString& file) {
    if (program.isEmpty()) return false;
    if (Hook()) return Hook()(program, {file});
    return QProcess::startDetached(program, {file});
}

void SetShellHookForTest(std::function<bool(const QString&, const QStringList&)> hook) {
    Hook() = std::move(hook);
}
