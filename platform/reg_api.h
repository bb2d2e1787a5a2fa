#pragma once
#include <QByteArray>
#include <cstdint>

// The registry functions the registry class calls, with the contracts of their Windows namesakes,
// over a registry kept in memory and stored one text file per root key ("REGEDIT4" format) under
// the user's configuration folder: <config>/Scrivelmoor/registry/HKEY_CURRENT_USER.reg and so on.
//
// Names and paths cross this boundary as ANSI (Windows-1252) bytes, text data as UTF-8 bytes; a
// name ends at its first NUL byte, as a C string would. Key and value names compare without
// regard to case.
// Subkeys enumerate in name order, values in the order they were first written.
//
// A hive is read when first needed and kept for the process. A changed hive is written to disk
// (atomically, mode 0600, by SaveProgramFile: a failed write leaves the old file whole and gives
// ERROR_REGISTRY_IO_FAILED) when a handle on it is closed and after a key is deleted; a hive file
// that cannot be parsed is moved aside ("<file>.corrupt-<time>") before a new one is written. So
// is one that is not a regular file or is larger than 16 MiB; the file is opened without
// blocking. A hive file that exists but may not be read is left where it is and never written:
// every access to that root key gives ERROR_ACCESS_DENIED. Loading takes time in proportion to
// the file's size.
//
// Every key grants every access, so the functions take no access mask, and the parameters that
// have no meaning here (reserved words, class names, security attributes, last-write times) are
// left out.

using HKEY = uint32_t;
using DWORD = uint32_t;
using BYTE = uint8_t;
using LONG = int32_t;

// Predefined root keys; they are always open.
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
constexpr HKEY HKEY_USERS = 0x80000003;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;
constexpr HKEY HKEY_DYN_DATA = 0x80000006;

// Return codes.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;  // the hive could not be written to disk
constexpr LONG ERROR_KEY_DELETED = 1018;         // the handle's key has been deleted

// Value types; any other 32-bit code is kept as given.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;

// Dispositions of RegCreateKeyExA.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens `subKey` below `key` (an empty path opens a new handle on `key` itself). `*result` gets
// the new handle, or 0 on failure.
LONG RegOpenKeyExA(HKEY key, const QByteArray& subKey, HKEY* result);

// Opens `subKey`, creating it and any missing key on its path. `*disposition` (may be null) gets
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Key names may not hold CR or LF.
LONG RegCreateKeyExA(HKEY key, const QByteArray& subKey, HKEY* result, DWORD* disposition);

// Type and data of a value (an empty name is the key's default value). With `data` null, only
// `*type` and `*cbData` are filled. A buffer smaller than the data gives ERROR_MORE_DATA with
// `*cbData` set to the size needed. The data comes back exactly as stored, terminators included.
LONG RegQueryValueExA(HKEY key, const QByteArray& valueName, DWORD* type, BYTE* data, DWORD* cbData);

// Stores `cbData` bytes under the name with the type, exactly as given. Value names may not hold
// CR or LF.
LONG RegSetValueExA(HKEY key, const QByteArray& valueName, DWORD type, const BYTE* data, DWORD cbData);

// Closes a handle, first writing its hive to disk when it has changed. When that write fails the
// result is ERROR_REGISTRY_IO_FAILED and the handle stays open, so the close can be retried.
LONG RegCloseKey(HKEY key);

// Counts of a key: subkeys, the longest subkey name (characters, no terminator), values, the
// longest value name (characters, no terminator) and the largest value data (bytes). Any
// pointer may be null.
LONG RegQueryInfoKeyA(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values, DWORD* maxValueNameLen,
                      DWORD* maxValueLen);

// The name of subkey `index`. `*cchName` is the buffer size in characters, terminator included;
// on success it becomes the name's length without the terminator. ERROR_MORE_DATA when the
// buffer is too small, ERROR_NO_MORE_ITEMS past the last subkey.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* cchName);

// The name of value `index`, with the same buffer contract as RegEnumKeyExA.
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* cchName);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, or for a root key).
// An empty `subKey` deletes the key of the handle itself. Handles still open on a deleted key
// report ERROR_KEY_DELETED.
LONG RegDeleteKeyA(HKEY key, const QByteArray& subKey);

LONG RegDeleteValueA(HKEY key, const QByteArray& valueName);

// Replaces each %NAME% by the value of the environment variable NAME (names are matched
// exactly); a reference to a variable that is not set stays as written. Values are taken as the
// environment holds them (UTF-8 bytes). Returns the size of the result in bytes including its terminator, and writes
// the result (with its terminator) only when `size` is at least that.
DWORD ExpandEnvironmentStringsA(const QByteArray& src, char* dst, DWORD size);

// Tests only: forgets every loaded hive and open handle without writing anything, so the next
// access reads the hive files (and the configuration folder) afresh.
void RegResetForTest();
