/*
 * Checks a registry class that works on one open key at a time and keeps its data in a text file,
 * the hive. Many tests look at the same key from two sides: through a CRegistry instance and
 * through a raw handle with Win32-style calls, so that what one side stores is compared byte for
 * byte on the other. Value calls need a successful OpenKey first, since CreateKey opens nothing.
 * Tests of what reaches the disk call RegResetForTest and then read with a fresh instance.
 */
#include "platform/c_registry.h"
#include "platform/vb_error.h"
#include "tests/reg_test_support.h"
#include "tests/test_support.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// The full form of the path, root name included, as OpenKey and CreateKey take it here. The raw
// calls in SetUp pass the root as a handle and spell just the part below it.
const QString kBase = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor");

// A registry instance with the test key created and open, plus a raw handle on the same key
// for storing and checking exact bytes.
class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CreateKey returns true just for a key that was not there, so this also asserts that no
        // earlier test left the key behind.
        ASSERT_TRUE(reg.CreateKey(kBase));
        ASSERT_TRUE(reg.OpenKey(kBase));
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tessavorn\\Scrivelmoor", &raw), ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(raw); }

    CRegistry reg;
    // Starts at 0 because TearDown runs even when an assertion in SetUp fails, and would then
    // close an uninitialised handle.
    HKEY raw = 0;
};

// Built from a QChar because a literal "\0" would end at its first character and give an empty
// string.
const QString kNul(QChar(u'\0'));

}  // namespace

TEST(CRegistryKeys, RootKeyAloneOpensTheRoot) {
    CRegistry reg;
    ASSERT_TRUE(reg.OpenKey("HKEY_CURRENT_USER"));
    EXPECT_EQ(reg.CurrentKey(), "HKEY_CURRENT_USER");
    EXPECT_EQ(reg.CurrentPath(), "HKEY_CURRENT_USER");
    EXPECT_TRUE(reg.WriteString("at the root", "RootValue"));
    // A root can be opened and can hold values, but it cannot be renamed.
    EXPECT_FALSE(reg.RenameKey("Other"));
    ASSERT_TRUE(reg.CloseKey());
    EXPECT_EQ(reg.CurrentPath(), "");
    // The second close has nothing left to close and says so.
    EXPECT_FALSE(reg.CloseKey());

    CRegistry again;
    // A trailing backslash opens the same root, and this second instance sees the value the first
    // one wrote.
    ASSERT_TRUE(again.OpenKey("HKEY_CURRENT_USER\\"));
    EXPECT_EQ(again.ReadString("RootValue"), "at the root");
    EXPECT_FALSE(again.RenameKey("Other"));
}

TEST_F(CRegistryTest, ARootNameInAnotherCaseFailsAndClosesTheOpenKey) {
    EXPECT_EQ(reg.CurrentKey(), "Scrivelmoor");
    // The root name is compared with its case, unlike the subkeys below it. The key that was open
    // is given up even though the new one fails, so a caller must check the result before writing.
    EXPECT_FALSE(reg.OpenKey("hkey_current_user\\Software\\Tessavorn\\Scrivelmoor"));
    EXPECT_EQ(reg.CurrentPath(), "");
    EXPECT_EQ(reg.CurrentKey(), "");
    EXPECT_FALSE(reg.WriteString("x", "Name"));
    EXPECT_FALSE(reg.KeyExists("hkey_current_user\\Software"));
    EXPECT_TRUE(reg.KeyExists("HKEY_CURRENT_USER\\software\\TESSAVORN"));  // subkeys ignore case
    // OpenKey does not create a key that is missing.
    EXPECT_FALSE(reg.OpenKey("HKEY_CURRENT_USER\\Software\\Missing"));
}

