/*
 * Checks how BuildFileList turns a start folder and a filter into a FileList, and the wildcard
 * matching it rests on. Tests make real files in a temporary folder, run the build and compare the
 * parallel lists, where Names[k] lies in the folder Dirs[DirIdx[k]]. FakeSink takes the place of
 * the user interface: it records status texts, counts yields and can ask the scan to stop from
 * within one. A folder's entries come in the file system's order, so sets of files are sorted
 * before they are compared.
 */
#include "app/app_state.h"
#include "platform/path_logger.h"
#include "platform/ui_sink.h"
#include "platform/vb_error.h"
#include "tests/test_support.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include "platform/message_box.h"
#include <vector>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakeSink : public UiSink {
public:
    void SetStatusText(const QString& text) override { statuses << text; }
    // Goes on to MsgBox, so a BoxAnswerer in the test sees the box.
    MsgResult ShowMessage(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title) override {
        return MsgBox(text, icon, buttons, title);
    }
    bool StopRequested() const override { return stop; }
    bool stop = false;
    // onYield runs in the middle of a build, so a test can change stop while the scan is under
    // way.
    void Yield() override {
        ++yields;
        if (onYield) onYield();
    }
    QStringList statuses;
    int yields = 0;
    std::function<void()> onYield;
};

QStringList Sorted(QStringList l) {
    l.sort();
    return l;
}

// The listed files as paths relative to `root`.
QStringList RelativePaths(const FileList& list, const QString& root) {
    QStringList out;
    // A list without files still holds one empty name with index 0; going on would return one
    // empty path instead of none.
    if (list.Names.value(0).isEmpty()) return out;
    for (qsizetype k = 0; k < list.Names.size(); ++k)
        out << (list.Dirs.at(list.DirIdx.at(k)) + list.Names.at(k)).mid(root.size());
    return out;
}

class PathLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAppState();
        root = dir.path() + "/";
    }
    void Make(const QString& rel, const QByteArray& bytes = "x") { WriteFile(root + rel, bytes); }
    FileList Build(const QString& filter, bool recurse, QString start = {}) {
        FileList list;
        // Leaving start out means root. sink is shared, so its records add up over several builds
        // in one test.
        BuildFileList(start.isNull() ? root : start, list, recurse, filter, sink);
        return list;
    }
    QTemporaryDir dir;
    QString root;
    FakeSink sink;
};

}  // namespace

// Patterns cover the whole name: * takes zero or more characters, ? exactly one, # one digit, and
// brackets one of a set or, with !, one outside it. Inside brackets *, ? and # stand for
// themselves, as does a - at either end. "*.*" needs a real dot, so it does not match readme. One
// ? matches U+1F600 although that is two UTF-16 units. The empty pattern matches nothing, not even
// an empty name.
TEST(WildcardPattern, MatchesTheWholeNameWithoutRegardToCase) {
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool match;
    };
    const Case cases[] = {
        {u"a.txt", u"*.txt", true},
        {u"A.TXT", u"*.txt", true},
        {u"a.txt.bak", u"*.txt", false},
        {u"readme", u"*.*", false},
        {u"readme", u"*", true},
        {u"x.htm", u"*.htm*", true},
        {u"x.HTML", u"*.htm*", true},
        {u"x.htm.old", u"*.htm*", true},
        {u"x.ht", u"*.htm*", false},
        {u"mississippi", u"*sip*", true},
        {u"a", u"**a**", true},
        {u"abc", u"a?c", true},
        {u"ac", u"a?c", false},
        {u"a1.txt", u"a#.txt", true},
        {u"ab.txt", u"a#.txt", false},
        {u"a12", u"a#", false},
        {u"b", u"[a-c]", true},
        {u"B", u"[a-c]", true},
        {u"b", u"[A-C]", true},
        {u"d", u"[a-c]", false},
        {u"d", u"[!a-c]", true},
        {u"B", u"[!a-c]", false},
        {u"k", u"[a-cjk]", true},
        {u"*", u"[*]", true},
        {u"x", u"[*]", false},
        {u"?", u"[?]", true},
        {u"#", u"[#]", true},
        {u"5", u"[#]", false},
        {u"-", u"[a-]", true},
        {u"-", u"[-a]", true},
        {u"a[b", u"a[[]b", true},
        {u"]", u"]", true},
        {u"\u00c9T\u00c9.txt", u"\u00e9t\u00e9.*", true},
        {u"\u00c4b", u"[\u00e4]B", true},
        {u"\U0001F600.txt", u"?.txt", true},
        {u"a", u"", false},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name), pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(MatchesPattern(name, pattern), c.match) << name.toStdString() << " / " << pattern.toStdString();
    }
}

