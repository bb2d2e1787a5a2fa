#include "platform/path_logger.h"
#include "platform/safe_write.h"
#include "platform/ui_sink.h"
#include "platform/vb_error.h"
#include <QChar>
#include <algorithm>
#include "platform/file_name.h"
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kInvalidPatternError = 93;  // "Invalid pattern string"
constexpr int kEntriesPerYield = 100;

// The code point at `i` and the number of UTF-16 units it takes.
inline char32_t CodePointAt(QStringView s, qsizetype i, qsizetype& units) {
    const char16_t u = s[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        units = 2;
        return QChar::surrogateToUcs4(u, s[i + 1].unicode());
    }
    units = 1;
    return u;
}

// Case folding, with the common ASCII case kept out of the table look-up.
inline char32_t Fold(char32_t c) {
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The filter's patterns: cut at every ";", each trimmed of leading and trailing spaces only
// (tabs and other blanks stay).
std::vector<WildcardPattern> CompileFilter(const QString& filter) {
    std::vector<WildcardPattern> patterns;
    for (QStringView piece : QStringView(filter).split(QLatin1Char(';'))) {
        qsizetype b = 0, e = piece.size();
        while (b < e && piece[b] == QLatin1Char(' ')) ++b;
        while (e > b && piece[e - 1] == QLatin1Char(' ')) --e;
        patterns.emplace_back(piece.mid(b, e - b).toString());
    }
    return patterns;
}

std::function<int(const QString&)> g_folderOpenFault;
bool g_reverseListing = false;

// The program's temporary files among a folder's entries that belong to one of its listed files.
void AddLeftovers(const QString& folder, const std::vector<QByteArray>& temps, const std::vector<QByteArray>& listed,
                  QList<FileList::Leftover>& out) {
    for (const QByteArray& temp : temps)
        for (const QByteArray& name : listed) {
            const TemporaryKind kind = OwnTemporaryKindFor(temp, name);
            if (kind == TemporaryKind::None) continue;
            out.append({folder + DecodeFileName(name), folder + DecodeFileName(temp), kind == TemporaryKind::OldContent});
            break;
        }
}

enum class EntryKind { Skip, Folder, File, Unreadable };

// An entry that vanished, or a link that leads nowhere or in a loop, is not there to search.
bool Gone(int err) {
    return err == ENOENT || err == ENOTDIR || err == ELOOP;
}

// Regular files and links to regular files are files; folders reached through a link are not
// followed (a link loop must not hang the scan); FIFOs, sockets and devices are skipped. An entry
// whose kind cannot be found out for another reason is Unreadable.
EntryKind KindOf(int dirFd, const dirent* e) {
    switch (e->d_type) {
    case DT_DIR:
        return EntryKind::Folder;
    case DT_REG:
        return EntryKind::File;
    case DT_LNK:
        break;
    case DT_UNKNOWN: {
        struct stat st;
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Gone(errno) ? EntryKind::Skip : EntryKind::Unreadable;
        if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
        if (S_ISREG(st.st_mode)) return EntryKind::File;
        if (!S_ISLNK(st.st_mode)) return EntryKind::Skip;
        break;
    }
    default:
        return EntryKind::Skip;
    }
    struct stat st;
    if (fstatat(dirFd, e->d_name, &st, 0) != 0) return Gone(errno) ? EntryKind::Skip : EntryKind::Unreadable;
    return S_ISREG(st.st_mode) ? EntryKind::File : EntryKind::Skip;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// Opens a folder to list it. Below the start folder the last component is not followed, so a
// folder swapped for a link after it was listed is not entered. Sets errno and gives null on
// failure.
DIR* OpenFolder(const QByteArray& path, const QString& shown, bool follow) {
    if (g_folderOpenFault) {
        if (const int err = g_folderOpenFault(shown)) {
            errno = err;
            return nullptr;
        }
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return dir;
}

}  // namespace

WildcardPattern::WildcardPattern(const QString& pattern) : text_(pattern) {
    const QStringView p(pattern);
    qsizetype i = 0, units = 1;
    while (i < p.size()) {
        const char32_t c = CodePointAt(p, i, units);
        i += units;
        switch (c) {
        case U'*':
            if (tokens_.empty() || tokens_.back().kind != Kind::Star) tokens_.push_back({Kind::Star});
            break;
        case U'?':
            tokens_.push_back({Kind::One});
            break;
        case U'#':
            tokens_.push_back({Kind::Digit});
            break;
        case U'[': {
            Token t{Kind::Set};
            t.first = uint32_t(ranges_.size());
            if (i < p.size() && p[i] == QLatin1Char('!')) {
                t.negated = true;
                ++i;
            }
            bool closed = false;
            while (i < p.size()) {
                const char32_t lo = CodePointAt(p, i, units);
                i += units;
                if (lo == U']') {
                    closed = true;
                    break;
                }
                char32_t hi = lo;
                // "a-f" is a range; a "-" before the closing "]" stands for itself.
                if (i + 1 < p.size() && p[i] == QLatin1Char('-') && p[i + 1] != QLatin1Char(']')) {
                    hi = CodePointAt(p, i + 1, units);
                    i += 1 + units;
                }
                ranges_.push_back({lo, hi});
            }
            if (!closed) {
                valid_ = false;
                return;
            }
            t.count = uint32_t(ranges_.size()) - t.first;
            tokens_.push_back(t);
            break;
        }
        default: {
            Token t{Kind::Literal};
            t.ch = Fold(c);
            tokens_.push_back(t);
        }
        }
    }
}

void WildcardPattern::ThrowIfInvalid() const {
    if (valid_) return;
    throw VbError(kInvalidPatternError,
                  QStringLiteral("Invalid pattern string: the file filter pattern \"%1\" has a \"[\" "
                                 "without a closing \"]\".")
                      .arg(text_));
}

bool WildcardPattern::TokenMatches(const Token& t, char32_t c) const {
    switch (t.kind) {
    case Kind::One:
        return true;
    case Kind::Digit:
        return c >= U'0' && c <= U'9';
    case Kind::Literal:
        return Fold(c) == t.ch;
    case Kind::Set: {
        const char32_t variants[] = {c, Fold(c), QChar::toLower(c), QChar::toUpper(c)};
        for (uint32_t k = t.first; k < t.first + t.count; ++k) {
            const Range& r = ranges_[k];
            for (char32_t v : variants)
                if (v >= r.lo && v <= r.hi) return !t.negated;
        }
        return t.negated;
    }
    case Kind::Star:
        break;
    }
    return false;
}

bool WildcardPattern::Matches(QStringView name) const {
    ThrowIfInvalid();
    if (tokens_.empty()) return false;
    const size_t n = tokens_.size();
    size_t ti = 0;
    qsizetype ni = 0, units = 1;
    size_t starToken = SIZE_MAX;
    qsizetype starName = 0;
    // Every token but "*" takes exactly one character, so going back to the last "*" and letting
    // it take one character more is enough.
    while (ni < name.size()) {
        if (ti < n && tokens_[ti].kind == Kind::Star) {
            starToken = ti++;
            starName = ni;
            continue;
        }
        if (ti < n && TokenMatches(tokens_[ti], CodePointAt(name, ni, units))) {
            ++ti;
            ni += units;
            continue;
        }
        if (starToken == SIZE_MAX) return false;
        ti = starToken + 1;
        CodePointAt(name, starName, units);
        starName += units;
        ni = starName;
    }
    while (ti < n && tokens_[ti].kind == Kind::Star) ++ti;
    return ti == n;
}

bool MatchesPattern(const QString& name, const QString& pattern) {
    return WildcardPattern(pattern).Matches(name);
}

QString TrimAtNull(const QString& s) {
    const qsizetype i = s.indexOf(QChar(u'\0'));
    return i < 0 ? s : s.left(i);
}

void SetFolderOpenFaultForTest(std::function<int(const QString& folder)> fault) {
    g_folderOpenFault = std::move(fault);
}

void SetReverseListingForTest(bool reverse) {
    g_reverseListing = reverse;
}

void BuildFileList(const QString& StartFolder, FileList& list, bool Recurse, const QString& Filter, UiSink& ui) {
    QString start = StartFolder;
    if (!start.endsWith(QLatin1Char('/'))) start += QLatin1Char('/');
    if (Filter.isEmpty()) {
        ui.Message(QStringLiteral("Please select a file filter."), MsgIcon::Information);
        return;
    }
    const std::vector<WildcardPattern> patterns = CompileFilter(Filter);
    const WildcardPattern* invalid = nullptr;
    for (const WildcardPattern& p : patterns)
        if (!p.IsValid()) {
            invalid = &p;
            break;
        }

    list.Dirs = QStringList{start};
    list.Names = QStringList{QString()};
    list.DirIdx = QList<int32_t>{0};
    list.Unsearched.clear();
    list.Leftovers.clear();
    list.Count = 0;
    // The folders as the file system spells them, parallel to Dirs, so that every folder is
    // opened by exactly the bytes it was listed with.
    std::vector<QByteArray> dirBytes{EncodeFileName(start)};
    // A path must fit the system's limit with its terminator to be opened at all.
    auto tooLong = [](qsizetype bytes) { return bytes >= PATH_MAX; };
    int entries = 0;

    qsizetype d = 0;
    do {
        const QString folder = list.Dirs.at(d);
        ui.SetStatusText(QStringLiteral("Building File List: ") + folder);
        const QByteArray folderBytes = dirBytes[size_t(d)];  // a copy: dirBytes grows below
        std::unique_ptr<DIR, DirCloser> dir(OpenFolder(folderBytes, folder, d == 0));
        if (!dir) list.Unsearched.append(folder);
        const qsizetype firstListed = list.Count == 0 ? 0 : list.Names.size();
        std::vector<QByteArray> temps, listed;  // this folder's
        if (dir) {
            const int fd = dirfd(dir.get());
            errno = 0;
            const dirent* e = readdir(dir.get());
            while (e) {
                const char* raw = e->d_name;
                const bool dotEntry = raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0));
                const EntryKind kind = dotEntry ? EntryKind::Skip : KindOf(fd, e);
                const qsizetype rawSize = qsizetype(strlen(raw));
                if (kind == EntryKind::Folder && Recurse) {
                    const QString path = folder + DecodeFileName(QByteArrayView(raw, rawSize)) + QLatin1Char('/');
                    if (tooLong(folderBytes.size() + rawSize + 1)) {
                        list.Unsearched.append(path);
                    } else {
                        list.Dirs.append(path);
                        dirBytes.push_back(folderBytes + QByteArray(raw, rawSize) + '/');
                    }
                } else if ((kind == EntryKind::File || kind == EntryKind::Unreadable) &&
                           IsOwnTemporaryName(QByteArrayView(raw, rawSize))) {
                    temps.emplace_back(raw, rawSize);
                } else if (kind == EntryKind::File || kind == EntryKind::Unreadable) {
                    const QString name = DecodeFileName(QByteArrayView(raw, rawSize));
                    if (invalid) invalid->ThrowIfInvalid();
                    bool hit = false;
                    for (const WildcardPattern& p : patterns)
                        if (p.Matches(name)) {
                            hit = true;
                            break;
                        }
                    if (hit && (kind == EntryKind::Unreadable || tooLong(folderBytes.size() + rawSize))) {
                        list.Unsearched.append(folder + name);
                    } else if (hit) {
                        if (list.Count == 0) {
                            list.Names[0] = name;
                            list.DirIdx[0] = int32_t(d);
                        } else {
                            list.Names.append(name);
                            list.DirIdx.append(int32_t(d));
                        }
                        ++list.Count;
                        listed.emplace_back(raw, rawSize);
                    }
                }
                if (++entries == kEntriesPerYield) {
                    ui.Yield();
                    entries = 0;
                }
                if (ui.StopRequested()) break;
                errno = 0;
                e = readdir(dir.get());
                // A folder that fails part way through was not searched whole.
                if (!e && errno != 0) list.Unsearched.append(folder);
            }
        }
        AddLeftovers(folder, temps, listed, list.Leftovers);
        if (g_reverseListing && list.Count > 0) std::reverse(list.Names.begin() + firstListed, list.Names.end());
        ++d;
    } while (d < list.Dirs.size() && !ui.StopRequested());
}