TEST(CRegistryKeys, AnUnrecognisedRootWorksBelowTheOpenKeyOnly) {
    CRegistry reg;
    // Without a recognised root the path is relative, and with no key open there is nothing for it
    // to be relative to.
    EXPECT_FALSE(reg.CreateKey("Sub\\Leaf"));  // no key open
    EXPECT_FALSE(reg.DeleteKey("Sub\\Leaf"));
    ASSERT_TRUE(reg.CreateKey("HKEY_CURRENT_USER\\Software\\Base"));
    ASSERT_TRUE(reg.OpenKey("HKEY_CURRENT_USER\\Software\\Base"));

    struct Case {
        QString relative, full;
    };
    // A root name in lower case is taken as the name of an ordinary subkey. The empty path means
    // the open key itself.
    const Case cases[] = {{"Sub\\Leaf", "HKEY_CURRENT_USER\\Software\\Base\\Sub\\Leaf"},
                          {"hkey_current_user\\X", "HKEY_CURRENT_USER\\Software\\Base\\hkey_current_user\\X"},
                          {"", "HKEY_CURRENT_USER\\Software\\Base"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative.toStdString());
        // One flag sets all four expectations. "Sub\Leaf" is created, exists, is deleted and is
        // gone. The empty path names a key that is already there and open, so creating and
        // deleting both return false and the key stays.
        const bool isNew = !c.relative.isEmpty();
        EXPECT_EQ(reg.CreateKey(c.relative), isNew);
        EXPECT_TRUE(reg.KeyExists(c.full));
        EXPECT_EQ(reg.DeleteKey(c.relative), isNew);
        EXPECT_EQ(reg.KeyExists(c.full), !isNew);
    }
    EXPECT_EQ(reg.CurrentPath(), "HKEY_CURRENT_USER\\Software\\Base");  // never changed
}

TEST(CRegistryKeys, CreateKeyTellsWhetherItCreated) {
    CRegistry reg;
    const QString path = "HKEY_CURRENT_USER\\Software\\Once";
    EXPECT_TRUE(reg.CreateKey(path));
    EXPECT_FALSE(reg.CreateKey(path));
    // Subkeys ignore case, so this is the key made above and nothing is created.
    EXPECT_FALSE(reg.CreateKey("HKEY_CURRENT_USER\\SOFTWARE\\once"));
    EXPECT_EQ(reg.CurrentPath(), "");  // CreateKey opens nothing

    ASSERT_TRUE(reg.OpenKey(path));
    // The same call succeeds after CloseKey a few lines down, so it is the open key, not the path,
    // that makes it fail.
    EXPECT_FALSE(reg.DeleteKey(path));                           // the open key
    EXPECT_FALSE(reg.DeleteKey("HKEY_CURRENT_USER\\Software"));  // has subkeys
    ASSERT_TRUE(reg.CloseKey());
    EXPECT_TRUE(reg.DeleteKey(path));
    EXPECT_FALSE(reg.KeyExists(path));
    // After the deletion the path is free, so creating it counts as new again.
    EXPECT_TRUE(reg.CreateKey(path));
}

TEST_F(CRegistryTest, ReadStringGivesTheStoredBytesAsText) {
    ASSERT_TRUE(reg.WriteString("", "Empty"));
    ASSERT_TRUE(reg.WriteString("abc", "Abc"));
    // An empty text is stored as two zero bytes, not one. Reading drops one of them, which is why
    // "Empty" comes back below as a single zero character and not as an empty string.
    EXPECT_EQ(QueryRaw(raw, "Empty").data, QByteArray(2, '\0'));
    // The length 4 takes in the zero that ends the literal, so the stored form is the text plus
    // one zero byte.
    EXPECT_EQ(QueryRaw(raw, "Abc").data, QByteArray("abc", 4));
    EXPECT_EQ(QueryRaw(raw, "Abc").type, REG_SZ);
    SetRaw(raw, "Lone", REG_SZ, QByteArray(1, '\0'));
    SetRaw(raw, "NoBytes", REG_SZ, {});
    SetRaw(raw, "Dword", REG_DWORD, Bytes({'h', 'i', 0, 0}));
    SetRaw(raw, "Ansi", REG_SZ, QByteArray("\x80\x9f", 3));
    SetRaw(raw, "Utf8", REG_SZ, QByteArray("caf\xc3\xa9 \xe2\x86\x92", 10));

    struct Case {
        QString name, text;
    };
    // Text loses one ending zero: four bytes of "abc" read as three characters. A lone zero byte
    // is the exception and is kept, and no bytes at all give an empty string. The DWORD keeps both
    // its zeros, since it is no text type. Bytes that are not valid UTF-8 are read as
    // Windows-1252, where 0x80 is the euro sign.
    const Case cases[] = {{"Missing", ""},
                          {"Empty", kNul},
                          {"Abc", "abc"},
                          {"Lone", kNul},
                          {"NoBytes", ""},
                          {"Dword", QString("hi") + kNul + kNul},    // any kind reads as bytes
                          {"Ansi", QStringLiteral("\u20ac\u0178")},  // not UTF-8: Windows-1252
                          {"Utf8", QStringLiteral("caf\u00e9 \u2192")}};
    for (const Case& c : cases) EXPECT_EQ(reg.ReadString(c.name), c.text) << c.name.toStdString();

    // Text is stored as UTF-8, so any character is kept.
    EXPECT_TRUE(reg.WriteString(QStringLiteral("\u0101\U0001F600"), "Wide"));
    // Two bytes for the first character, four for the second and the ending zero make 7.
    EXPECT_EQ(QueryRaw(raw, "Wide").data, QByteArray("\xc4\x81\xf0\x9f\x98\x80", 7));
    EXPECT_EQ(reg.ReadString("Wide"), QStringLiteral("\u0101\U0001F600"));
}