TEST(WildcardPattern, AnUnclosedBracketFailsNamingThePattern) {
    for (const QString& pattern : {QStringLiteral("[abc"), QStringLiteral("*.t[x"), QStringLiteral("[!")}) {
        // Building the pattern does not throw; IsValid tells, and the error comes when a name is
        // matched.
        WildcardPattern p(pattern);
        EXPECT_FALSE(p.IsValid());
        try {
            p.Matches(u"abc");
            ADD_FAILURE() << "no failure for " << pattern.toStdString();
        } catch (const VbError& e) {
            EXPECT_TRUE(e.Description.contains("\"" + pattern + "\"")) << e.Description.toStdString();
        }
    }
}

TEST(TrimAtNull, CutsAtTheFirstNul) {
    // The length 6 is given because without it fromUtf16 would stop at the first NUL itself.
    EXPECT_EQ(TrimAtNull(QString::fromUtf16(u"ab\0cd\0", 6)), "ab");
    EXPECT_EQ(TrimAtNull("abc"), "abc");
    EXPECT_EQ(TrimAtNull(QString(QChar(u'\0'))), "");
}

TEST_F(PathLoggerTest, FiltersSelectFilesOnly) {
    for (const char* f : {"a.txt",
                          "B.TXT",
                          "c.log",
                          "notes.txt.bak",
                          "README",
                          "x.htm",
                          "y.HTML",
                          "z.htm.old",
                          ".hidden.txt",
                          "ro.txt",
                          "dir.txt/inner.txt"})
        Make(f);
    ASSERT_EQ(chmod(QFile::encodeName(root + "ro.txt"), 0444), 0);
    struct Case {
        QString filter;
        QStringList expected;
    };
    // Patterns are split at semicolons and trimmed of spaces, and an empty piece adds nothing. So
    // " " lists no file, while a tab stays part of its pattern and matches no name here. dir.txt
    // fits its own filter but is a folder, and its inner.txt is not reached without recursing.
    const Case cases[] = {
        {"*.txt; *.log", {".hidden.txt", "B.TXT", "a.txt", "c.log", "ro.txt"}},
        {"*.txt;", {".hidden.txt", "B.TXT", "a.txt", "ro.txt"}},
        {"*.*", {".hidden.txt", "B.TXT", "a.txt", "c.log", "notes.txt.bak", "ro.txt", "x.htm", "y.HTML", "z.htm.old"}},
        {"*",
         {".hidden.txt",
          "B.TXT",
          "README",
          "a.txt",
          "c.log",
          "notes.txt.bak",
          "ro.txt",
          "x.htm",
          "y.HTML",
          "z.htm.old"}},
        {"*.htm*", {"x.htm", "y.HTML", "z.htm.old"}},
        {" ", {}},
        {"\t*.txt", {}},  // only spaces are trimmed
        {"dir.txt", {}},  // a folder is never listed
    };
    for (const Case& c : cases) {
        const FileList list = Build(c.filter, false);
        EXPECT_EQ(Sorted(RelativePaths(list, root)), c.expected) << c.filter.toStdString();
        EXPECT_EQ(list.Dirs, QStringList{root});
        // Holds without a match too: then both have one element while Count is 0.
        EXPECT_EQ(list.Names.size(), list.DirIdx.size());
        EXPECT_EQ(list.Count, c.expected.size());
    }
}

