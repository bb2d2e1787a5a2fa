/*
 * Exercises registry calls with the Windows ANSI names, whose keys are kept in a text file in
 * REGEDIT4 form, the hive. Tests create a key, write raw values through the handle and close it,
 * which is when the change reaches the file; RegResetForTest then makes the next open read that
 * file again. Key and value names are bytes in Windows-1252, while the file is written in UTF-8.
 * Several tests count on starting without stored keys, for instance when they ask for the first
 * subkey or expect a newly created key.
 */
#include "platform/reg_api.h"
#include "platform/text_codec.h"
#include "tests/reg_test_support.h"
#include "tests/test_support.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A key created for the test, closed at the end.
struct TestKey {
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    // A key that is still 0 is not closed by the destructor.
    explicit TestKey(const QByteArray& path = "Software\\Test") {
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, &key, nullptr), ERROR_SUCCESS);
    }
    // Closing also writes changes to the hive file, so a test that reads the file must let its
    // TestKey go out of scope first.
    ~TestKey() {
        if (key) RegCloseKey(key);
    }
    HKEY key = 0;
};

QStringList CorruptFiles() {
    return QDir(QFileInfo(HiveFilePath()).absolutePath())
        .entryList({QStringLiteral("HKEY_CURRENT_USER.reg.corrupt-*")}, QDir::Files);
}

}  // namespace

TEST(RegApi, QueryValueReportsTypeSizeAndMissingData) {
    TestKey k;
    ASSERT_EQ(SetRaw(k.key, "Name", REG_SZ, QByteArray("abc", 4)), ERROR_SUCCESS);

    DWORD type = 99, size = 0;
    EXPECT_EQ(RegQueryValueExA(k.key, "name", &type, nullptr, &size), ERROR_SUCCESS);  // any case
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);  // the terminator counts

    // size is read as the buffer's capacity and written as the length needed: 3 goes in, 4 comes
    // out, and the sevens stay.
    BYTE small[3] = {7, 7, 7};
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(k.key, "Name", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(small[0], 7);  // nothing written into a buffer that is too small

    BYTE exact[4];
    size = sizeof exact;
    EXPECT_EQ(RegQueryValueExA(k.key, "Name", &type, exact, &size), ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(exact), 4), QByteArray("abc", 4));

    type = 99;
    size = 77;
    EXPECT_EQ(RegQueryValueExA(k.key, "Missing", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(type, 99u);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(RegQueryValueExA(0x1234, "Name", &type, nullptr, &size), ERROR_INVALID_HANDLE);

    // The default value has the empty name; a name ends at its first NUL.
    ASSERT_EQ(SetRaw(k.key, QByteArray(), REG_DWORD, Bytes({1, 0, 0, 0})), ERROR_SUCCESS);
    EXPECT_EQ(QueryRaw(k.key, QByteArray()).type, REG_DWORD);
    EXPECT_EQ(QueryRaw(k.key, QByteArray("Name\0tail", 9)).data, QByteArray("abc", 4));
    EXPECT_EQ(SetRaw(k.key, "two\nlines", REG_SZ, "x"), ERROR_INVALID_PARAMETER);
}

TEST(RegApi, CreateReportsDispositionAndKeysIgnoreCase) {
    HKEY key = 0;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Mixed\\Leaf", &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\mixed\\LEAF", &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed handles are gone

    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software", &key), ERROR_SUCCESS);
    char name[32];
    // Going in, len is the room with the terminator; coming out, it is the name's length without
    // it, 5 for Mixed.
    DWORD len = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &len), ERROR_SUCCESS);
    EXPECT_EQ(QByteArray(name, len), "Mixed");  // the case it was created with
    RegCloseKey(key);

    struct Case {
        QByteArray path;
        LONG rc;
    };
    // A well-formed path to a missing key differs from a malformed one: a doubled or leading
    // backslash makes an empty component, which is refused as a bad path.
    const Case cases[] = {{"Software\\Nope", ERROR_FILE_NOT_FOUND},
                          {"Software\\\\Mixed", ERROR_BAD_PATHNAME},
                          {"\\Software", ERROR_BAD_PATHNAME}};
    for (const Case& c : cases) {
        key = 77;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.path, &key), c.rc) << c.path.constData();
        EXPECT_EQ(key, 0u);
    }
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\bad\nname", &key, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyExA(0x80000004, "", &key), ERROR_INVALID_HANDLE);  // not a root we know
}