TEST_F(CRegistryTest, GetValueInfoMapsTypesToKindsAndSizes) {
    struct Case {
        QByteArray name;
        DWORD type;
        QByteArray data;
        // False for REG_NONE without data, which then looks just like a missing value: kind 0 and
        // size 0. With one byte of data the same type counts as present.
        bool ok;
        int32_t kind, size;
    };
    // For the text types the size leaves out the ending zero: 4 stored bytes give 3. A single byte
    // still counts as 1, and no bytes give -1. Other types report the stored length. Both REG_SZ
    // and REG_MULTI_SZ are kind 1, while link and resource data share kind 5 with binary; a type
    // without a kind of its own, such as 11, gives 0 but still exists.
    const Case cases[] = {{"sz", REG_SZ, QByteArray("abc", 4), true, 1, 3},
                          {"sz lone", REG_SZ, QByteArray(1, '\0'), true, 1, 1},
                          {"sz none", REG_SZ, {}, true, 1, -1},
                          {"multi", REG_MULTI_SZ, QByteArray("a\0\0", 3), true, 1, 2},
                          {"expand", REG_EXPAND_SZ, QByteArray("%A%", 4), true, 2, 3},
                          {"dword", REG_DWORD, Bytes({1, 0, 0, 0}), true, 3, 4},
                          {"big", REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 1}), true, 4, 4},
                          {"binary", REG_BINARY, Bytes({1, 2}), true, 5, 2},
                          {"link", REG_LINK, Bytes({1}), true, 5, 1},
                          {"resources", REG_RESOURCE_LIST, Bytes({1, 2, 3}), true, 5, 3},
                          {"none", REG_NONE, Bytes({7}), true, 0, 1},
                          {"none empty", REG_NONE, {}, false, 0, 0},
                          {"qword", 11, QByteArray(8, 'q'), true, 0, 8}};
    for (const Case& c : cases) ASSERT_EQ(SetRaw(raw, c.name, c.type, c.data), ERROR_SUCCESS);
    for (const Case& c : cases) {
        // No case expects -9, so an output the call fails to set shows up.
        int32_t kind = -9, size = -9;
        EXPECT_EQ(reg.GetValueInfo(QString::fromLatin1(c.name), kind, size), c.ok) << c.name.constData();
        EXPECT_EQ(kind, c.kind) << c.name.constData();
        EXPECT_EQ(size, c.size) << c.name.constData();
        EXPECT_EQ(reg.ValueExists(QString::fromLatin1(c.name)), c.ok);
    }
    int32_t kind = -9, size = -9;
    // With a key open, a missing value sets both outputs to 0. Without an open key they are left
    // alone, as a later test checks.
    EXPECT_FALSE(reg.GetValueInfo("missing", kind, size));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(size, 0);
}

