/*
 * Tells whether the desktop can open a URL by reducing it to a MIME-style key and asking
 * command-line tools about that key. A set test function answers first; otherwise xdg-mime is run
 * and, if it names nothing, gio. Each tool runs in its own process, and the caller blocks until it
 * ends or its time is up.
 */
#include "platform/desktop_association.h"
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

std::function<bool(const QString&)>& Lookup() {
    static std::function<bool(const QString&)> lookup;
    return lookup;
}

// The standard output of a desktop tool, or a null text when it is not installed or fails.
QString RunTool(const QString& name, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return QString();
    QProcess process;
    // A tool that reads its input gets end of file at once instead of waiting for someone to type.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    // This is also false when the program could not be started. After a kill, the second wait lets
    // the process end before the QProcess object is destroyed.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

}  // namespace

QString AssociationKey(const QUrl& url) {
    if (!url.isLocalFile()) return QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    const QFileInfo info(url.toLocalFile());
    if (info.isDir()) return QStringLiteral("inode/directory");
    return QMimeDatabase().mimeTypeForFile(info).name();
}

bool HasAssociatedProgram(const QUrl& url) {
    const QString key = AssociationKey(url);
    if (Lookup()) return Lookup()(key);
    // An empty answer can mean no default program, a missing tool or a failed one; gio is asked in
    // each case.
    if (!RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), key})
             .trimmed()
             .isEmpty())
        return true;
    // gio names the registered programs too, which it falls back on without a default.
    return RunTool(QStringLiteral("gio"), {QStringLiteral("mime"), key}).contains(QLatin1String(".desktop"));
}

void SetAssociationLookupForTest(std::function<bool(const QString&)> lookup) {
    Lookup() = std::move(lookup);
}
