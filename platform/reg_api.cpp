#include "platform/reg_api.h"
#include "platform/ansi_codec.h"
#include "platform/file_functions.h"
#include "platform/safe_write.h"
#include "platform/text_codec.h"
#include <cerrno>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

// Hive files are UTF-8 text. Key and value names are ANSI bytes, each written as the character
// it decodes to, so every byte survives a round trip. A text value (REG_SZ) is UTF-8 bytes and
// appears as its characters; a text value whose bytes are not valid UTF-8 is written as a byte
// list. A hive written when text values were ANSI bytes holds the characters those bytes stood
// for, so it loads as the same texts. A line whose bytes are not valid UTF-8 (a value written in
// Windows-1252 by an older version or by hand) is read as Windows-1252.

namespace {

struct Value {
    QByteArray name;
    QByteArray folded;  // the name without regard to case, for look-ups
    DWORD type = REG_NONE;
    QByteArray data;
};

struct Node : std::enable_shared_from_this<Node> {
    QByteArray name;
    Node* parent = nullptr;
    std::map<QByteArray, std::shared_ptr<Node>> subkeys;  // by folded name, the enumeration order
    std::vector<Value> values;                            // in the order first written
    QHash<QByteArray, size_t> valueIndex;                 // folded name -> position in values
    bool deleted = false;
};

struct Hive {
    HKEY root;
    const char* name;
    std::shared_ptr<Node> top{};  // null until the hive is first needed
    QString file{};
    bool dirty = false;
    bool moveAside = false;   // the file on disk could not be parsed: keep it before writing a new one
    bool unreadable = false;  // the file on disk may not be read: the hive is closed to every access
};

struct OpenKey {
    Hive* hive;
    std::shared_ptr<Node> node;
};

struct Registry {
    Hive hives[6] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                     {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                     {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                     {HKEY_USERS, "HKEY_USERS"},
                     {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
                     {HKEY_DYN_DATA, "HKEY_DYN_DATA"}};
    std::unordered_map<HKEY, OpenKey> open;
    HKEY lastHandle = 0;
};

Registry& Reg() {
    static Registry r;
    return r;
}

// ---- names ----

// Each ANSI byte mapped to the byte of its upper-case letter (simple case mapping, as Windows
// compares registry names), or to itself when the code page has no such letter.
QByteArray Fold(const QByteArray& name) {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QChar upper = DecodeAnsi(&byte, 1).at(0).toUpper();
            const int u = AnsiByteFor(upper.unicode());
            t[b] = u >= 0 ? char(u) : byte;
        }
        return t;
    }();
    QByteArray out(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i) out[i] = table[uchar(name[i])];
    return out;
}

// A name as a C string sees it: up to its first NUL.
QByteArray CName(const QByteArray& s) {
    const qsizetype nul = s.indexOf('\0');
    return nul < 0 ? s : s.left(nul);
}

// Names hold no line break, so that every key and value stays on one line of its hive file.
bool StorableName(const QByteArray& name) {
    return !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

// The components of a subkey path; false when one of them is empty.
bool SplitPath(const QByteArray& path, QList<QByteArray>& parts) {
    const QByteArray p = CName(path);
    parts = p.isEmpty() ? QList<QByteArray>() : p.split('\\');
    for (const QByteArray& part : parts)
        if (part.isEmpty()) return false;
    return true;
}

Node* FindSubkey(Node& node, const QByteArray& name) {
    const auto it = node.subkeys.find(Fold(name));
    return it == node.subkeys.end() ? nullptr : it->second.get();
}

Node* AddSubkey(Node& node, const QByteArray& name) {
    auto child = std::make_shared<Node>();
    child->name = name;
    child->parent = &node;
    Node* raw = child.get();
    node.subkeys.emplace(Fold(name), std::move(child));
    return raw;
}

Value* FindValue(Node& node, const QByteArray& name) {
    const auto it = node.valueIndex.constFind(Fold(name));
    return it == node.valueIndex.cend() ? nullptr : &node.values[*it];
}

void SetValue(Node& node, const QByteArray& name, DWORD type, QByteArray data) {
    Value* v = FindValue(node, name);
    if (!v) {
        node.values.push_back(Value{name, Fold(name), type, {}});
        v = &node.values.back();
        node.valueIndex.insert(v->folded, node.values.size() - 1);
    }
    v->type = type;
    v->data = std::move(data);
}

bool RemoveValue(Node& node, const QByteArray& name) {
    const auto it = node.valueIndex.constFind(Fold(name));
    if (it == node.valueIndex.cend()) return false;
    const size_t at = *it;
    node.values.erase(node.values.begin() + qsizetype(at));
    node.valueIndex.erase(it);
    for (auto& position : node.valueIndex)
        if (position > at) --position;
    return true;
}

// ---- hive files ----

QString HiveFile(const Hive& hive) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Scrivelmoor/registry/") + QLatin1String(hive.name) + QStringLiteral(".reg");
}

// A number of 1 to maxDigits hex digits, nothing else.
bool ParseHexNumber(QStringView s, qsizetype maxDigits, DWORD& out) {
    if (s.isEmpty() || s.size() > maxDigits) return false;
    for (QChar c : s)
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F')) return false;
    out = s.toUInt(nullptr, 16);
    return true;
}

// A quoted text at s[pos] with \\ and \" escapes; pos moves past the closing quote.
bool ReadQuoted(const QString& s, qsizetype& pos, QString& out) {
    if (pos >= s.size() || s[pos] != u'"') return false;
    for (++pos; pos < s.size(); ++pos) {
        QChar c = s[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c == u'\\') {
            if (++pos >= s.size()) return false;
            c = s[pos];
            if (c != u'\\' && c != u'"') return false;
        }
        out += c;
    }
    return false;
}

void AppendQuoted(QString& out, const QString& text) {
    out += u'"';
    for (QChar c : text) {
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    out += u'"';
}

// Data of a value line: "text", dword:xxxxxxxx, hex:aa,bb or hex(N):aa,bb.
bool ParseData(const QString& d, DWORD& type, QByteArray& data) {
    if (d.startsWith(u'"')) {
        qsizetype pos = 0;
        QString text;
        if (!ReadQuoted(d, pos, text) || pos != d.size()) return false;
        data = EncodeUtf8(text);
        type = REG_SZ;
        data.append('\0');
        return true;
    }
    if (d.startsWith(QLatin1String("dword:"))) {
        DWORD n;
        if (!ParseHexNumber(QStringView(d).mid(6), 8, n)) return false;
        type = REG_DWORD;
        data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i) data[i] = char(n >> (8 * i));
        return true;
    }
    qsizetype list;
    if (d.startsWith(QLatin1String("hex:"))) {
        type = REG_BINARY;
        list = 4;
    } else if (d.startsWith(QLatin1String("hex("))) {
        const qsizetype close = d.indexOf(QLatin1String("):"));
        if (close < 0 || !ParseHexNumber(QStringView(d).mid(4, close - 4), 8, type)) return false;
        list = close + 2;
    } else {
        return false;
    }
    data.clear();
    const QStringView bytes = QStringView(d).mid(list).trimmed();
    if (bytes.isEmpty()) return true;
    for (QStringView item : bytes.split(u',')) {
        DWORD b;
        if (!ParseHexNumber(item.trimmed(), 2, b)) return false;
        data.append(char(b));
    }
    return true;
}

// The key of a "[...]" line, created when new; null when the path is not one of this hive.
Node* KeyOfLine(const QString& path, const Hive& hive, Node& top) {
    const QStringList parts = path.split(u'\\');
    if (parts[0].compare(QLatin1String(hive.name), Qt::CaseInsensitive) != 0) return nullptr;
    Node* node = &top;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QByteArray name;
        if (parts[i].isEmpty() || !EncodeAnsi(parts[i], name) || !StorableName(name)) return nullptr;
        Node* child = FindSubkey(*node, name);
        node = child ? child : AddSubkey(*node, name);
    }
    return node;
}