TEST_F(CRegistryTest, ReadIntegerTakesUpToFourBytesLowFirst) {
    // Eight bytes are more than an integer holds, so the result is 0 and not the first four bytes.
    SetRaw(raw, "eight", REG_BINARY, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
    SetRaw(raw, "two", REG_BINARY, Bytes({1, 2}));
    // Three bytes would fit, but text is not taken as a number, neither as the digits 12 nor as
    // its raw bytes, which would give 12849.
    SetRaw(raw, "text", REG_SZ, QByteArray("12", 3));
    ASSERT_TRUE(reg.WriteInteger(-2, "dword"));
    EXPECT_EQ(QueryRaw(raw, "dword").data, Bytes({0xfe, 0xff, 0xff, 0xff}));

    struct Case {
        QString name;
        int32_t value;
    };
    // "two" holds the bytes 1 and 2, low first: 1 + 2 * 256 = 513.
    const Case cases[] = {{"eight", 0}, {"two", 513}, {"text", 0}, {"dword", -2}, {"missing", 0}};
    for (const Case& c : cases) EXPECT_EQ(reg.ReadInteger(c.name), c.value) << c.name.toStdString();
}

TEST_F(CRegistryTest, BigEndianRoundTrip) {
    ASSERT_TRUE(reg.WriteBigEndian(0x01020304, "Big"));
    const RawValue v = QueryRaw(raw, "Big");
    EXPECT_EQ(v.type, REG_DWORD_BIG_ENDIAN);
    EXPECT_EQ(v.data, Bytes({1, 2, 3, 4}));
    EXPECT_EQ(reg.ReadBigEndian("Big"), 0x01020304);
    // ReadInteger takes the stored bytes low first even for a big-endian value, so the number
    // comes out reversed. Such values need ReadBigEndian.
    EXPECT_EQ(reg.ReadInteger("Big"), 0x04030201);

    ASSERT_TRUE(reg.WriteInteger(7, "After"));  // the big-endian type held for one write only
    EXPECT_EQ(QueryRaw(raw, "After").type, REG_DWORD);
    ASSERT_TRUE(reg.WriteBigEndian(-2, "Negative"));
    EXPECT_EQ(QueryRaw(raw, "Negative").data, Bytes({0xff, 0xff, 0xff, 0xfe}));
    EXPECT_EQ(reg.ReadBigEndian("Negative"), -2);
}

TEST_F(CRegistryTest, EnvironmentStrings) {
    ASSERT_TRUE(reg.WriteString("abc", "Plain"));
    // An ordinary REG_SZ value reads as empty through this call, although ReadString would give
    // "abc".
    EXPECT_EQ(reg.ReadEnviromentString("Plain"), "");

    struct Case {
        QString written;
        QByteArray stored;
        QString read;
    };
    const QString home = qEnvironmentVariable("HOME");
    // The writer puts percent signs around the text unless it already starts and ends with one.
    // "%HOME%/docs" ends in a letter, so it gets a second pair and is stored as 13 characters plus
    // the zero. That form is read back unexpanded, as is a name that is not set.
    const Case cases[] = {{"", QByteArray("%%", 3), "%%"},
                          {"HOME", QByteArray("%HOME%", 7), home},
                          {"%HOME%", QByteArray("%HOME%", 7), home},
                          {"%HOME%/docs", QByteArray("%%HOME%/docs%", 14), "%%HOME%/docs%"},
                          {"%SCRIV_NOT_SET%", QByteArray("%SCRIV_NOT_SET%", 16), "%SCRIV_NOT_SET%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        // Each round overwrites the same value, so the stored bytes checked below must come from
        // this write.
        ASSERT_TRUE(reg.WriteEnvironmentString(c.written, "Env"));
        const RawValue v = QueryRaw(raw, "Env");
        EXPECT_EQ(v.type, REG_EXPAND_SZ);
        EXPECT_EQ(v.data, c.stored);
        EXPECT_EQ(reg.ReadEnviromentString("Env"), c.read);
    }
    ASSERT_TRUE(reg.WriteString("x", "Next"));  // the expandable type held for one write only
    EXPECT_EQ(QueryRaw(raw, "Next").type, REG_SZ);
}

TEST_F(CRegistryTest, BinaryValuesAndTheEmptyResult) {
    // The two bad inputs fail in different ways: no list at all returns false, an empty list
    // throws. The query after the catch checks that neither left a value behind.
    EXPECT_FALSE(reg.WriteBinary(std::nullopt, "Bin"));  // not a byte list
    try {
        reg.WriteBinary(QByteArray(), "Bin");
        ADD_FAILURE() << "an empty list has no element 0";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, VbErr::SubscriptOutOfRange);
    }
    EXPECT_EQ(QueryRaw(raw, "Bin").rc, ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(reg.WriteBinary(Bytes({0, 0xff, 0x80}), "Bin"));
    EXPECT_EQ(QueryRaw(raw, "Bin").type, REG_BINARY);
    EXPECT_EQ(reg.ReadBinary("Bin"), Bytes({0, 0xff, 0x80}));
    SetRaw(raw, "Zero", REG_BINARY, {});
    // A value of no bytes and a missing value give the same result, so ReadBinary alone cannot
    // tell them apart.
    EXPECT_EQ(reg.ReadBinary("Zero"), std::nullopt);
    EXPECT_EQ(reg.ReadBinary("Missing"), std::nullopt);

    EXPECT_FALSE(reg.SaveKey());
    EXPECT_FALSE(reg.LoadKey());
    EXPECT_FALSE(reg.UnLoadKey());
    EXPECT_FALSE(reg.RestoreKey());
    EXPECT_FALSE(reg.ReplaceKey());
    EXPECT_FALSE(reg.FindKey().isValid());
    EXPECT_FALSE(reg.FindValue().isValid());
}

TEST_F(CRegistryTest, RenameValueKeepsTypeAndBytes) {
    struct Case {
        DWORD type;
        QByteArray data;
    };
    // The two zero bytes are the stored form of an empty text, which a copy must not shorten to
    // one. The same four bytes appear under both integer types to show that neither copy swaps
    // them.
    const Case cases[] = {{REG_SZ, QByteArray("text", 5)},
                          {REG_SZ, QByteArray(2, '\0')},
                          {REG_EXPAND_SZ, QByteArray("%HOME%", 7)},
                          {REG_DWORD, Bytes({1, 2, 3, 4})},
                          {REG_DWORD_BIG_ENDIAN, Bytes({1, 2, 3, 4})},
                          {REG_BINARY, Bytes({9, 8, 7})}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(SetRaw(raw, "Old", c.type, c.data), ERROR_SUCCESS);
        ASSERT_TRUE(reg.RenameValue("Old", "New"));
        EXPECT_EQ(QueryRaw(raw, "Old").rc, ERROR_FILE_NOT_FOUND);
        const RawValue v = QueryRaw(raw, "New");
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.data, c.data);
        // RenameValue refuses a name that is taken, so "New" has to go before the next round.
        ASSERT_EQ(RegDeleteValueA(raw, "New"), ERROR_SUCCESS);
    }

    SetRaw(raw, "A", REG_SZ, QByteArray("a", 2));
    SetRaw(raw, "B", REG_SZ, QByteArray("b", 2));
    SetRaw(raw, "None", REG_NONE, Bytes({1}));
    EXPECT_FALSE(reg.RenameValue("A", "B"));                       // the new name is taken
    EXPECT_FALSE(reg.RenameValue("Missing", "C"));                 // nothing to rename
    EXPECT_FALSE(reg.RenameValue("None", "C"));                    // a kind it cannot copy
    EXPECT_FALSE(reg.RenameValue("A", QStringLiteral("\u0101")));  // a name Windows-1252 lacks
    // The refused renames above must leave both the source and the value in the way as they were.
    EXPECT_EQ(QueryRaw(raw, "A").data, QByteArray("a", 2));
    EXPECT_EQ(QueryRaw(raw, "B").data, QByteArray("b", 2));
}

TEST_F(CRegistryTest, RenameKeyMovesAWholeTree) {
    ASSERT_TRUE(reg.CreateKey(kBase + "\\A\\B\\C"));
    ASSERT_TRUE(reg.CreateKey(kBase + "\\A\\D"));
    ASSERT_TRUE(reg.CreateKey(kBase + "\\Sibling"));
    HKEY a = 0, b = 0;
    // Raw handles fill the tree because it needs types the CRegistry write calls used in these
    // tests do not produce, such as REG_MULTI_SZ and type 11.
    ASSERT_EQ(RegOpenKeyExA(raw, "A", &a), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(raw, "A\\B", &b), ERROR_SUCCESS);
    SetRaw(a, "text", REG_SZ, QByteArray("t", 2));
    SetRaw(a, "expand", REG_EXPAND_SZ, QByteArray("%HOME%\\x", 9));  // copied, never expanded
    SetRaw(a, "plain expand", REG_EXPAND_SZ, QByteArray("no refs", 8));
    SetRaw(a, "multi", REG_MULTI_SZ, QByteArray("a\0b\0\0", 5));
    SetRaw(a, "qword", 11, QByteArray(8, 'q'));
    SetRaw(a, "empty bin", REG_BINARY, {});
    SetRaw(b, "deep", REG_DWORD, Bytes({5, 0, 0, 0}));
    const QStringList tree = DumpTree(a);
    // Closed before the rename, so that no raw handle is left on keys that are about to go.
    RegCloseKey(b);
    RegCloseKey(a);
    // Six values in A, one in B and the three subkeys B, C and D make 10 lines.
    ASSERT_EQ(tree.size(), 10);

    ASSERT_TRUE(reg.OpenKey(kBase + "\\A"));
    EXPECT_FALSE(reg.RenameKey("sibling"));  // taken, in any case
    EXPECT_FALSE(reg.RenameKey("X\\Y"));     // more than one path component
    EXPECT_FALSE(reg.RenameKey(""));
    ASSERT_TRUE(reg.RenameKey("Z"));
    // The instance follows the rename and stays open on the key under its new name.
    EXPECT_EQ(reg.CurrentPath(), kBase + "\\Z");
    EXPECT_EQ(reg.CurrentKey(), "Z");
    EXPECT_FALSE(reg.KeyExists(kBase + "\\A"));

    HKEY z = 0;
    ASSERT_EQ(RegOpenKeyExA(raw, "Z", &z), ERROR_SUCCESS);
    QStringList copied = DumpTree(z);
    RegCloseKey(z);
    // Values are copied from the last to the first, so they come out in reverse order.
    QStringList expected = tree;
    // The first six lines are A's own values. B has a single value, for which reversing makes no
    // difference, so the other lines keep their places.
    std::reverse(expected.begin(), expected.begin() + 6);
    EXPECT_EQ(copied, expected);

    // The move is on disk.
    RegResetForTest();
    CRegistry fresh;
    ASSERT_TRUE(fresh.OpenKey(kBase + "\\Z\\B"));
    // A value two levels down in the reloaded tree shows that the subkeys moved along with their
    // data.
    EXPECT_EQ(fresh.ReadInteger("deep"), 5);
    EXPECT_FALSE(fresh.KeyExists(kBase + "\\A"));
}

TEST_F(CRegistryTest, EnumerationsOnEmptyAndFilledKeys) {
    QStringList names = {"keep"};
    int32_t count = 42;
    // The two calls treat an empty key differently: EnumerateValues leaves the list and the count
    // alone, while EnumerateKeys clears the list but still leaves the count. Callers should go by
    // the returned bool and not by the count.
    EXPECT_FALSE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, QStringList({"keep"}));
    EXPECT_EQ(count, 42);
    EXPECT_FALSE(reg.EnumerateKeys(names, count));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_EQ(count, 42);
    EXPECT_FALSE(reg.HasSubKeys());

    reg.WriteString("1", "First");
    reg.WriteString("2", QStringLiteral("Zw\u00f6lf"));
    reg.CreateKey("kid");
    reg.CreateKey("Adult");
    EXPECT_TRUE(reg.HasSubKeys());
    ASSERT_TRUE(reg.EnumerateValues(names, count));
    // Values come in the order they were written. Keys come sorted: "kid" was created before
    // "Adult" but is listed after it.
    EXPECT_EQ(names, QStringList({"First", QStringLiteral("Zw\u00f6lf")}));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(reg.EnumerateKeys(names, count));
    EXPECT_EQ(names, QStringList({"Adult", "kid"}));
    EXPECT_EQ(count, 2);
}