// c.txt is a folder whose name fits the filter: it is searched but not listed. Starting without
// the trailing slash must give the same first folder and paths.
TEST_F(PathLoggerTest, RecursesBreadthFirstWithTheStartFolderFirst) {
    for (const char* f :
         {"zz.txt", "a/mid.txt", "a/b/deep.txt", "c/other.txt", "c.txt/x.txt", "a/b/c/deeper.txt", "a/skip.log"})
        Make(f);
    for (const QString& start : {root, dir.path()}) {
        sink.statuses.clear();
        const FileList list = Build("*.TXT", true, start);
        ASSERT_EQ(list.Dirs.value(0), root);
        const QStringList paths = RelativePaths(list, root);
        EXPECT_EQ(Sorted(paths),
                  Sorted({"zz.txt", "a/mid.txt", "a/b/deep.txt", "c/other.txt", "c.txt/x.txt", "a/b/c/deeper.txt"}));
        EXPECT_EQ(paths.first(), "zz.txt");
        // Folders are queued level by level and their files follow that order.
        for (qsizetype i = 1; i < list.Dirs.size(); ++i)
            EXPECT_LE(list.Dirs[i - 1].count('/'), list.Dirs[i].count('/'));
        // Indexes that do not fall mean that a folder's files stand together, in the order of
        // Dirs.
        for (qsizetype k = 1; k < list.DirIdx.size(); ++k) EXPECT_LE(list.DirIdx[k - 1], list.DirIdx[k]);
        EXPECT_EQ(Sorted(list.Dirs),
                  Sorted({root, root + "a/", root + "c/", root + "c.txt/", root + "a/b/", root + "a/b/c/"}));
        QStringList expectedStatus;
        for (const QString& d : list.Dirs) expectedStatus << "Building File List: " + d;
        EXPECT_EQ(sink.statuses, expectedStatus);
    }
}

TEST_F(PathLoggerTest, FilesOfAFolderComeInTheFileSystemsOrder) {
    // 17 and 40 share no factor, so i * 17 % 40 gives each number from 0 to 39 once, as 0, 17, 34,
    // 11 and so on. The files are thus not made in name order.
    for (int i = 0; i < 40; ++i) Make(QString("f%1.txt").arg((i * 17) % 40));
    const FileList list = Build("*", false);
    EXPECT_EQ(list.Names, QDir(root).entryList(QDir::Files, QDir::Unsorted));
}

TEST_F(PathLoggerTest, WithoutRecurseOnlyTheStartFolderIsListed) {
    Make("top.txt");
    Make("sub/low.txt");
    const FileList list = Build("*.txt", false);
    EXPECT_EQ(RelativePaths(list, root), QStringList{"top.txt"});
    EXPECT_EQ(list.Dirs, QStringList{root});
    EXPECT_EQ(sink.statuses, QStringList{"Building File List: " + root});
}

// The lists are not empty: they hold one empty name, one index 0 and the start folder, so a caller
// has to look at Count to see that nothing was found. A start folder that does not exist gives the
// same shape.
TEST_F(PathLoggerTest, NoMatchGivesTheEmptyListShape) {
    Make("a.txt");
    for (const QString& start : {root, root + "missing/"}) {
        const FileList list = Build("*.none", true, start);
        EXPECT_EQ(list.Names, QStringList{QString()});
        EXPECT_EQ(list.DirIdx, QList<int32_t>{0});
        EXPECT_EQ(list.Dirs, QStringList{start});
        EXPECT_EQ(list.Count, 0);
    }
}