// A hive line, its value's name and its data decoded each on its own: UTF-8 when the bytes are
// valid UTF-8, else Windows-1252. The quotes and escapes that end the name are ASCII in both.
QString DecodeHiveLine(QByteArrayView line) {
    if (IsValidUtf8(line)) return QString::fromUtf8(line);
    qsizetype at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size() || line[at] != '"') return DecodeUtf8OrAnsi(line);
    for (++at; at < line.size() && line[at] != '"'; ++at)
        if (line[at] == '\\') ++at;
    if (at >= line.size()) return DecodeUtf8OrAnsi(line);
    return DecodeUtf8OrAnsi(line.first(at + 1)) + DecodeUtf8OrAnsi(line.sliced(at + 1));
}

// The hive's lines, each value decoded on its own (DecodeHiveLine), so that one value written in
// the old code page (or by hand) reads as the text it stood for instead of spoiling the whole
// file. A value never spans lines but a byte list, which is ASCII.
QStringList HiveLines(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    QStringList lines;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n');
        lines.append(DecodeHiveLine(end < 0 ? bytes : bytes.first(end)));
        if (end < 0) return lines;
        bytes = bytes.sliced(end + 1);
    }
}

bool ParseHive(const QByteArray& bytes, const Hive& hive, Node& top) {
    const QStringList lines = HiveLines(bytes);
    if (lines[0].trimmed() != QLatin1String("REGEDIT4")) return false;
    Node* key = nullptr;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) return false;
            key = KeyOfLine(line.mid(1, line.size() - 2), hive, top);
            if (!key) return false;
            continue;
        }
        if (!key) return false;
        qsizetype pos = 0;
        QString name;
        if (line.startsWith(u'@')) pos = 1;
        else if (!ReadQuoted(line, pos, name)) return false;
        if (pos >= line.size() || line[pos] != u'=') return false;
        QString data = line.mid(pos + 1);
        // A byte list may go on over lines that end in a backslash.
        if (data.startsWith(QLatin1String("hex"))) {
            while (data.endsWith(u'\\')) {
                data.chop(1);
                if (++i >= lines.size()) return false;
                data += lines[i].trimmed();
            }
        }
        QByteArray ansiName, bytesOut;
        DWORD type;
        if (!EncodeAnsi(name, ansiName) || !StorableName(ansiName) || !ParseData(data, type, bytesOut)) return false;
        SetValue(*key, ansiName, type, bytesOut);
    }
    return true;
}