TEST(CRegistryKeys, EveryMemberIsNeutralWithoutAnOpenKey) {
    CRegistry reg;
    QStringList names = {"keep"};
    // The odd starting values show that the failing calls write nothing: with no key open even
    // EnumerateKeys leaves the list as it was, and GetValueInfo does not zero its outputs.
    int32_t count = 3, kind = 7, size = 7;
    EXPECT_FALSE(reg.EnumerateKeys(names, count));
    EXPECT_FALSE(reg.EnumerateValues(names, count));
    EXPECT_EQ(names, QStringList({"keep"}));
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(reg.GetValueInfo("x", kind, size));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(size, 7);
    EXPECT_FALSE(reg.HasSubKeys());
    EXPECT_FALSE(reg.RenameKey("x"));
    EXPECT_FALSE(reg.DeleteValue("x"));
    EXPECT_FALSE(reg.ValueExists("x"));
    EXPECT_FALSE(reg.RenameValue("x", "y"));
    EXPECT_EQ(reg.ReadString("x"), "");
    EXPECT_EQ(reg.ReadInteger("x"), 0);
    EXPECT_EQ(reg.ReadBinary("x"), std::nullopt);
    EXPECT_EQ(reg.ReadEnviromentString("x"), "");
    EXPECT_EQ(reg.ReadBigEndian("x"), 0);
    EXPECT_FALSE(reg.WriteString("v", "x"));
    EXPECT_FALSE(reg.WriteEnvironmentString("v", "x"));
    EXPECT_FALSE(reg.WriteInteger(1, "x"));
    EXPECT_FALSE(reg.WriteBigEndian(1, "x"));
    EXPECT_FALSE(reg.WriteBinary(QByteArray("b"), "x"));
}

