#include "engine/file_scan.h"
#include "engine/find_replace.h"
#include "platform/file_name.h"
#include "platform/reg_exp.h"
#include "platform/safe_write.h"
#include "platform/vb_error.h"
#include <atomic>
#include <cerrno>
#include <memory>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read by every worker, set by tests at any time: each read takes its own reference.
using ReadFault = std::function<int(const QString&)>;
std::atomic<std::shared_ptr<const ReadFault>> g_readFault;

// A read buffer grown past this by a large file is not kept for the next one.
constexpr qsizetype kKeptReadBuffer = 16 * 1024 * 1024;

QString ReadErrorText(const QString& path, const QString& reason) {
    return QStringLiteral("Error reading ") + path + QLatin1Char('\r') + reason;
}

QString ReadErrorText(const QString& path, int err) {
    return ReadErrorText(path, QString::fromLocal8Bit(std::strerror(err)));
}

QString TooLargeText(const QString& path) {
    return path + QStringLiteral(" is too large to process.");
}

// Reads the whole file into `text` (reusing its buffer and `bytes`), decoded by the per-file
// rule of DecodeText. A path that does not exist is Missing, and says so in `failure` only when
// not `silentWhenMissing`; one that is not a regular file (a folder, FIFO, device or socket put
// in the place of a listed file) is NotRegular, with a message unless `silentWhenMissing`; any
// other failure is Failed with its message. The open never blocks.
FileScan::Read ReadFileText(const QString& path, QByteArray& bytes, QString& text, struct stat& status,
                            TextEncoding& encoding, bool silentWhenMissing, QString& failure) {
    using Read = FileScan::Read;
    if (const std::shared_ptr<const ReadFault> fault = g_readFault.load()) {
        if (const int err = (*fault)(path)) {
            failure = ReadErrorText(path, err);
            return Read::Failed;
        }
    }
    const QByteArray native = EncodeFileName(path);
    const int fd = ::open(native.constData(), O_RDONLY | kCandidateOpenFlags);
    if (fd < 0) {
        const int err = errno;
        if (silentWhenMissing && (err == ENOENT || err == ENOTDIR)) return Read::Missing;
        failure = ReadErrorText(path, err);
        return Read::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        failure = ReadErrorText(path, errno);
        return Read::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        if (!silentWhenMissing) {
            failure = S_ISDIR(st.st_mode) ? ReadErrorText(path, EISDIR)
                                          : ReadErrorText(path, QStringLiteral("Not a regular file"));
        }
        return Read::NotRegular;
    }
    if (st.st_size > INT_MAX) {
        failure = TooLargeText(path);
        return Read::Failed;
    }
    status = st;
    try {
        // The bytes are read whole first, since the encoding is known only once every byte has
        // been seen. A file that grows or shrinks meanwhile is read as it now is.
        bytes.resize(qsizetype(st.st_size) + 1);  // one byte more shows that the file grew
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (filled > INT_MAX) {
                    failure = TooLargeText(path);
                    return Read::Failed;
                }
                bytes.resize(qMin<qsizetype>(filled * 2, qsizetype(INT_MAX) + 1));
            }
            const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (n < 0) {
                if (errno == EINTR) continue;
                failure = ReadErrorText(path, errno);
                return Read::Failed;
            }
            if (n == 0) break;
            filled += n;
        }
        encoding = DecodeText(bytes.constData(), filled, text);
        if (bytes.capacity() > kKeptReadBuffer) bytes = QByteArray();
    } catch (const std::bad_alloc&) {
        text = QString();
        bytes = QByteArray();
        failure = TooLargeText(path);
        return Read::Failed;
    }
    return Read::Read;
}

// Adds the file to an engine failure's description, so the run's report names it.
std::exception_ptr NamingFile(const VbError& e, const QString& path) {
    return std::make_exception_ptr(
        VbError(e.Number, e.Description + QStringLiteral(" (in ") + path + QLatin1Char(')')));
}