// A text value that the quoted form holds: UTF-8 text without NUL or line break, then one NUL.
bool IsPlainText(const QByteArray& data) {
    return !data.isEmpty() && data.indexOf('\0') == data.size() - 1 && !data.contains('\r') && !data.contains('\n') &&
           IsValidUtf8(QByteArrayView(data).chopped(1));
}

void AppendKey(QString& out, const QString& path, const Node& node) {
    out += u'[' + path + QStringLiteral("]\n");
    for (const Value& v : node.values) {
        if (v.name.isEmpty()) out += u'@';
        else AppendQuoted(out, DecodeAnsi(v.name));
        out += u'=';
        if (v.type == REG_SZ && IsPlainText(v.data)) {
            AppendQuoted(out, QString::fromUtf8(v.data.constData(), v.data.size() - 1));
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
            DWORD n = 0;
            for (int i = 0; i < 4; ++i) n |= DWORD(uchar(v.data[i])) << (8 * i);
            out += QStringLiteral("dword:%1").arg(n, 8, 16, QChar(u'0'));
        } else {
            out += v.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
            out += QString::fromLatin1(v.data.toHex(','));
        }
        out += u'\n';
    }
    out += u'\n';
    for (const auto& [folded, child] : node.subkeys) AppendKey(out, path + u'\\' + DecodeAnsi(child->name), *child);
}

QByteArray SerializeHive(const Hive& hive) {
    QString out = QStringLiteral("REGEDIT4\n\n");
    AppendKey(out, QLatin1String(hive.name), *hive.top);
    return out.toUtf8();
}

std::shared_ptr<Node> NewTop(const Hive& hive) {
    auto top = std::make_shared<Node>();
    top->name = hive.name;
    return top;
}

// A hive file larger than this is not one the program wrote: it counts as corrupt.
constexpr qsizetype kHiveSizeLimit = 16 * 1024 * 1024;

enum class HiveRead { Missing, Read, Unusable, Denied };

// The bytes of a hive file. It is opened without blocking and must be a regular file of at most
// kHiveSizeLimit bytes, so a FIFO or a device in its place neither hangs the start nor fills
// memory. A file that the system will not let the user read (or that fails to read) is Denied:
// it may hold every setting, so it is neither moved nor overwritten.
HiveRead ReadHiveFile(const QString& file, QByteArray& bytes) {
    FileBytes read = ReadRegularFile(file, kHiveSizeLimit);
    if (read.fault == FileBytes::Fault::System)
        return read.error == ENOENT || read.error == ENOTDIR ? HiveRead::Missing : HiveRead::Denied;
    if (read.fault != FileBytes::Fault::None) return HiveRead::Unusable;
    bytes = std::move(read.bytes);
    return HiveRead::Read;
}