TEST_F(PathLoggerTest, EmptyFilterAsksForOneAndBuildsNothing) {
    Make("a.txt");
    FileList list;
    // Filled beforehand to show that the call leaves the list alone; Build would start with a new
    // one.
    list.Names = {"keep"};
    BoxAnswerer boxes;
    BuildFileList(root, list, true, QString(), sink);
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, "Please select a file filter.");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(list.Names, QStringList{"keep"});
    EXPECT_TRUE(sink.statuses.isEmpty());
}

// The bad pattern shows when a file is met, not before. With no file the build succeeds; with
// a.txt it throws, although *.txt comes first and already matches.
TEST_F(PathLoggerTest, AnInvalidPatternFailsAtTheFirstFileEvenAfterAMatch) {
    const FileList empty = Build("*.txt;[abc", true);  // no file met: no failure
    EXPECT_EQ(empty.Names, QStringList{QString()});
    Make("a.txt");
    EXPECT_THROW(Build("*.txt;[abc", true), VbError);
}

// The count runs on from folder to folder, so entry 100 falls inside a subfolder and causes the
// one yield. Counted per folder, 62 would not reach 100 and there would be none.
TEST_F(PathLoggerTest, YieldsOncePerHundredEntriesOverTheWholeBuild) {
    // 4 entries in the start folder (".", "..", a, b) and 62 in each subfolder: 128 in all.
    for (int i = 0; i < 60; ++i) {
        Make(QString("a/f%1.txt").arg(i));
        Make(QString("b/f%1.txt").arg(i));
    }
    const FileList list = Build("*.txt", true);
    EXPECT_EQ(list.Names.size(), 120);
    EXPECT_EQ(sink.yields, 1);
}

// The yield sets stop. What was found until then is kept, somewhat fewer than 100 files if ".",
// ".." or sub are among the entries read. sub is not searched, so root's status is the single one.
TEST_F(PathLoggerTest, StopEndsTheScanWithinAHundredEntries) {
    for (int i = 0; i < 250; ++i) Make(QString("f%1.txt").arg(i));
    Make("sub/late.txt");
    sink.onYield = [&] { sink.stop = true; };
    const FileList list = Build("*.txt", true);
    EXPECT_EQ(sink.yields, 1);
    EXPECT_EQ(sink.statuses, QStringList{"Building File List: " + root});
    EXPECT_GT(list.Count, 0);
    EXPECT_LE(list.Count, 100);
    EXPECT_EQ(list.Names.size(), list.Count);
    EXPECT_FALSE(list.Names.contains("late.txt"));
}

// A link to a file is listed like one. Links to folders are neither listed nor followed, which
// keeps the loops made here from running on; a link to nothing and a FIFO are left out as well.
TEST_F(PathLoggerTest, LinksFifosAndUndecodableNames) {
    Make("a.txt", "target");
    Make("sub/b.txt");
    const auto path = [&](const QString& rel) { return QFile::encodeName(root + rel); };
    ASSERT_EQ(symlink("a.txt", path("link.txt")), 0);
    ASSERT_EQ(symlink("nowhere.txt", path("dead.txt")), 0);
    ASSERT_EQ(symlink("..", path("sub/up.txt")), 0);  // a loop through a folder link
    ASSERT_EQ(symlink(path(""), path("self.txt")), 0);
    ASSERT_EQ(mkfifo(path("pipe.txt"), 0644), 0);
    Make(QString::fromUtf8("caf\xc3\xa9.txt"));
    // Bytes that are not UTF-8, in a file name and in a folder name (Latin-1 "caf\xe9").
    RemoveRawPaths removeRaw{{path("") + "bad\xff.txt", path("") + "caf\xe9/in.txt", path("") + "caf\xe9"}};
    {
        // Made with raw system calls, because these names hold bytes that are not UTF-8.
        ASSERT_EQ(mkdir(path("") + "caf\xe9", 0755), 0);
        for (const QByteArray& raw : {path("") + "bad\xff.txt", path("") + "caf\xe9/in.txt"}) {
            FILE* f = fopen(raw.constData(), "w");
            ASSERT_NE(f, nullptr);
            fclose(f);
        }
    }
    const FileList list = Build("*.txt", true);
    // A byte that is not UTF-8 becomes the lone surrogate U+DC00 plus the byte: 0xE9 gives U+DCE9
    // and 0xFF gives U+DCFF.
    const QString latin1Folder = QStringLiteral("caf") + QChar(0xDCE9) + u'/';
    EXPECT_EQ(Sorted(RelativePaths(list, root)),
              Sorted({"a.txt",
                      "link.txt",
                      "sub/b.txt",
                      QString::fromUtf8("caf\xc3\xa9.txt"),
                      QStringLiteral("bad") + QChar(0xDCFF) + ".txt",
                      latin1Folder + "in.txt"}));
    EXPECT_EQ(Sorted(list.Dirs), Sorted({root, root + "sub/", root + latin1Folder}));
    EXPECT_TRUE(list.Unsearched.isEmpty());
}

