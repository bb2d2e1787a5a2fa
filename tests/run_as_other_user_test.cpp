#include "tests/run_fixture.h"
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTreeVariable[] = "SCRIVELMOOR_OTHER_USER_TREE";

}  // namespace

// Root is never refused by permissions, so this test runs the program as another user: it starts
// this test binary again under setpriv (or runuser) as "nobody", and that copy of the test drives
// the real window over a tree of root's files in a folder that anyone may write.
TEST_F(RunTest, AsAnotherUserNoFileChangesOwnerAndUnwritableFilesStayUnwritten) {
    const QString childTree = qEnvironmentVariable(kTreeVariable);
    if (!childTree.isEmpty()) {
        // The copy running as the other user.
        App().Baks = true;
        SetInputs("cat", "dog", "*.txt", childTree);
        const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
        ASSERT_EQ(boxes.size(), 3);
        EXPECT_EQ(boxes[0].text, "Replace 4 occurences in 4 file(s) ?");
        EXPECT_EQ(boxes[1].text, "Error creating .bak file: " + childTree + "locked/link.bak");
        EXPECT_EQ(boxes[2].text,
                  "4 files processed, 4 occurences changed in 4 file(s)\r\nWarning! 1 of the above file(s) were "
                  "Read-Only and their replacements were not saved.\r\nWarning! 1 of the above file(s) were left "
                  "unchanged: the backup could not be made\r\n" +
                      childTree + "locked/link.txt");
        return;
    }

    uid_t nobodyUid;
    gid_t nobodyGid;
    if (geteuid() != 0 || !NobodyIds(nobodyUid, nobodyGid)) GTEST_SKIP() << "needs root and a user \"nobody\"";

    // Root's files in a folder that anyone may write, so renaming over them would succeed.
    ASSERT_EQ(chmod(QFile::encodeName(tmp.path()), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(root), 0777), 0);
    WriteFile(P("locked.txt"), "cat\n");  // root's, 0644: the other user may not write it
    WriteFile(P("shared.txt"), "cat\n");  // root's, 0666: writable by all, but not theirs
    WriteFile(P("mine.txt"), "cat\n");    // the other user's own
    ASSERT_EQ(chmod(QFile::encodeName(P("locked.txt")), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(P("shared.txt")), 0666), 0);
    ASSERT_EQ(chown(QFile::encodeName(P("mine.txt")), nobodyUid, nobodyGid), 0);
    // A link in a folder that refuses the other user, to a file they may rewrite: its backup,
    // which goes beside the link, cannot be made.
    WriteFile(P("data/target.dat"), "cat\n");
    ASSERT_EQ(chmod(QFile::encodeName(P("data")), 0777), 0);
    ASSERT_EQ(chown(QFile::encodeName(P("data/target.dat")), nobodyUid, nobodyGid), 0);
    ASSERT_TRUE(QDir().mkpath(P("locked")));
    ASSERT_EQ(chmod(QFile::encodeName(P("locked")), 0755), 0);
    ASSERT_EQ(symlink("../data/target.dat", QFile::encodeName(P("locked/link.txt"))), 0);
    const ino_t sharedInode = StatOf(P("shared.txt")).st_ino;

    const OtherUserRun run = RunTestAsNobody("RunTest.AsAnotherUserNoFileChangesOwnerAndUnwritableFilesStayUnwritten",
                                             {{kTreeVariable, root}});
    if (!run.skip.isEmpty()) GTEST_SKIP() << run.skip.toStdString();
    ASSERT_TRUE(run.passed) << run.output.constData();

    EXPECT_EQ(ReadFileBytes(P("locked.txt")), "cat\n");
    EXPECT_EQ(StatOf(P("locked.txt")).st_uid, 0u);
    // A file the other user may write but not own is rewritten in place: it stays root's.
    EXPECT_EQ(ReadFileBytes(P("shared.txt")), "dog\n");
    EXPECT_EQ(StatOf(P("shared.txt")).st_uid, 0u);
    EXPECT_EQ(StatOf(P("shared.txt")).st_ino, sharedInode);
    EXPECT_EQ(StatOf(P("shared.txt")).st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFileBytes(P("shared.bak")), "cat\n");
    EXPECT_EQ(ReadFileBytes(P("mine.txt")), "dog\n");
    EXPECT_EQ(StatOf(P("mine.txt")).st_uid, nobodyUid);
    EXPECT_EQ(ReadFileBytes(P("mine.bak")), "cat\n");
    EXPECT_EQ(ReadFileBytes(P("data/target.dat")), "cat\n");
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    };
    EXPECT_EQ(entries(root),
              (QStringList{"data", "locked", "locked.txt", "mine.bak", "mine.txt", "shared.bak", "shared.txt"}));
    EXPECT_EQ(entries(P("locked")), QStringList{"link.txt"});
    EXPECT_EQ(entries(P("data")), QStringList{"target.dat"});
}