void Load(Hive& hive) {
    if (hive.top) return;
    hive.file = HiveFile(hive);
    hive.top = NewTop(hive);
    QByteArray bytes;
    const HiveRead read = ReadHiveFile(hive.file, bytes);
    if (read == HiveRead::Missing) return;
    if (read == HiveRead::Denied) {
        hive.unreadable = true;
        return;
    }
    if (read == HiveRead::Unusable || !ParseHive(bytes, hive, *hive.top)) {
        hive.top = NewTop(hive);
        hive.moveAside = true;
    }
}

// Renames an unreadable hive file to "<file>.corrupt-<time>", never over another file.
bool MoveAside(const QString& file) {
    const QString base =
        file + QStringLiteral(".corrupt-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target); ++n) target = base + u'-' + QString::number(n);
    return QFile::rename(file, target);
}

// Writes a changed hive by the checked rewrite of the program's files (a temporary file in the
// same folder, flushed, renamed over the old one, mode 0600), so that a full disk or any other
// failed write leaves the old file whole and is reported.
bool Flush(Hive& hive) {
    if (!hive.dirty) return true;
    if (!QDir().mkpath(QFileInfo(hive.file).absolutePath())) return false;
    if (hive.moveAside) {
        if (QFileInfo::exists(hive.file) && !MoveAside(hive.file)) return false;
        hive.moveAside = false;
    }
    if (SaveProgramFile(hive.file, SerializeHive(hive), mode_t(0600)).outcome != SaveResult::Outcome::Saved)
        return false;
    hive.dirty = false;
    return true;
}

// ---- handles ----

Hive* RootHive(HKEY key) {
    for (Hive& h : Reg().hives)
        if (h.root == key) return &h;
    return nullptr;
}

// The key behind a handle; a predefined root loads its hive.
LONG Resolve(HKEY key, OpenKey& out) {
    if (Hive* hive = RootHive(key)) {
        Load(*hive);
        if (hive->unreadable) return ERROR_ACCESS_DENIED;
        out = {hive, hive->top};
        return ERROR_SUCCESS;
    }
    const auto it = Reg().open.find(key);
    if (it == Reg().open.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
    return out.node->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

HKEY NewHandle(Hive* hive, Node* node) {
    Registry& reg = Reg();
    do {
        reg.lastHandle += 4;
        if (reg.lastHandle >= HKEY_CLASSES_ROOT) reg.lastHandle = 4;
    } while (reg.open.count(reg.lastHandle));
    reg.open.emplace(reg.lastHandle, OpenKey{hive, node->shared_from_this()});
    return reg.lastHandle;
}

// The existing key at `subKey` below a handle's key.
LONG FindKey(HKEY key, const QByteArray& subKey, Hive*& hive, Node*& node) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    QList<QByteArray> parts;
    if (!SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    hive = k.hive;
    node = k.node.get();
    for (const QByteArray& part : parts)
        if (!(node = FindSubkey(*node, part))) return ERROR_FILE_NOT_FOUND;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyExA(HKEY key, const QByteArray& subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    Hive* hive;
    Node* node;
    if (LONG rc = FindKey(key, subKey, hive, node)) return rc;
    *result = NewHandle(hive, node);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const QByteArray& subKey, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = 0;
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    QList<QByteArray> parts;
    if (!SplitPath(subKey, parts)) return ERROR_BAD_PATHNAME;
    for (const QByteArray& part : parts)
        if (!StorableName(part)) return ERROR_INVALID_PARAMETER;
    Node* node = k.node.get();
    bool created = false;
    for (const QByteArray& part : parts) {
        Node* child = FindSubkey(*node, part);
        if (!child) {
            child = AddSubkey(*node, part);
            created = true;
        }
        node = child;
    }
    if (created) k.hive->dirty = true;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(k.hive, node);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, const QByteArray& valueName, DWORD* type, BYTE* data, DWORD* cbData) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    const Value* v = FindValue(*k.node, CName(valueName));
    if (!v) return ERROR_FILE_NOT_FOUND;
    const DWORD size = DWORD(v->data.size());
    if (type) *type = v->type;
    if (data) {
        if (*cbData < size) {
            *cbData = size;
            return ERROR_MORE_DATA;
        }
        memcpy(data, v->data.constData(), size);
    }
    if (cbData) *cbData = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, const QByteArray& valueName, DWORD type, const BYTE* data, DWORD cbData) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    const QByteArray name = CName(valueName);
    if (!StorableName(name) || (!data && cbData)) return ERROR_INVALID_PARAMETER;
    SetValue(*k.node, name, type, QByteArray(reinterpret_cast<const char*>(data), cbData));
    k.hive->dirty = true;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (Hive* hive = RootHive(key)) return Flush(*hive) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
    Registry& reg = Reg();
    const auto it = reg.open.find(key);
    if (it == reg.open.end()) return ERROR_INVALID_HANDLE;
    if (!Flush(*it->second.hive)) return ERROR_REGISTRY_IO_FAILED;
    reg.open.erase(it);
    return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyA(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                      DWORD* maxValueLen) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    DWORD longestKey = 0, longestName = 0, largestData = 0;
    for (const auto& [folded, child] : k.node->subkeys) longestKey = qMax(longestKey, DWORD(child->name.size()));
    for (const Value& v : k.node->values) {
        longestName = qMax(longestName, DWORD(v.name.size()));
        largestData = qMax(largestData, DWORD(v.data.size()));
    }
    if (subKeys) *subKeys = DWORD(k.node->subkeys.size());
    if (maxSubKeyLen) *maxSubKeyLen = longestKey;
    if (values) *values = DWORD(k.node->values.size());
    if (maxValueNameLen) *maxValueNameLen = longestName;
    if (maxValueLen) *maxValueLen = largestData;
    return ERROR_SUCCESS;
}

namespace {
LONG CopyName(const QByteArray& source, char* name, DWORD* cchName) {
    if (!name || !cchName) return ERROR_INVALID_PARAMETER;
    const DWORD n = DWORD(source.size());
    if (*cchName <= n) return ERROR_MORE_DATA;
    memcpy(name, source.constData(), n);
    name[n] = '\0';
    *cchName = n;
    return ERROR_SUCCESS;
}
}  // namespace

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* cchName) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    if (index >= k.node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(std::next(k.node->subkeys.begin(), index)->second->name, name, cchName);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* cchName) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    if (index >= k.node->values.size()) return ERROR_NO_MORE_ITEMS;
    return CopyName(k.node->values[index].name, name, cchName);
}