// Counts one pattern's matches as the pass asks: with the matched texts for Extract (whose
// failures pass on), with the combined preview's block laid out, or only their number (where,
// as in CountMatches, only an engine limit is a failure).
void ScanPattern(const QString& path, const QString& text, const QString& find, const ScanOptions& options,
                 PatternScan& out) {
    if (!options.extract && !options.blocks) {
        out.count = CountMatches(text, find, options.ignoreCase);
        return;
    }
    QString* extracted = options.extract ? &out.extracted : nullptr;
    thread_local std::vector<MatchSpan> shown;  // the hits the block shows
    shown.clear();
    const int32_t keep = options.blocks ? std::max(options.blockHits, 0) : 0;
    try {
        out.count = CollectMatches(text, find, options.ignoreCase, extracted, &shown, keep);
    } catch (const VbError& e) {
        if (options.extract || e.Number == VbErr::RegexResourceLimit) throw;
        out.count = 0;
        out.extracted.clear();
        shown.clear();
    }
    if (!options.blocks) return;
    try {
        BlockSink sink(out.block);
        sink.Put(CombinedHeader(path, out.count, options.blockHits), PieceLook::Header);
        LayOutHits(text, shown, 1, std::min<int64_t>(options.blockHits, out.count), options.layout, sink);
    } catch (const VbError& e) {
        out.block = PreviewBlock();
        out.blockError = NamingFile(e, path);
    } catch (...) {
        out.block = PreviewBlock();
        out.blockError = std::current_exception();
    }
}

}  // namespace

qsizetype FileScan::HeldBytes() const {
    qsizetype n = content.capacity() * qsizetype(sizeof(QChar));
    for (const PatternScan& p : patterns)
        n += (p.extracted.capacity() + p.block.text.capacity()) * qsizetype(sizeof(QChar)) +
             qsizetype(p.block.runs.capacity() * sizeof(p.block.runs[0]));
    return n;
}

qsizetype TextBuffers::KeptBytes() const {
    return bytes.capacity() + text.capacity() * qsizetype(sizeof(QChar));
}

void SetReadFaultForTest(std::function<int(const QString& path)> fault) {
    g_readFault.store(fault ? std::make_shared<const ReadFault>(std::move(fault)) : nullptr);
}

void ScanFile(const QString& path, const ScanOptions& options, TextBuffers& buffers, FileScan& out) {
    // `out` may hold an earlier file's result; its list of patterns keeps its memory.
    out.failure.clear();
    out.status = {};
    out.encoding = TextEncoding::Utf8;
    out.empty = false;
    out.length = 0;
    out.content.clear();
    out.patterns.clear();
    out.error = nullptr;
    QString& text = buffers.text;
    out.read = ReadFileText(path, buffers.bytes, text, out.status, out.encoding, true, out.failure);
    if (out.read != FileScan::Read::Read) return;
    if (text.isEmpty()) {
        out.empty = true;
        return;
    }
    try {
        out.patterns.reserve(size_t(options.finds.size()));
        for (int j = 0; j < options.finds.size(); ++j) {
            const QString& find = options.finds[j];
            if (find.isEmpty()) continue;
            PatternScan scan;
            ScanPattern(path, text, find, options, scan);
            if (options.replace) text = RegexReplace(text, options.reps.value(j), find, options.ignoreCase);
            out.patterns.push_back(std::move(scan));
        }
    } catch (const VbError& e) {
        out.error = NamingFile(e, path);
    } catch (...) {
        out.error = std::current_exception();
    }
    out.length = text.size();
    if (options.replace) {
        out.content = std::move(text);
        text = QString();
    } else if (!buffers.Keeps(text)) {
        text = QString();
    }
}

QString ReadWholeFile(const QString& Path, QString* Failure) {
    QByteArray bytes;
    QString text;
    struct stat status {};
    TextEncoding encoding = TextEncoding::Utf8;
    QString failure;
    const FileScan::Read read = ReadFileText(Path, bytes, text, status, encoding, false, failure);
    if (Failure) *Failure = failure;
    return read == FileScan::Read::Read ? text : QString();
}