TEST(RegApi, DeleteKeyFollowsWindowsNtRules) {
    TestKey parent("Software\\Tree");
    HKEY child = 0;
    ASSERT_EQ(RegCreateKeyExA(parent.key, "Child", &child, nullptr), ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Nothing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);  // a root key

    // The child's handle stays open across the deletion. From then on reads and writes through it
    // report a deleted key, yet it remains a valid handle that has to be closed.
    EXPECT_EQ(RegDeleteKeyA(parent.key, "child"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(SetRaw(child, "v", REG_SZ, "x"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);

    // A handle's own key, once it has no subkeys.
    EXPECT_EQ(RegDeleteKeyA(parent.key, ""), ERROR_SUCCESS);
    HKEY gone = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tree", &gone), ERROR_FILE_NOT_FOUND);
}

TEST(RegApi, EnumeratesKeysInNameOrderAndValuesInWriteOrder) {
    TestKey k;
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        HKEY sub = 0;
        ASSERT_EQ(RegCreateKeyExA(k.key, name, &sub, nullptr), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    for (const char* name : {"zz", "a", "middle"}) SetRaw(k.key, name, REG_BINARY, QByteArray(3, 'x'));
    SetRaw(k.key, "a", REG_BINARY, QByteArray(9, 'x'));  // rewriting keeps the place

    // The maxima leave out the terminators of names: Alpha and gamma have 5 characters, middle has
    // 6, and the rewritten value a has 9 bytes.
    DWORD subKeys, maxKey, values, maxName, maxData;
    ASSERT_EQ(RegQueryInfoKeyA(k.key, &subKeys, &maxKey, &values, &maxName, &maxData), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxKey, 5u);
    EXPECT_EQ(values, 3u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 9u);

    // DumpTree lists values as |name=type:hex, then the subkeys; 3 is REG_BINARY and 78 is the
    // letter x.
    EXPECT_EQ(DumpTree(k.key),
              QStringList({"|zz=3:787878", "|a=3:787878787878787878", "|middle=3:787878", "Alpha", "beta", "gamma"}));

    char name[8];
    DWORD len = 5;  // "Alpha" needs 6 with its terminator
    EXPECT_EQ(RegEnumKeyExA(k.key, 0, name, &len), ERROR_MORE_DATA);
    len = 6;
    EXPECT_EQ(RegEnumKeyExA(k.key, 0, name, &len), ERROR_SUCCESS);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(name[5], '\0');
    len = sizeof name;
    // Three subkeys and three values have the indexes 0 to 2, so 3 is the first past the end.
    EXPECT_EQ(RegEnumKeyExA(k.key, 3, name, &len), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValueA(k.key, 3, name, &len), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValueA(k.key, "A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(k.key, "a"), ERROR_FILE_NOT_FOUND);
}

TEST(RegApi, ExpandsEnvironmentReferences) {
    qputenv("SCRIV_X", "value");
    qputenv("SCRIV_WIDE", QStringLiteral("\u0101").toUtf8());  // not in Windows-1252
    qputenv("SCRIV_EURO", QStringLiteral("\u20ac").toUtf8());
    qunsetenv("SCRIV_UNSET");
    struct Case {
        QByteArray in, out;
    };
    // In %SCRIV_UNSET%SCRIV_X% the second percent sign closes the unset name, which is copied
    // unchanged with both its signs. It does not open a new reference, so SCRIV_X% is plain text;
    // otherwise the result would end in value.
    const Case cases[] = {{"%SCRIV_X%", "value"},
                          {"a%SCRIV_X%b%SCRIV_X%", "avaluebvalue"},
                          {"%SCRIV_UNSET%", "%SCRIV_UNSET%"},
                          {"%SCRIV_UNSET%SCRIV_X%", "%SCRIV_UNSET%SCRIV_X%"},
                          {"%%", "%%"},
                          {"50% off", "50% off"},
                          {"%SCRIV_WIDE%", "\xc4\x81"},  // values as the environment holds them
                          {"%SCRIV_EURO%", "\xe2\x82\xac"},
                          {"", ""}};
    for (const Case& c : cases) {
        // The first call has no buffer and only measures; the count includes the terminator, so
        // value needs 6. The second call fills a buffer of exactly that size.
        const DWORD needed = ExpandEnvironmentStringsA(c.in, nullptr, 0);
        ASSERT_EQ(needed, DWORD(c.out.size() + 1)) << c.in.constData();
        QByteArray buffer(needed, '#');
        EXPECT_EQ(ExpandEnvironmentStringsA(c.in, buffer.data(), needed), needed);
        EXPECT_EQ(buffer, c.out + '\0') << c.in.constData();
    }
    char small[3] = {'#', '#', '#'};
    EXPECT_EQ(ExpandEnvironmentStringsA("%SCRIV_X%", small, sizeof small), 6u);
    EXPECT_EQ(small[0], '#');
}

TEST(RegApi, HiveFileHoldsEachFormExactly) {
    {
        // The inner block ends before the file is read, because k's destructor is what writes it.
        TestKey k("Software\\Forms");
        SetRaw(k.key, "plain", REG_SZ, QByteArray("a\"b\\c", 6));
        // Quoted text implies one closing NUL, so a string without it is kept as hex bytes.
        SetRaw(k.key, "no terminator", REG_SZ, "ab");
        SetRaw(k.key, "line break", REG_SZ, QByteArray("a\r\nb", 5));
        SetRaw(k.key, "short dword", REG_DWORD, Bytes({1, 2}));
        // The bytes are little-endian: 0a 00 00 80 becomes dword:8000000a. The two bytes above are
        // no whole DWORD and go out as hex(4).
        SetRaw(k.key, "dword", REG_DWORD, Bytes({0x0a, 0, 0, 0x80}));
        SetRaw(k.key, "none", REG_NONE, {});
        SetRaw(k.key, "big type", 0x12345678, Bytes({0xff}));
        // The name is read as Windows-1252, where 80 and e9 are the euro sign and é, and stored in
        // UTF-8. The data is not valid UTF-8 and falls back to hex, which keeps its bytes.
        SetRaw(k.key, QByteArray("\x80\xe9", 2), REG_SZ, QByteArray("\x9f\xff\x81", 4));  // not UTF-8
        SetRaw(k.key, "utf8", REG_SZ, QByteArray("caf\xc3\xa9 \xe2\x86\x92", 10));
        SetRaw(k.key, {}, REG_SZ, QByteArray("d", 2));
        HKEY empty = 0;
        RegCreateKeyExA(k.key, "Empty", &empty, nullptr);
        RegCloseKey(empty);
    }
    // The whole file is compared, so order, blank lines and line ends count as well. A key without
    // values still gets its header, and @ stands for the empty name.
    const QString expected = QStringLiteral(
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER]\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Forms]\n"
        "\"plain\"=\"a\\\"b\\\\c\"\n"
        "\"no terminator\"=hex(1):61,62\n"
        "\"line break\"=hex(1):61,0d,0a,62,00\n"
        "\"short dword\"=hex(4):01,02\n"
        "\"dword\"=dword:8000000a\n"
        "\"none\"=hex(0):\n"
        "\"big type\"=hex(12345678):ff\n"
        "\"\u20ac\u00e9\"=hex(1):9f,ff,81,00\n"
        "\"utf8\"=\"caf\u00e9 \u2192\"\n"
        "@=\"d\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Forms\\Empty]\n\n");
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(HiveFilePath())), expected);
}

TEST(RegApi, EveryValueSurvivesAReload) {
    struct Case {
        QByteArray name;
        DWORD type;
        QByteArray data;
    };
    QByteArray all;
    for (int b = 1; b < 256; ++b) all.append(char(b));
    // Some data does not fit its type, such as a string of no bytes, one of two NULs and an 8-byte
    // REG_DWORD; these must come back byte for byte, not tidied.
    const Case cases[] = {{"text", REG_SZ, QByteArray("x\ty", 4)},
                          {"empty text", REG_SZ, QByteArray(2, '\0')},
                          {"terminator only", REG_SZ, QByteArray(1, '\0')},
                          {"no bytes", REG_SZ, {}},
                          {"every byte", REG_SZ, all + '\0'},
                          {"expand", REG_EXPAND_SZ, QByteArray("%HOME%", 7)},
                          {"multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5)},
                          {"dword", REG_DWORD, Bytes({1, 2, 3, 4})},
                          {"wide dword", REG_DWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
                          {"big endian", REG_DWORD_BIG_ENDIAN, Bytes({1, 2, 3, 4})},
                          {"binary", REG_BINARY, all},
                          {"empty binary", REG_BINARY, {}},
                          {"qword", 11, Bytes({9, 8, 7, 6, 5, 4, 3, 2})},
                          {"quote \" and \\ slash", REG_SZ, QByteArray("\\\"", 3)},
                          {"\xe4\xf6\xfc\x9c", REG_SZ, QByteArray("\x80", 2)},
                          {{}, REG_SZ, QByteArray("default", 8)}};
    {
        // c5 is Å in Windows-1252; the reopen below uses e5, å, which checks that ignoring case
        // reaches beyond ASCII.
        TestKey k("Software\\Round \xc5 Trip");
        for (const Case& c : cases) ASSERT_EQ(SetRaw(k.key, c.name, c.type, c.data), ERROR_SUCCESS);
        HKEY sub = 0;
        // Creates Sub and Deeper]Key in one call. The bracket inside the name must not end the
        // header line early when the file is parsed.
        RegCreateKeyExA(k.key, "Sub\\Deeper]Key", &sub, nullptr);
        RegCloseKey(sub);
    }
    HKEY before = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", &before), ERROR_SUCCESS);
    const QStringList tree = DumpTree(before);
    RegCloseKey(before);

    // Without this the calls below would answer from memory and prove nothing about the file.
    RegResetForTest();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\round \xe5 trip", &key), ERROR_SUCCESS);
    for (const Case& c : cases) {
        const RawValue v = QueryRaw(key, c.name);
        EXPECT_EQ(v.rc, ERROR_SUCCESS) << c.name.constData();
        EXPECT_EQ(v.type, c.type) << c.name.constData();
        EXPECT_EQ(v.data, c.data) << c.name.constData();
    }
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", &key), ERROR_SUCCESS);
    EXPECT_EQ(DumpTree(key), tree);
    RegCloseKey(key);
}

TEST(RegApi, WritesTheHiveWhenTheChangingHandleCloses) {
    const QString file = HiveFilePath();
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Late", &key, nullptr), ERROR_SUCCESS);
    SetRaw(key, "v", REG_SZ, QByteArray("1", 2));
    EXPECT_FALSE(QFileInfo::exists(file));  // nothing on disk while the handle is open
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    ASSERT_TRUE(QFileInfo::exists(file));  // folders created as needed
    EXPECT_EQ(FileMode(file), 0600u);

    // An existing file of wider mode gets 0600 again when rewritten.
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Late", &key), ERROR_SUCCESS);
    // Closing a handle that only read leaves the file alone, so a change is needed to get it
    // rewritten.
    SetRaw(key, "v", REG_SZ, QByteArray("2", 2));
    RegCloseKey(key);
    EXPECT_EQ(FileMode(file), 0600u);
    EXPECT_TRUE(ReadFileBytes(file).contains("\"v\"=\"2\""));

    // Deleting a key needs no handle on it: the hive is written at once.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Late"), ERROR_SUCCESS);
    EXPECT_FALSE(ReadFileBytes(file).contains("Late"));
    // Nothing but the hive remains after three writes, so no temporary file is left behind.
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList({"HKEY_CURRENT_USER.reg"}));
}

TEST(RegApi, AFailedWriteKeepsTheHandleOpenForARetry) {
    const QString folder = QFileInfo(HiveFilePath()).absolutePath();
    WriteFile(folder, "in the way");  // a file where the folder should be
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Retry", &key, nullptr), ERROR_SUCCESS);
    SetRaw(key, "v", REG_SZ, QByteArray("1", 2));
    // The error leaves the handle and its changes in place, so that the caller can remove the
    // cause and close again.
    EXPECT_EQ(RegCloseKey(key), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(QueryRaw(key, "v").rc, ERROR_SUCCESS);  // still open

    ASSERT_TRUE(QFile::remove(folder));
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    RegResetForTest();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Retry", &key), ERROR_SUCCESS);
    EXPECT_EQ(QueryRaw(key, "v").data, QByteArray("1", 2));
    RegCloseKey(key);
}

TEST(RegApi, ReadsRegeditForms) {
    // What a hand-made file may contain: a byte order mark, CRLF line ends, a comment, hex data
    // continued after a backslash, a dword with fewer than eight digits and a name given twice.
    WriteFile(HiveFilePath(),
              "\xef\xbb\xbfREGEDIT4\r\n\r\n"
              "; written by hand\r\n"
              "[HKEY_CURRENT_USER\\Software\\Hand]\r\n"
              "\"bin\"=hex:01,02,\\\r\n"
              "  0A,ff\r\n"
              "\"short\"=dword:1F\r\n"
              "\"exp\"=hex(2):41,00\r\n"
              "\"text\"=\"caf\xc3\xa9\"\r\n"
              "\"text\"=\"again\"\r\n");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Hand", &key), ERROR_SUCCESS);
    // hex without a number is type 3, and dword:1F becomes the bytes 1f 00 00 00. Of the two lines
    // named text the later one wins, stored with the NUL that quoted text implies.
    EXPECT_EQ(DumpTree(key),
              QStringList({"|bin=3:01020aff", "|short=4:1f000000", "|exp=2:4100", "|text=1:616761696e00"}));
    RegCloseKey(key);
    EXPECT_TRUE(CorruptFiles().isEmpty());
}

TEST(RegApi, AnUnparseableHiveIsMovedAsideBeforeANewOneIsWritten) {
    // Each entry breaks one rule: missing signature, value before any key, unknown value form,
    // unknown escape, bad hex digits, another root, empty path component, and a name that cannot
    // be held in Windows-1252.
    const QByteArray cases[] = {
        "not a registry file",
        "REGEDIT4\n\"before\"=\"any key\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=bogus\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"unknown \\n escape\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,zz\n",
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\\\A]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"\xc4\x81\"=\"x\"\n",  // a name Windows-1252 lacks
    };
    const QString file = HiveFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.constData());
        // Clears the hive set aside in the round before, so that exactly one is counted below.
        QDir(folder).removeRecursively();
        WriteFile(file, bytes);
        RegResetForTest();

        HKEY key = 0;
        // Several of the files hold a readable header for A before the bad line; the key is
        // missing all the same, as nothing from a rejected file is kept.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", &key), ERROR_FILE_NOT_FOUND);  // starts empty
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "", &key), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(ReadFileBytes(file), bytes);  // reading alone leaves the file alone
        EXPECT_TRUE(CorruptFiles().isEmpty());

        // The first write is what moves the old file aside, so that its bytes are not overwritten.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\New", &key, nullptr), ERROR_SUCCESS);
        SetRaw(key, "v", REG_SZ, QByteArray("1", 2));
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

        const QStringList aside = CorruptFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadFileBytes(folder + u'/' + aside[0]), bytes);
        RegResetForTest();
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\New", &key), ERROR_SUCCESS);
        EXPECT_EQ(QueryRaw(key, "v").data, QByteArray("1", 2));
        RegCloseKey(key);
    }
}