LONG RegDeleteKeyA(HKEY key, const QByteArray& subKey) {
    Hive* hive;
    Node* node;
    if (LONG rc = FindKey(key, subKey, hive, node)) return rc;
    if (!node->parent || !node->subkeys.empty()) return ERROR_ACCESS_DENIED;
    node->deleted = true;
    Node* parent = node->parent;
    node->parent = nullptr;
    parent->subkeys.erase(Fold(node->name));  // open handles keep the node alive, marked deleted
    hive->dirty = true;
    // No handle of the deleted key will write it out: write the hive now. When that fails the
    // deletion stays in memory and goes to disk with the hive's next write.
    return Flush(*hive) ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegDeleteValueA(HKEY key, const QByteArray& valueName) {
    OpenKey k;
    if (LONG rc = Resolve(key, k)) return rc;
    if (!RemoveValue(*k.node, CName(valueName))) return ERROR_FILE_NOT_FOUND;
    k.hive->dirty = true;
    return ERROR_SUCCESS;
}

namespace {
// The value of an environment variable as the environment holds it (text is UTF-8 bytes on
// both sides); false when it is not set.
bool EnvironmentValue(const QByteArray& name, QByteArray& value) {
    if (name.isEmpty() || name.contains('=')) return false;
    if (!qEnvironmentVariableIsSet(name.constData())) return false;
    value = qgetenv(name.constData());
    return true;
}
}  // namespace

DWORD ExpandEnvironmentStringsA(const QByteArray& src, char* dst, DWORD size) {
    const QByteArray s = CName(src);
    QByteArray out;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] != '%') {
            qsizetype next = s.indexOf('%', i);
            if (next < 0) next = s.size();
            out += s.mid(i, next - i);
            i = next;
            continue;
        }
        const qsizetype close = s.indexOf('%', i + 1);
        if (close < 0) {  // an unfinished reference is plain text
            out += s.mid(i);
            break;
        }
        QByteArray value;
        if (EnvironmentValue(s.mid(i + 1, close - i - 1), value)) out += value;
        else out += s.mid(i, close - i + 1);
        i = close + 1;
    }
    const DWORD needed = DWORD(out.size()) + 1;
    if (dst && size >= needed) memcpy(dst, out.constData(), needed);  // the terminator too
    return needed;
}

void RegResetForTest() {
    Reg() = Registry{};
}
