#pragma once
#include "platform/c_registry.h"
#include "platform/reg_api.h"
#include <QPair>
#include <QStandardPaths>
#include <QStringList>
#include <initializer_list>

// The hive file of a root key in the test's configuration folder.
inline QString HiveFilePath(const QString& root = QStringLiteral("HKEY_CURRENT_USER")) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Scrivelmoor/registry/") + root + QStringLiteral(".reg");
}

// The bytes of a list of byte values.
inline QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int x : list) b.append(char(x));
    return b;
}

// A value as stored: return code of the query, type and bytes.
struct RawValue {
    LONG rc = ERROR_SUCCESS;
    DWORD type = REG_NONE;
    QByteArray data;
};

inline RawValue QueryRaw(HKEY key, const QByteArray& name) {
    RawValue v;
    DWORD size = 0;
    v.rc = RegQueryValueExA(key, name, &v.type, nullptr, &size);
    if (v.rc != ERROR_SUCCESS) return v;
    v.data.resize(size);
    v.rc = RegQueryValueExA(key, name, &v.type, reinterpret_cast<BYTE*>(v.data.data()), &size);
    return v;
}

inline LONG SetRaw(HKEY key, const QByteArray& name, DWORD type, const QByteArray& data) {
    return RegSetValueExA(key, name, type, reinterpret_cast<const BYTE*>(data.constData()), DWORD(data.size()));
}

// Every key and value below `key` in enumeration order, one line each: "path" for a key,
// "path|name=type:hex" for a value, paths relative to `key`.
inline QStringList DumpTree(HKEY key, const QByteArray& path = {}) {
    QStringList out;
    char name[512];
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name;
        if (RegEnumValueA(key, i, name, &len) != ERROR_SUCCESS) break;
        const RawValue v = QueryRaw(key, QByteArray(name, len));
        out << QString::fromLatin1(path + '|' + QByteArray(name, len) + '=' + QByteArray::number(v.type) + ':' +
                                   v.data.toHex());
    }
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof name;
        if (RegEnumKeyExA(key, i, name, &len) != ERROR_SUCCESS) break;
        const QByteArray child(name, len);
        const QByteArray childPath = path.isEmpty() ? child : path + '\\' + child;
        out << QString::fromLatin1(childPath);
        HKEY sub = 0;
        if (RegOpenKeyExA(key, child, &sub) != ERROR_SUCCESS) continue;
        out << DumpTree(sub, childPath);
        RegCloseKey(sub);
    }
    return out;
}

// The program's settings key.
inline const QString kSettingsKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor");

// The settings key holding the given values, as an earlier run left it (created if need be).
inline void SeedSettings(const QList<QPair<QString, QString>>& values) {
    CRegistry reg;
    reg.CreateKey(kSettingsKey);
    reg.OpenKey(kSettingsKey);
    for (const auto& [name, value] : values) reg.WriteString(value, name);
}