// A value written in the old code page (or by hand) reads as Windows-1252, each value on its own:
// the name beside it and every other value keep their UTF-8, and nothing is moved aside.
TEST(RegApi, AValueThatIsNotUtf8ReadsAsWindows1252AndSpoilsNothingElse) {
    WriteFile(HiveFilePath(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n"
              "\"Fname\"=\"Caf\xe9\"\n"
              "\"n\xc3\xa9\"=\"\xff\xfe\"\n"
              "\"u\"=\"caf\xc3\xa9\"\n");
    RegResetForTest();
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", &key), ERROR_SUCCESS);
    // The byte e9 comes back as c3 a9, so Caf, two bytes and the NUL make 6.
    EXPECT_EQ(QueryRaw(key, "Fname").data, QByteArray("Caf\xc3\xa9", 6));
    // The name is stored as UTF-8 but asked for in Windows-1252, as n and e9. The value ff fe is
    // ÿþ there, four bytes in UTF-8 plus the NUL.
    EXPECT_EQ(QueryRaw(key, "n\xe9").data, QByteArray("\xc3\xbf\xc3\xbe", 5));
    EXPECT_EQ(QueryRaw(key, "u").data, QByteArray("caf\xc3\xa9", 6));
    // Forces a rewrite, so the checks below look at a file in which the converted values are UTF-8
    // too.
    SetRaw(key, "v", REG_SZ, QByteArray("1", 2));
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(CorruptFiles().isEmpty());
    EXPECT_TRUE(IsValidUtf8(ReadFileBytes(HiveFilePath())));
}
