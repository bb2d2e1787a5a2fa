/*
 * Works on the registry through one open key plus full paths, which are split into a root handle
 * and an ANSI subkey path. Reads ask GetValueInfo for the size first, and a size of 0 or less ends
 * them early. WriteString and WriteInteger take their registry type from a member that a caller
 * sets just beforehand and that falls back to the plain type after one write. Renaming is a copy
 * under the new name followed by deletion of the original. Handles from OpenPath belong to the
 * caller, while those from KeyAndSubKey are borrowed and must not be closed.
 */
#include "platform/c_registry.h"
#include "platform/ansi_codec.h"
#include "platform/text_codec.h"
#include "platform/vb_error.h"

namespace {

// Pairs the accepted spelling of a root with its predefined handle; short forms such as HKCU are
// not in the table and so name no root.
struct Root {
    const char* name;
    HKEY handle;
};
constexpr Root kRoots[] = {{"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                           {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                           {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                           {"HKEY_USERS", HKEY_USERS},
                           {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
                           {"HKEY_DYN_DATA", HKEY_DYN_DATA}};

// The handle of the path's root name (the text before the first backslash, compared exactly),
// or 0 when it names no root; `subKey` gets the text after that backslash.
HKEY SplitKeyPath(const QString& path, QString& subKey) {
    // "HKEY_USERS\A\B" splits into the root and "A\B". A bare root name leaves `subKey` empty,
    // which RenameKey uses to recognise a root key.
    const qsizetype slash = path.indexOf(u'\\');
    const QString root = slash < 0 ? path : path.left(slash);
    subKey = slash < 0 ? QString() : path.mid(slash + 1);
    for (const Root& r : kRoots)
        if (root == QLatin1String(r.name)) return r.handle;
    return 0;
}

// Turns a failed encoding into nullopt, so that the partly filled buffer of EncodeAnsi never
// reaches a registry call.
std::optional<QByteArray> Ansi(const QString& text) {
    QByteArray out;
    if (!EncodeAnsi(text, out)) return std::nullopt;
    return out;
}

// A new handle on the key of a full path, or 0.
HKEY OpenPath(const QString& path) {
    QString subKey;
    const HKEY root = SplitKeyPath(path, subKey);
    const auto ansi = Ansi(subKey);
    HKEY key = 0;
    // `!ansi` has to be tested before `*ansi` is used; the order of the conditions ensures it.
    if (!root || !ansi || RegOpenKeyExA(root, *ansi, &key) != ERROR_SUCCESS) return 0;
    return key;
}

// The handle and ANSI subkey path that CreateKey and DeleteKey work on: below the root for a
// path with a root name, else the whole path below the open key. 0 when there is neither.
HKEY KeyAndSubKey(const QString& path, HKEY openKey, QByteArray& subKey) {
    QString sub;
    HKEY parent = SplitKeyPath(path, sub);
    // "HKEY_USERS\X" gives that root and "X", while "X\Y" gives the open key and "X\Y". The root
    // name is matched exactly, so one in lower case counts as part of a relative path. With no
    // open key `openKey` is 0, and the callers take that as failure.
    if (!parent) {
        parent = openKey;
        sub = path;
    }
    const auto ansi = Ansi(sub);
    if (!ansi) return 0;
    subKey = *ansi;
    return parent;
}

using EnumFunction = LONG (*)(HKEY, DWORD, char*, DWORD*);

// Names 0 to count - 1 of an enumeration, each read into a buffer that fits the longest.
QList<QByteArray> EnumNames(HKEY key, DWORD count, DWORD longest, EnumFunction enumerate) {
    QList<QByteArray> names;
    names.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        QByteArray buffer(qsizetype(longest) + 1, '\0');
        // Goes in as the capacity including the terminator and comes back as the length without
        // it. With a longest name of 5 the buffer has 6 bytes, and "abc" is cut to 3. It has to be
        // set again in each round because the call overwrites it.
        DWORD length = longest + 1;
        enumerate(key, i, buffer.data(), &length);
        buffer.truncate(length);
        names.append(buffer);
    }
    return names;
}

QList<QByteArray> SubkeyNames(HKEY key) {
    DWORD count = 0, longest = 0;
    // Asks only for the number of subkeys and the length of the longest name; ValueNames asks for
    // the same two figures about values.
    RegQueryInfoKeyA(key, &count, &longest, nullptr, nullptr, nullptr);
    return EnumNames(key, count, longest, RegEnumKeyExA);
}

QList<QByteArray> ValueNames(HKEY key) {
    DWORD count = 0, longest = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, &count, &longest, nullptr);
    return EnumNames(key, count, longest, RegEnumValueA);
}

QStringList Decoded(const QList<QByteArray>& names) {
    QStringList out;
    out.reserve(names.size());
    for (const QByteArray& n : names) out.append(DecodeAnsi(n));
    return out;
}

// Copies every value of `from` into `to` with its type and bytes unchanged, the last first.
void CopyValueData(HKEY from, HKEY to) {
    const QList<QByteArray> names = ValueNames(from);
    // Tests before it decrements: three names are visited as 2, 1, 0, and an empty list skips the
    // body.
    for (qsizetype i = names.size(); i-- > 0;) {
        DWORD type = 0, size = 0;
        // The first query has no buffer and only yields the size, the second reads the data. A
        // value that fails either query is skipped and the copy goes on with the next.
        if (RegQueryValueExA(from, names[i], &type, nullptr, &size) != ERROR_SUCCESS) continue;
        QByteArray data(size, '\0');
        if (RegQueryValueExA(from, names[i], &type, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
            RegSetValueExA(to, names[i], type, reinterpret_cast<const BYTE*>(data.constData()), size);
    }
}

// Copies the subkeys of `from` with their values into `to`, depth first, the last first.
void CopyKeyTree(HKEY from, HKEY to) {
    const QList<QByteArray> names = SubkeyNames(from);
    for (qsizetype i = names.size(); i-- > 0;) {
        HKEY source = 0, dest = 0;
        // The target is created only when the source could be opened. Both handles start at 0, so
        // the closing lines below touch just those that were obtained.
        if (RegOpenKeyExA(from, names[i], &source) == ERROR_SUCCESS &&
            RegCreateKeyExA(to, names[i], &dest, nullptr) == ERROR_SUCCESS) {
            CopyValueData(source, dest);
            // Each level of recursion keeps its two handles open until the levels below it have
            // returned.
            CopyKeyTree(source, dest);
        }
        if (dest) RegCloseKey(dest);
        if (source) RegCloseKey(source);
    }
}

// Opens both keys by path and runs one of the copies between them.
void CopyBetween(const QString& sourcePath, const QString& destPath, void (*copy)(HKEY, HKEY)) {
    const HKEY source = OpenPath(sourcePath);
    const HKEY dest = OpenPath(destPath);
    // The copy needs both keys. When only one could be opened nothing is copied, but that one is
    // still closed.
    if (source && dest) copy(source, dest);
    if (dest) RegCloseKey(dest);
    if (source) RegCloseKey(source);
}

// Deletes every key below `key`, deepest first, so that the key itself can be deleted.
void DeleteSubKeys(HKEY key) {
    // All names are collected before the first deletion, because removing a key shifts the indexes
    // of those that follow.
    const QList<QByteArray> names = SubkeyNames(key);
    for (qsizetype i = names.size(); i-- > 0;) {
        HKEY child = 0;
        if (RegOpenKeyExA(key, names[i], &child) != ERROR_SUCCESS) continue;
        DeleteSubKeys(child);
        // Windows keeps a deleted key around until its last handle is closed, so the child's
        // handle goes before the deletion.
        RegCloseKey(child);
        RegDeleteKeyA(key, names[i]);
    }
}

}  // namespace

CRegistry::~CRegistry() {
    CloseKey();
}

bool CRegistry::OpenKey(const QString& path) {
    // The earlier key is given up before the new path is tried, and it is not reopened when that
    // path fails.
    CloseKey();
    const HKEY key = OpenPath(path);
    if (!key) return false;
    KeyHandle = key;
    currentPath_ = path;
    // Without a backslash lastIndexOf gives -1, so `mid(0)` takes the whole path: for a root key,
    // both texts are the root name.
    currentKey_ = path.mid(path.lastIndexOf(u'\\') + 1);
    return true;
}

bool CRegistry::CloseKey() {
    if (!KeyHandle) return false;
    // Handle, path and key name change together. If closing fails all three stay as they were, so
    // they keep describing the same key.
    if (RegCloseKey(KeyHandle) != ERROR_SUCCESS) return false;
    KeyHandle = 0;
    currentPath_.clear();
    currentKey_.clear();
    return true;
}

bool CRegistry::EnumerateKeys(QStringList& names, int32_t& count) {
    if (!KeyHandle) return false;
    const QList<QByteArray> found = SubkeyNames(KeyHandle);
    // Without subkeys the list is emptied but `count` keeps its old value, so callers must look at
    // the result before using it.
    names.clear();
    if (found.isEmpty()) return false;
    names = Decoded(found);
    count = int32_t(found.size());
    return true;
}

bool CRegistry::HasSubKeys() {
    if (!KeyHandle) return false;
    DWORD count = 0;
    RegQueryInfoKeyA(KeyHandle, &count, nullptr, nullptr, nullptr, nullptr);
    return count != 0;
}

bool CRegistry::CreateKey(const QString& path) {
    QByteArray subKey;
    const HKEY parent = KeyAndSubKey(path, KeyHandle, subKey);
    if (!parent) return false;
    HKEY key = 0;
    DWORD disposition = 0;
    // The disposition tells a new key from one that was already there; for the latter the result
    // is false although the key can be used. The handle is closed at once, so the open key stays
    // the current one.
    RegCreateKeyExA(parent, subKey, &key, &disposition);
    if (key) RegCloseKey(key);
    return disposition == REG_CREATED_NEW_KEY;
}

bool CRegistry::DeleteKey(const QString& path) {
    // Refuses the open key, but only when the path is spelled as it was in OpenKey. With no key
    // open `currentPath_` is empty, so an empty path is refused here too.
    if (path == currentPath_) return false;
    QByteArray subKey;
    const HKEY parent = KeyAndSubKey(path, KeyHandle, subKey);
    return parent && RegDeleteKeyA(parent, subKey) == ERROR_SUCCESS;
}

bool CRegistry::KeyExists(const QString& path) {
    // Takes full paths only: OpenPath needs a root name, so a path relative to the open key gives
    // false.
    const HKEY key = OpenPath(path);
    if (!key) return false;
    RegCloseKey(key);
    return true;
}

bool CRegistry::RenameKey(const QString& newName) {
    QString subKey;
    if (SplitKeyPath(currentPath_, subKey) && subKey.isEmpty()) return false;  // a root key
    if (!KeyHandle) return false;
    // One path component: a name that would place the copy inside the key itself is refused.
    if (newName.isEmpty() || newName.contains(u'\\')) return false;
    const QString oldPath = currentPath_;
    // Replaces the last component: "HKEY_USERS\A\B" with current key "B" and new name "C" becomes
    // "HKEY_USERS\A\C".
    const QString newPath = oldPath.left(oldPath.size() - currentKey_.size()) + newName;
    // Also stops a rename to the present name, since that path exists.
    if (KeyExists(newPath)) return false;
    if (!CreateKey(newPath)) return false;
    CopyValues(oldPath, newPath);
    CopyKeys(oldPath, newPath);
    // The new key must become the current one before the end of the method, because DeleteKey
    // refuses the path that is open.
    if (!OpenKey(newPath)) return false;
    // A key with subkeys cannot be deleted: remove the copied subkeys of the old key first.
    if (const HKEY old = OpenPath(oldPath)) {
        DeleteSubKeys(old);
        RegCloseKey(old);
    }
    return DeleteKey(oldPath);
}

bool CRegistry::EnumerateValues(QStringList& names, int32_t& count) {
    if (!KeyHandle) return false;
    const QList<QByteArray> found = ValueNames(KeyHandle);
    // Unlike EnumerateKeys, this leaves `names` as well as `count` unchanged when there is nothing
    // to list.
    if (found.isEmpty()) return false;
    names = Decoded(found);
    count = int32_t(found.size());
    return true;
}

bool CRegistry::DeleteValue(const QString& name) {
    if (!KeyHandle) return false;
    const auto ansi = Ansi(name);
    return ansi && RegDeleteValueA(KeyHandle, *ansi) == ERROR_SUCCESS;
}

bool CRegistry::ValueExists(const QString& name) {
    // Existence follows GetValueInfo, so an untyped value without data counts as missing.
    int32_t kind = 0, dataSize = 0;
    return GetValueInfo(name, kind, dataSize);
}

bool CRegistry::GetValueInfo(const QString& name, int32_t& kind, int32_t& dataSize) {
    if (!KeyHandle) return false;
    kind = RegValueKind::Other;
    dataSize = 0;
    // These starting values matter when the name cannot be encoded: no query runs, the default
    // case is reached, and size 0 gives false.
    DWORD type = REG_NONE, size = 0;
    if (const auto ansi = Ansi(name)) RegQueryValueExA(KeyHandle, *ansi, &type, nullptr, &size);
    const int32_t stored = int32_t(size);
    switch (type) {
    case REG_SZ:
    case REG_MULTI_SZ:
        kind = RegValueKind::Text;
        // "abc" is stored as 4 bytes and reported as 3. A text value with no bytes gives -1, which
        // the readers treat like 0.
        dataSize = stored == 1 ? 1 : stored - 1;  // without the terminator, but a lone one counts
        return true;
    case REG_EXPAND_SZ:
        kind = RegValueKind::ExpandableText;
        // Here a lone terminator gives 0, unlike the case above.
        dataSize = stored - 1;
        return true;
    case REG_DWORD:
        kind = RegValueKind::Integer;
        dataSize = stored;
        return true;
    case REG_DWORD_BIG_ENDIAN:
        kind = RegValueKind::BigEndianInteger;
        dataSize = stored;
        return true;
    case REG_BINARY:
    case REG_LINK:
    case REG_RESOURCE_LIST:
        kind = RegValueKind::Binary;
        dataSize = stored;
        return true;
    default:
        dataSize = stored;
        return stored != 0;
    }
}

QString CRegistry::ReadString(const QString& name) {
    if (!KeyHandle) return {};
    int32_t kind = 0, dataSize = 0;
    GetValueInfo(name, kind, dataSize);
    // Also protects `*Ansi(name)` below: a name that cannot be encoded has left the size at 0, so
    // the empty optional is never dereferenced.
    if (dataSize <= 0) return {};
    // Data-size bytes, every one NUL, with room for a terminator after them.
    QByteArray buffer(qsizetype(dataSize) + 1, '\0');
    // One byte more than the reported size leaves room for the stored terminator: "abc" needs all
    // 4 bytes. Only the first `dataSize` bytes are decoded.
    DWORD type = 0, count = DWORD(dataSize) + 1;
    if (RegQueryValueExA(KeyHandle, *Ansi(name), &type, reinterpret_cast<BYTE*>(buffer.data()), &count) !=
        ERROR_SUCCESS)
        return {};
    return DecodeUtf8OrAnsi(QByteArrayView(buffer.constData(), dataSize));
}

int32_t CRegistry::ReadInteger(const QString& name) {
    if (!KeyHandle) return 0;
    int32_t kind = 0, dataSize = 0;
    GetValueInfo(name, kind, dataSize);
    if (dataSize <= 0) return 0;
    BYTE bytes[4] = {0, 0, 0, 0};
    // Reads at most four bytes; for a shorter value the upper ones stay 0.
    DWORD type = 0, count = DWORD(qMin(dataSize, 4));
    if (RegQueryValueExA(KeyHandle, *Ansi(name), &type, bytes, &count) != ERROR_SUCCESS) return 0;
    // The first byte is the lowest: 01 02 00 00 gives 0x0201, which is 513.
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

std::optional<QByteArray> CRegistry::ReadBinary(const QString& name) {
    if (!KeyHandle) return std::nullopt;
    int32_t kind = 0, dataSize = 0;
    GetValueInfo(name, kind, dataSize);
    // An empty value gives nullopt just as a missing one does.
    if (dataSize <= 0) return std::nullopt;
    QByteArray data(dataSize, '\0');
    DWORD type = 0, count = DWORD(dataSize);
    if (RegQueryValueExA(KeyHandle, *Ansi(name), &type, reinterpret_cast<BYTE*>(data.data()), &count) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

QString CRegistry::ReadEnviromentString(const QString& name) {
    if (!KeyHandle) return {};
    const QString text = ReadString(name);
    // Only a text with a percent sign at both ends is expanded. "%TEMP%" qualifies, while
    // "%TEMP%\a" gives an empty result and not the stored text.
    if (!text.isEmpty() && text.startsWith(u'%') && text.endsWith(u'%')) return ExpandEnvStr(text);
    return {};
}

int32_t CRegistry::ReadBigEndian(const QString& name) {
    if (!KeyHandle) return 0;
    // Stored bytes 00 00 00 01 are read as 0x01000000 and swapped to 1.
    return SwapEndian(ReadInteger(name));
}

bool CRegistry::WriteString(const QString& value, const QString& name) {
    if (!KeyHandle) return false;
    const DWORD type = DWORD(StringValueType);
    // REG_EXPAND_SZ holds for one write. It is reset before the name is checked, so a failed call
    // uses it up as well and cannot affect the next one.
    if (StringValueType == REG_EXPAND_SZ) StringValueType = REG_SZ;
    const auto ansiName = Ansi(name);
    if (!ansiName) return false;
    // "abc" is written as 4 bytes. An empty text becomes two NULs, so GetValueInfo reports size 1
    // for it.
    QByteArray data = value.isEmpty() ? QByteArray(1, '\0') : EncodeUtf8(value);
    data.append('\0');
    return RegSetValueExA(
               KeyHandle, *ansiName, type, reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size())) ==
           ERROR_SUCCESS;
}

bool CRegistry::WriteEnvironmentString(const QString& value, const QString& name) {
    if (!KeyHandle) return false;
    QString text = value;
    // "TEMP" becomes "%TEMP%" and an already enclosed text stays as it is, which gives the form
    // that ReadEnviromentString expects.
    if (text.isEmpty()) text = QStringLiteral("%%");
    else if (!(text.startsWith(u'%') && text.endsWith(u'%'))) text = u'%' + text + u'%';
    StringValueType = REG_EXPAND_SZ;
    return WriteString(text, name);
}

bool CRegistry::WriteInteger(int32_t value, const QString& name) {
    if (!KeyHandle) return false;
    const DWORD type = DWORD(IntegerValueType);
    // Used up by one write, in the same way as StringValueType in WriteString.
    if (IntegerValueType == REG_DWORD_BIG_ENDIAN) IntegerValueType = REG_DWORD;
    const auto ansiName = Ansi(name);
    if (!ansiName) return false;
    const uint32_t u = uint32_t(value);
    // Lays the number out lowest byte first, matching ReadInteger on every host.
    const BYTE bytes[4] = {BYTE(u), BYTE(u >> 8), BYTE(u >> 16), BYTE(u >> 24)};
    return RegSetValueExA(KeyHandle, *ansiName, type, bytes, 4) == ERROR_SUCCESS;
}

bool CRegistry::WriteBigEndian(int32_t value, const QString& name) {
    if (!KeyHandle) return false;
    IntegerValueType = REG_DWORD_BIG_ENDIAN;
    // Swapping first makes the low-byte-first layout of WriteInteger come out reversed: 1 becomes
    // 0x01000000 and is stored as 00 00 00 01.
    return WriteInteger(SwapEndian(value), name);
}

bool CRegistry::WriteBinary(const std::optional<QByteArray>& data, const QString& name) {
    if (!KeyHandle || !data) return false;
    // Reached only with a key open; without one, empty data gives false and does not throw.
    if (data->isEmpty()) throw VbError(VbErr::SubscriptOutOfRange);
    const auto ansiName = Ansi(name);
    if (!ansiName) return false;
    return RegSetValueExA(KeyHandle,
                          *ansiName,
                          REG_BINARY,
                          reinterpret_cast<const BYTE*>(data->constData()),
                          DWORD(data->size())) == ERROR_SUCCESS;
}

bool CRegistry::RenameValue(const QString& oldName, const QString& newName) {
    if (!KeyHandle) return false;
    // An existing target is never overwritten, and this also refuses a rename to the same name.
    if (ValueExists(newName) || !ValueExists(oldName)) return false;
    int32_t kind = 0, dataSize = 0;
    GetValueInfo(oldName, kind, dataSize);
    bool written = false;
    switch (kind) {
    case RegValueKind::Other:
        return false;
    case RegValueKind::Text:
        written = WriteString(ReadString(oldName), newName);
        break;
    case RegValueKind::ExpandableText: {
        const QString text = ReadString(oldName);  // as stored, not expanded
        // Has to be set directly before the write, which takes the type from this member and then
        // resets it.
        StringValueType = REG_EXPAND_SZ;
        written = WriteString(text, newName);
        break;
    }
    case RegValueKind::Integer:
        written = WriteInteger(ReadInteger(oldName), newName);
        break;
    case RegValueKind::BigEndianInteger: {
        const int32_t stored = ReadInteger(oldName);  // the stored bytes, copied unchanged
        // WriteInteger is called directly because WriteBigEndian would swap the bytes that
        // ReadInteger returned unswapped.
        IntegerValueType = REG_DWORD_BIG_ENDIAN;
        written = WriteInteger(stored, newName);
        break;
    }
    default: {
        const auto data = ReadBinary(oldName);
        if (!data) return false;
        written = WriteBinary(data, newName);
    }
    }
    // Renamed only when the copy was written and the old name is gone.
    return written && DeleteValue(oldName);
}

bool CRegistry::SaveKey() {
    return false;
}
bool CRegistry::LoadKey() {
    return false;
}
bool CRegistry::UnLoadKey() {
    return false;
}
bool CRegistry::RestoreKey() {
    return false;
}
bool CRegistry::ReplaceKey() {
    return false;
}
QVariant CRegistry::FindKey() {
    return {};
}
QVariant CRegistry::FindValue() {
    return {};
}

QString CRegistry::CurrentPath() const {
    return currentPath_;
}
QString CRegistry::CurrentKey() const {
    return currentKey_;
}

QString CRegistry::ExpandEnvStr(const QString& text) {
    const QByteArray source = EncodeUtf8(text);
    // Without a buffer the call only reports the size needed, terminator included; the second call
    // fills a buffer of that size.
    const DWORD needed = ExpandEnvironmentStringsA(source, nullptr, 0);
    if (needed == 0) return {};
    QByteArray buffer(needed, '\0');
    ExpandEnvironmentStringsA(source, buffer.data(), needed);
    buffer.chop(1);  // the terminator
    return DecodeUtf8OrAnsi(buffer);
}

int32_t CRegistry::SwapEndian(int32_t value) {
    const uint32_t u = uint32_t(value);
    // Reverses the four bytes: 0x12345678 becomes 0x78563412. Applying it twice restores the
    // value, so reading and writing share it. The unsigned type keeps the right shifts free of
    // sign bits.
    return int32_t((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

void CRegistry::CopyValues(const QString& sourcePath, const QString& destPath) {
    // The target key must exist already, since CopyBetween opens keys but does not create them;
    // RenameKey therefore calls CreateKey first.
    CopyBetween(sourcePath, destPath, CopyValueData);
}

void CRegistry::CopyKeys(const QString& sourcePath, const QString& destPath) {
    CopyBetween(sourcePath, destPath, CopyKeyTree);
}
