/*
 * Checks the file helpers against real files in a temporary folder, where P() gives the path for a
 * name. The tests cover splitting paths, asking what a path is, deleting, moving, handing files to
 * the shell and reading with a size limit. Nothing is launched, because a ShellRecorder takes each
 * shell call and answers with a fixed result. Failures that would open a message box are collected
 * by a BoxAnswerer, which lets a test count them.
 */
#include "platform/file_functions.h"
#include "platform/file_name.h"
#include "platform/shell.h"
#include "tests/test_support.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileFunctionsTest = TempFolderTest;

// One call as the hook received it. An empty program stands for opening the argument without
// naming a program, as ShellOpen does.
struct ShellCall {
    QString program;
    QStringList args;
};

// Records every shell call instead of launching anything.
class ShellRecorder {
public:
    // The hook keeps a pointer to this object, so a recorder must not be copied or moved while it
    // is installed.
    explicit ShellRecorder(bool result) {
        SetShellHookForTest([this, result](const QString& program, const QStringList& args) {
            calls.append({program, args});
            return result;
        });
    }
    // Removes the hook before calls is destroyed, also when an ASSERT ends the test early.
    ~ShellRecorder() { SetShellHookForTest({}); }
    QList<ShellCall> calls;
};

}  // namespace

// The path is cut after its last slash and the folder keeps that slash, so folder + name always
// gives back the path in these cases.
TEST(FileFunctions, PathParts) {
    struct Case {
        QString path, name, folder;
    };
    const Case cases[] = {
        {"/home/u/a.txt", "a.txt", "/home/u/"},
        {"a.txt", "a.txt", ""},
        {"/home/u/", "", "/home/u/"},
        {"", "", ""},
        {"/a.txt", "a.txt", "/"},
        {"C:\\d\\a.txt", "C:\\d\\a.txt", ""},  // a backslash is an ordinary character here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(GetFolderPart(c.path), c.folder) << c.path.toStdString();
    }
}

TEST_F(FileFunctionsTest, AttributeTests) {
    WriteFile(P("file.txt"), "x");
    WriteFile(P("ro.txt"), "x");
    QDir().mkpath(P("folder"));
    ASSERT_EQ(chmod(QFile::encodeName(P("ro.txt")), 0444), 0);
    // The target is relative, so it is resolved from the link's own folder. The tests below follow
    // the link and see an ordinary file.
    ASSERT_EQ(symlink("file.txt", QFile::encodeName(P("link.txt"))), 0);
    struct Case {
        QString path;
        bool file, folder, readOnly;
    };
    const Case cases[] = {
        {P("file.txt"), true, false, false},
        {P("ro.txt"), true, false, true},
        {P("folder"), false, true, false},
        {P("folder/"), false, true, false},
        {P("missing"), false, false, false},
        {P("link.txt"), true, false, false},
        {QString(), false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.path), c.file) << c.path.toStdString();
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(IsReadOnly(c.path), c.readOnly) << c.path.toStdString();
    }
}

TEST_F(FileFunctionsTest, RemoveFileReportsEachFailureOnce) {
    WriteFile(P("gone.txt"), "x");
    WriteFile(P("ro.txt"), "x");
    // Unlinking needs write permission on the folder, not on the file, so the system alone would
    // let ro.txt go. The refusal expected below has to come from RemoveFile.
    ASSERT_EQ(chmod(QFile::encodeName(P("ro.txt")), 0444), 0);
    QDir().mkpath(P("folder"));
    struct Case {
        QString path;
        bool removed;
    };
    const Case cases[] = {{P("gone.txt"), true}, {P("ro.txt"), false}, {P("missing.txt"), false}, {P("folder"), false}};
    for (const Case& c : cases) {
        // Created anew for each case, so the count of boxes starts from zero.
        BoxAnswerer boxes;
        MessageBoxSink sink;
        EXPECT_EQ(RemoveFile(c.path, sink), c.removed) << c.path.toStdString();
        // Fails only when a file reported as removed is still there.
        EXPECT_FALSE(FileExists(c.path) && c.removed);
        if (c.removed) {
            EXPECT_TRUE(boxes.seen.isEmpty());
        } else {
            ASSERT_EQ(boxes.seen.size(), 1);
            EXPECT_EQ(boxes.seen[0].text, "Error deleting file " + c.path);
            EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        }
    }
    EXPECT_EQ(ReadFileBytes(P("ro.txt")), "x");
}

// A plain rename() would silently replace the target. The refused moves come first, because the
// last one needs from.txt still in place.
TEST_F(FileFunctionsTest, ShellMoveFileNeverReplaces) {
    WriteFile(P("from.txt"), "old");
    WriteFile(P("taken.txt"), "other");
    EXPECT_FALSE(ShellMoveFile(P("from.txt"), P("taken.txt")));
    EXPECT_EQ(ReadFileBytes(P("from.txt")), "old");
    EXPECT_EQ(ReadFileBytes(P("taken.txt")), "other");
    EXPECT_FALSE(ShellMoveFile(P("missing.txt"), P("new.txt")));
    EXPECT_TRUE(ShellMoveFile(P("from.txt"), P("new.txt")));
    EXPECT_FALSE(FileExists(P("from.txt")));
    EXPECT_EQ(ReadFileBytes(P("new.txt")), "old");
}

