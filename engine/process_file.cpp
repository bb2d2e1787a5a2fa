#include "engine/process_file.h"
#include "platform/file_name.h"
#include "app/app_state.h"
#include "engine/find_replace.h"
#include "platform/text_codec.h"
#include "platform/file_functions.h"
#include "platform/general_date.h"
#include "platform/message_box.h"
#include "platform/safe_write.h"
#include "platform/vb_error.h"
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<int(const QString&)> g_readFault;

// ProcessFile keeps its text buffer from file to file, so a run does not allocate one per file;
// a buffer grown past kKeptTextBytes by a large file is let go after that file.
QString g_keptText;
constexpr qsizetype kKeptTextBytes = qsizetype(64) << 20;
constexpr qsizetype kKeptReadBuffer = 16 * 1024 * 1024;

void ReportReadError(const QString& path, const QString& reason) {
    MsgBox(QStringLiteral("Error reading ") + path + QLatin1Char('\r') + reason);
}

void ReportReadError(const QString& path, int err) {
    ReportReadError(path, QString::fromLocal8Bit(std::strerror(err)));
}

void ReportTooLarge(const QString& path) {
    MsgBox(path + QStringLiteral(" is too large to process."));
}

// Adds the file to an engine failure's description, so the run's report names it.
[[noreturn]] void RethrowNamingFile(const VbError& e, const QString& path) {
    throw VbError(e.Number, e.Description + QStringLiteral(" (in ") + path + QLatin1Char(')'));
}

// Saves the new text over the file, or records why it was left unchanged. The new content is on
// disk before the old one takes its ".bak" name, and takes the file's name only then, so a
// failure at any point leaves the old content (or its backup) whole.
void SaveNewText(const QString& path, const QByteArray& bytes, const FileIdentity& asRead, bool keepBackup,
                 RunRecord& record) {
    const QString backup = keepBackup ? BackupName(path) : QString();
    // A backup made earlier in this run is neither replaced by another file's backup nor rewritten.
    if (record.IsBackupOfThisRun(path) || (keepBackup && record.IsBackupOfThisRun(backup))) {
        record.LeftUnchanged(UnchangedReason::BackupNameUsed, path);
        return;
    }
    const SaveResult r = SaveOverFile(path, bytes, asRead, backup);
    if (r.backupMade) record.BackupMade(backup);
    switch (r.outcome) {
    case SaveResult::Outcome::Saved:
        break;
    case SaveResult::Outcome::BackupFailed:
        MsgBox(QStringLiteral("Error creating .bak file: ") + backup);
        record.LeftUnchanged(UnchangedReason::BackupFailed, path);
        break;
    case SaveResult::Outcome::Changed:
        record.LeftUnchanged(UnchangedReason::ChangedElsewhere, path);
        break;
    case SaveResult::Outcome::Failed: {
        QString detail = QString::fromLocal8Bit(std::strerror(r.error));
        if (!r.keptCopy.isEmpty()) detail += QStringLiteral("; its old content is kept in ") + r.keptCopy;
        record.LeftUnchanged(UnchangedReason::WriteFailed, path, detail);
        break;
    }
    }
}

}  // namespace

void SetReadFaultForTest(std::function<int(const QString& path)> fault) {
    g_readFault = std::move(fault);
}