namespace {

// Removes a folder tree by descriptors, so paths beyond the system's limit go too.
void RemoveTreeAt(int parent, const char* name) {
    // O_DIRECTORY makes this fail for files and O_NOFOLLOW for links, so both are unlinked below
    // and a link's target is left alone.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    // The stream now owns fd: closedir closes it, so it must come after the recursion that uses
    // fd.
    DIR* dir = fdopendir(fd);
    // Names are collected before the removing starts, since deleting during readdir can upset the
    // listing.
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    for (const std::string& n : names) RemoveTreeAt(fd, n.c_str());
    closedir(dir);
    unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

TEST_F(PathLoggerTest, WhatCannotBeSearchedIsNamedInTheOrderMet) {
    Make("a.txt");
    Make("locked/x.txt");
    Make("open/y.txt");
    // A chain of folders whose deepest one has a path of PATH_MAX - 100 bytes: a file name of 100
    // bytes or a child folder makes a path the system refuses, a name of 99 bytes still fits.
    const QByteArray rootBytes = QFile::encodeName(root);
    // PATH_MAX counts the final NUL. With 4096, as on Linux, target is 3996: 99 more bytes make
    // 4095 and fit, 100 make 4096 and do not.
    const qsizetype target = PATH_MAX - 100;
    // Each link adds 200 letters and a slash, and the first folder takes up what is left. For a
    // root of 20 bytes: 3974 / 201 = 19 links and first = 3996 - 20 - 1 - 3819 = 156. first is at
    // most 201, within the usual 255-byte limit for a name.
    const qsizetype links = (target - rootBytes.size() - 2) / 201;
    const qsizetype first = target - rootBytes.size() - 1 - links * 201;
    ASSERT_GE(first, 1);
    int fd = open(rootBytes.constData(), O_RDONLY | O_DIRECTORY);
    QByteArray deep = rootBytes;
    // Working from the parent's descriptor hands the system one short name at a time, so the
    // length of the full path does not matter here.
    for (qsizetype k = 0; k <= links; ++k) {
        const QByteArray part(k == 0 ? first : 200, 'd');
        ASSERT_EQ(mkdirat(fd, part.constData(), 0755), 0);
        const int next = openat(fd, part.constData(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        deep += part + '/';
    }
    ASSERT_EQ(deep.size(), target);
    const QByteArray fits = QByteArray(95, 'f') + ".txt", refused = QByteArray(96, 'f') + ".txt";
    for (const QByteArray& name : {fits, refused}) close(openat(fd, name.constData(), O_CREAT | O_WRONLY, 0644));
    ASSERT_EQ(mkdirat(fd, QByteArray(200, 'e').constData(), 0755), 0);
    close(fd);

    // Returns an errno for the one folder and 0, no fault, for others. Unlike file modes, this
    // works for root too.
    SetFolderOpenFaultForTest([&](const QString& folder) { return folder == root + "locked/" ? EACCES : 0; });
    const FileList list = Build("*.txt", true);
    // The function refers to this fixture's root, so it must be gone before the test ends.
    SetFolderOpenFaultForTest({});
    const QString deepPath = QFile::decodeName(deep);
    // The locked folder is met first (one level down); the deepest folder's two entries come in
    // the file system's order.
    ASSERT_EQ(list.Unsearched.size(), 3);
    EXPECT_EQ(list.Unsearched[0], root + "locked/");
    EXPECT_EQ(Sorted(list.Unsearched.mid(1)),
              Sorted({deepPath + QString(200, 'e') + '/', deepPath + QString(refused)}));
    const QStringList listed = RelativePaths(list, root);
    EXPECT_TRUE(listed.contains("a.txt"));
    EXPECT_TRUE(listed.contains("open/y.txt"));
    EXPECT_TRUE(listed.contains((deepPath + QString(fits)).mid(root.size())));
    EXPECT_EQ(listed.size(), 3);
    // Done by descriptors because the deepest paths are too long to remove by name, and before dir
    // clears up the rest.
    RemoveTreeAt(AT_FDCWD, rootBytes + QByteArray(first, 'd'));
}

// The hidden names are a dot, the file's name, .scrivelmoor-new- or .scrivelmoor-old- and six
// characters; even "*" leaves them out, in subfolders too. A name with another ending is listed.
TEST_F(PathLoggerTest, TheProgramsOwnTemporaryFilesAreNeverListed) {
    Make("a.txt");
    Make(".a.txt.scrivelmoor-new-Ab12Cd");  // a new content a killed run left behind
    Make(".a.txt.scrivelmoor-old-Zz09zz");  // an old content kept while a file was rewritten
    Make("sub/.b.txt.scrivelmoor-new-000000");
    Make(".a.txt.scrivelmoor-note");  // named like one, but not one of them
    EXPECT_EQ(Sorted(RelativePaths(Build("*", true), root)), (QStringList{".a.txt.scrivelmoor-note", "a.txt"}));
}

// A temporary file an interrupted rewrite left is named with the listed file it belongs to, also
// for a name shortened to fit; one beside a file that is not listed, or beside none, is not.
TEST_F(PathLoggerTest, LeftoversBesideListedFilesAreNamedWithTheirFile) {
    // 244 characters. A full temporary name would need 1 + 244 + 23 = 268, above the usual limit
    // of 255, so the name inside it is cut to 255 - 1 - 23 = 231, as in the leftover made below.
    const QString longName = QString(240, 'n') + ".txt";
    Make("a.txt");
    Make(".a.txt.scrivelmoor-old-Ab12Cd");
    Make("sub/b.txt");
    Make("sub/.b.txt.scrivelmoor-new-000000");
    Make(longName);
    Make("." + QString(231, 'n') + ".scrivelmoor-old-Zz09zz");
    Make("c.dat");
    Make(".c.dat.scrivelmoor-old-111111");        // beside a file the filter leaves out
    Make(".gone.txt.scrivelmoor-new-222222");     // beside no file
    Make(".a.txt.scrivelmoor-other-Ab12Cd");      // not one of the program's names
    const FileList list = Build("*.txt", true);
    QStringList got;
    for (const FileList::Leftover& l : list.Leftovers)
        got << QString("%1 %2 %3").arg(l.oldContent ? "old" : "new", l.file.mid(root.size()), l.copy.mid(root.size()));
    got.sort();
    EXPECT_EQ(got, (QStringList{"new sub/b.txt sub/.b.txt.scrivelmoor-new-000000",
                                "old a.txt .a.txt.scrivelmoor-old-Ab12Cd",
                                "old " + longName + " ." + QString(231, 'n') + ".scrivelmoor-old-Zz09zz"}));
    // Leftovers are reported beside the list and do not join it.
    EXPECT_EQ(Sorted(RelativePaths(list, root)), (QStringList{"a.txt", longName, "sub/b.txt"}));
}