TEST_F(FileFunctionsTest, ShellMoveFileAcrossFileSystemsKeepsModeAndTime) {
    // /dev/shm is normally a file system in memory, apart from the one that holds the temporary
    // folder. Where the device numbers are equal the test is skipped, as the move would then be a
    // simple rename.
    QTemporaryDir other(QStringLiteral("/dev/shm/move-test-XXXXXX"));
    struct stat a, b;
    if (!other.isValid() || stat(QFile::encodeName(dir.path()), &a) != 0 ||
        stat(QFile::encodeName(other.path()), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    WriteFile(P("from.txt"), "content");
    ASSERT_EQ(chmod(QFile::encodeName(P("from.txt")), 0640), 0);
    struct stat before;
    // Between file systems a move has to copy and delete, so mode and time must be carried over on
    // purpose. They are read after the chmod and before the move.
    ASSERT_EQ(stat(QFile::encodeName(P("from.txt")), &before), 0);
    const QString to = other.path() + "/to.txt";
    EXPECT_TRUE(ShellMoveFile(P("from.txt"), to));
    EXPECT_FALSE(FileExists(P("from.txt")));
    EXPECT_EQ(ReadFileBytes(to), "content");
    struct stat after;
    ASSERT_EQ(stat(QFile::encodeName(to), &after), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Comparing nanoseconds catches a copy that keeps only whole seconds.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(FileFunctionsTest, ShellOpenHandsOverPathsAndAddresses) {
    WriteFile(P("readme.html"), "<p>");
    ShellRecorder shell(true);
    EXPECT_TRUE(ShellOpen(P("readme.html")));
    EXPECT_TRUE(ShellOpen("https://example.com/a?b=c"));
    EXPECT_FALSE(ShellOpen(P("missing.html")));  // a missing file is refused before the shell
    EXPECT_FALSE(ShellOpen(QString()));
    // Of the four calls two were refused, and those must not reach the shell.
    ASSERT_EQ(shell.calls.size(), 2);
    EXPECT_TRUE(shell.calls[0].program.isEmpty());
    EXPECT_EQ(shell.calls[0].args, QStringList{P("readme.html")});
    EXPECT_EQ(shell.calls[1].args, QStringList{"https://example.com/a?b=c"});
}

TEST_F(FileFunctionsTest, ShellOpenWithPassesThePathAsOneArgument) {
    ShellRecorder shell(true);
    // Spaces, the semicolon and $(y) would be interpreted in a command line; as one list element
    // the name arrives whole. The file is never created, so ShellOpenWith does not require it to
    // exist.
    const QString file = P("a b; rm -rf x $(y).txt");
    EXPECT_TRUE(ShellOpenWith("/usr/bin/editor", file));
    // An empty program is refused and leaves no call behind.
    EXPECT_FALSE(ShellOpenWith(QString(), file));
    ASSERT_EQ(shell.calls.size(), 1);
    EXPECT_EQ(shell.calls[0].program, "/usr/bin/editor");
    EXPECT_EQ(shell.calls[0].args, QStringList{file});
}

TEST_F(FileFunctionsTest, ANameThatIsNotUtf8ReachesTheShellAsItsOwnFile) {
    // The byte E9 followed by a space is not valid UTF-8, and # would begin a fragment if the path
    // were put into a URL unescaped.
    const QByteArray raw = QFile::encodeName(P("")) + "caf\xe9 #1.html";
    RemoveRawPaths removeRaw{{raw}};
    // Opened with the raw bytes, so no Qt name conversion can alter the name.
    FILE* f = fopen(raw.constData(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    const QString name = DecodeFileName(raw);
    ShellRecorder shell(true);
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(ShellOpen(name));
    // Arguments reach a program as UTF-8, which would name another file.
    EXPECT_FALSE(ShellOpenWith("/usr/bin/editor", name));
    ASSERT_EQ(shell.calls.size(), 1);
    // Encoding the recorded argument must give back the very bytes of the file's name.
    EXPECT_EQ(EncodeFileName(shell.calls[0].args.value(0)), raw);
}

TEST_F(FileFunctionsTest, ReadRegularFileReadsOnlyRegularFilesWithinTheLimit) {
    const QByteArray big(200000, 'x');  // more than one read's worth
    WriteFile(P("big.txt"), big);
    WriteFile(P("empty.txt"), "");
    // A plain open of a FIFO for reading blocks until a writer comes, so a reader that did not
    // avoid this would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(P("fifo")).constData(), 0600), 0);
    QDir().mkpath(P("folder"));
    using Fault = FileBytes::Fault;
    struct Case {
        const char* name;
        QString path;
        qsizetype limit;
        Fault fault;
        // Holds an errno value only when the fault is System, and 0 otherwise.
        int error;
        QByteArray bytes;
    };
    const qsizetype any = std::numeric_limits<qsizetype>::max();
    // The limit is inclusive: 200000 bytes pass with a limit of 200000, but with 199999 the result
    // is TooLarge and no bytes at all, not a shortened text. An empty file passes even with a
    // limit of 0.
    const Case cases[] = {
        {"whole file", P("big.txt"), any, Fault::None, 0, big},
        {"file of the limit's size", P("big.txt"), big.size(), Fault::None, 0, big},
        {"file one byte past the limit", P("big.txt"), big.size() - 1, Fault::TooLarge, 0, {}},
        {"empty file", P("empty.txt"), 0, Fault::None, 0, {}},
        {"missing file", P("none.txt"), any, Fault::System, ENOENT, {}},
        {"FIFO, with no writer", P("fifo"), any, Fault::NotRegular, 0, {}},
        {"folder", P("folder"), any, Fault::NotRegular, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileBytes read = ReadRegularFile(c.path, c.limit);
        EXPECT_EQ(read.fault, c.fault);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.bytes, c.bytes);
    }
}