namespace {

enum class ReadResult { Read, Missing, NotRegular, Failed };

// Reads the whole file into `text` (reusing its buffer), decoded by the per-file rule of
// DecodeText, and gives its status and encoding as read. A path that does not exist is Missing,
// silently when `silentWhenMissing`; one that is not a regular file (a folder, FIFO, device or
// socket put in the place of a listed file) is NotRegular, reported unless `silentWhenMissing`;
// any other failure is reported and Failed. The open never blocks.
ReadResult ReadFileText(const QString& path, QString& text, struct stat* status, TextEncoding* encoding,
                        bool silentWhenMissing) {
    if (g_readFault) {
        if (const int err = g_readFault(path)) {
            ReportReadError(path, err);
            return ReadResult::Failed;
        }
    }
    const QByteArray native = EncodeFileName(path);
    const int fd = ::open(native.constData(), O_RDONLY | kCandidateOpenFlags);
    if (fd < 0) {
        const int err = errno;
        if (silentWhenMissing && (err == ENOENT || err == ENOTDIR)) return ReadResult::Missing;
        ReportReadError(path, err);
        return ReadResult::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ReportReadError(path, errno);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        if (!silentWhenMissing) {
            if (S_ISDIR(st.st_mode)) ReportReadError(path, EISDIR);
            else ReportReadError(path, QStringLiteral("Not a regular file"));
        }
        return ReadResult::NotRegular;
    }
    if (st.st_size > INT_MAX) {
        ReportTooLarge(path);
        return ReadResult::Failed;
    }
    if (status) *status = st;
    try {
        // The bytes are read whole first, since the encoding is known only once every byte has
        // been seen. The buffer is kept from file to file. A file that grows or shrinks meanwhile
        // is read as it now is.
        static QByteArray bytes;
        bytes.resize(qsizetype(st.st_size) + 1);  // one byte more shows that the file grew
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > INT_MAX) {
                    ReportTooLarge(path);
                    return ReadResult::Failed;
                }
                bytes.resize(qMin<qsizetype>(filled * 2, qsizetype(INT_MAX) + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0) {
                if (errno == EINTR) continue;
                ReportReadError(path, errno);
                return ReadResult::Failed;
            }
            if (n == 0) break;
            filled += n;
        }
        const TextEncoding e = DecodeText(bytes.constData(), filled, text);
        if (encoding) *encoding = e;
        // A large file's buffer is not kept for the rest of the run.
        if (bytes.capacity() > kKeptReadBuffer) bytes = QByteArray();
    } catch (const std::bad_alloc&) {
        text = QString();
        ReportTooLarge(path);
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

}  // namespace

qsizetype KeptTextBytesForTest() {
    return g_keptText.capacity() * qsizetype(sizeof(QChar));
}

QString ReadWholeFile(const QString& Path) {
    QString text;
    return ReadFileText(Path, text, nullptr, nullptr, false) == ReadResult::Read ? text : QString();
}

QString BackupName(const QString& Path) {
    const qsizetype L = Path.size();
    QString b = (L >= 4 && Path.at(L - 4) == QLatin1Char('.')) ? Path.left(L - 4) + QStringLiteral(".bak")
                                                               : Path + QStringLiteral(".bak");
    if (b.compare(Path, Qt::CaseInsensitive) == 0) b += QStringLiteral(".bak");
    return b;
}

int32_t ProcessFile(RunHost& host, const QString& Path, bool DoReplace, bool ExtractMode, const QStringList& Finds,
                    const QStringList& Reps, int32_t IgnoreCase, int32_t& ItemCounter, bool MarkedOnly,
                    RunRecord& Record) {
    AppState& s = App();
    int32_t hits = 0;
    QString content = std::move(g_keptText);
    struct GiveBack {
        QString& content;
        ~GiveBack() {
            g_keptText = std::move(content);
            if (g_keptText.capacity() * qsizetype(sizeof(QChar)) > kKeptTextBytes) g_keptText = QString();
        }
    } giveBack{content};
    struct stat status {};
    TextEncoding encoding = TextEncoding::Utf8;
    const ReadResult read = ReadFileText(Path, content, &status, &encoding, true);
    if (read == ReadResult::NotRegular) Record.CouldNotSearch(Path);
    if (read != ReadResult::Read || content.isEmpty()) return 0;

    const bool ignoreCase = IgnoreCase == 1;
    try {
        for (int j = 0; j < Finds.size(); ++j) {
            const QString& find = Finds[j];
            if (find.isEmpty()) continue;
            const int32_t n =
                ExtractMode ? ExtractMatches(content, find, ignoreCase) : CountMatches(content, find, ignoreCase);
            hits += n;
            if (DoReplace) content = RegexReplace(content, Reps.value(j), find, ignoreCase);
            if (!DoReplace && s.PreviewAll && hits > 0) host.RenderCombinedBlock(content, Path, find, ignoreCase);
        }
    } catch (const VbError& e) {
        RethrowNamingFile(e, Path);
    }

    if (!MarkedOnly && hits == 0 && !s.ShowAll) return hits;

    ++ItemCounter;
    ResultRow row;
    row.FileName = GetFileName(Path);
    row.Folder = GetFolderPart(Path);
    row.Matches = hits;
    row.FileSize = content.size();
    row.Modified = FormatGeneralDate(
        QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000));
    row.Tag = host.PreviewCaret();
    row.Marked = MarkedOnly;
    host.AddResultRow(row);

    if (!DoReplace || hits == 0) return hits;
    if (IsReadOnly(Path)) {
        ++s.ReadOnlySkipped;
        return hits;
    }
    // The file is written back in the encoding it was read in; one that cannot hold the new text
    // is left as it is.
    QByteArray bytes;
    if (!EncodeText(content, encoding, bytes)) {
        Record.LeftUnchanged(UnchangedReason::CannotEncode, Path);
        return hits;
    }
    SaveNewText(Path, bytes, FileIdentity::Of(status), s.Baks, Record);
    return hits;
}