TEST(CRegistryFile, TheHiveHoldsEachWrittenTypeInItsForm) {
    {
        CRegistry reg;
        ASSERT_TRUE(reg.CreateKey(kBase));
        ASSERT_TRUE(reg.OpenKey(kBase));
        reg.WriteString("1.1.2", "Version");
        reg.WriteString("", "LastDir");
        reg.WriteString(QStringLiteral("C:\\\"q\" \u20ac"), "Path");
        reg.WriteInteger(10, "Int");
        reg.WriteBigEndian(0x01020304, "Big");
        reg.WriteBinary(Bytes({0xde, 0xad}), "Bin");
        reg.WriteEnvironmentString("HOME", "Env");
    }  // the instance closes its key, which writes the hive
    // Each key on the way down has a section of its own, and values follow in the order they were
    // written. Plain text is quoted, with backslashes and quotes escaped. The empty text is
    // written as its two zero bytes, and the expandable one as the bytes of %HOME% with an ending
    // zero. The comparison takes in the whole file, so a key left over from elsewhere would also
    // fail it.
    const QString expected = QStringLiteral(
        "REGEDIT4\n\n"
        "[HKEY_CURRENT_USER]\n\n"
        "[HKEY_CURRENT_USER\\Software]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Tessavorn]\n\n"
        "[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n"
        "\"Version\"=\"1.1.2\"\n"
        "\"LastDir\"=hex(1):00,00\n"
        "\"Path\"=\"C:\\\\\\\"q\\\" \u20ac\"\n"
        "\"Int\"=dword:0000000a\n"
        "\"Big\"=hex(5):01,02,03,04\n"
        "\"Bin\"=hex:de,ad\n"
        "\"Env\"=hex(2):25,48,4f,4d,45,25,00\n\n");
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(HiveFilePath())), expected);

    // The second half checks the way back: after the reset the values have to be rebuilt from the
    // text compared above.
    RegResetForTest();
    CRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kBase));
    EXPECT_EQ(reg.ReadString("Version"), "1.1.2");
    EXPECT_EQ(reg.ReadString("LastDir"), kNul);
    EXPECT_EQ(reg.ReadString("Path"), QStringLiteral("C:\\\"q\" \u20ac"));
    EXPECT_EQ(reg.ReadInteger("Int"), 10);
    EXPECT_EQ(reg.ReadBigEndian("Big"), 0x01020304);
    EXPECT_EQ(reg.ReadBinary("Bin"), Bytes({0xde, 0xad}));
    EXPECT_EQ(reg.ReadEnviromentString("Env"), qEnvironmentVariable("HOME"));
}
