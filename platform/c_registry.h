#pragma once
#include "platform/reg_api.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

// Access to the registry through one open key at a time, addressed by a full path whose first
// component names a root key ("HKEY_CURRENT_USER\Software\..."; the root name is case-sensitive).
// Shows no message: a failure comes back as false, 0, an empty text or an empty result.
//
// Names and paths cross to the registry in Windows-1252; one that the code page cannot hold fails
// like a missing key or value, and nothing is written for it. Text data is stored as UTF-8 and
// read as UTF-8 when its bytes are valid UTF-8, else as Windows-1252.
// The name lists of EnumerateKeys and EnumerateValues hold element 1 at index 0.
class CRegistry {
public:
    CRegistry() = default;
    ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    bool OpenKey(const QString& path);
    bool CloseKey();
    bool EnumerateKeys(QStringList& names, int32_t& count);
    bool HasSubKeys();
    bool CreateKey(const QString& path);  // true only when the key was newly created
    bool DeleteKey(const QString& path);
    bool KeyExists(const QString& path);
    bool RenameKey(const QString& newName);
    bool EnumerateValues(QStringList& names, int32_t& count);
    bool DeleteValue(const QString& name);
    bool ValueExists(const QString& name);
    bool GetValueInfo(const QString& name, int32_t& kind, int32_t& dataSize);
    QString ReadString(const QString& name);
    int32_t ReadInteger(const QString& name);
    std::optional<QByteArray> ReadBinary(const QString& name);  // nullopt: the empty result
    QString ReadEnviromentString(const QString& name);
    int32_t ReadBigEndian(const QString& name);
    bool WriteString(const QString& value, const QString& name);
    bool WriteEnvironmentString(const QString& value, const QString& name);
    bool WriteInteger(int32_t value, const QString& name);
    bool WriteBigEndian(int32_t value, const QString& name);
    // nullopt stands for data that is not a byte list (false); an empty list has no element 0,
    // which throws VbError "Subscript out of range".
    bool WriteBinary(const std::optional<QByteArray>& data, const QString& name);
    bool RenameValue(const QString& oldName, const QString& newName);
    bool SaveKey();
    bool LoadKey();
    bool UnLoadKey();
    bool RestoreKey();
    bool ReplaceKey();
    QVariant FindKey();    // the empty result: an invalid QVariant
    QVariant FindValue();  // the empty result: an invalid QVariant
    QString CurrentPath() const;
    QString CurrentKey() const;

private:
    QString ExpandEnvStr(const QString& text);
    static int32_t SwapEndian(int32_t value);
    void CopyValues(const QString& sourcePath, const QString& destPath);
    void CopyKeys(const QString& sourcePath, const QString& destPath);

    HKEY KeyHandle = 0;
    int32_t StringValueType = REG_SZ;
    int32_t IntegerValueType = REG_DWORD;
    QString currentPath_;
    QString currentKey_;
};

// Kinds of value that GetValueInfo reports.
namespace RegValueKind {
constexpr int32_t Other = 0;  // REG_NONE, codes above 8, or no value
constexpr int32_t Text = 1;   // REG_SZ, REG_MULTI_SZ
constexpr int32_t ExpandableText = 2;
constexpr int32_t Integer = 3;
constexpr int32_t BigEndianInteger = 4;
constexpr int32_t Binary = 5;  // REG_BINARY, REG_LINK, REG_RESOURCE_LIST
}  // namespace RegValueKind
