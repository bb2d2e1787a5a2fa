#include "tests/run_fixture.h"
#include <QProcess>
#include <QStandardPaths>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTreeVariable[] = "SCRIVELMOOR_OTHER_USER_TREE";

// The command that runs `program` with `args` as the user `pw`, or an empty list when this
// system has no way to do so.
QStringList AsUser(const passwd& pw, const QString& program, const QStringList& args) {
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (!setpriv.isEmpty())
        return QStringList{setpriv,
                           QString("--reuid=%1").arg(pw.pw_uid),
                           QString("--regid=%1").arg(pw.pw_gid),
                           "--clear-groups",
                           program} +
               args;
    const QString runuser = QStandardPaths::findExecutable("runuser");
    if (!runuser.isEmpty()) return QStringList{runuser, "-u", QString::fromLocal8Bit(pw.pw_name), "--", program} + args;
    return {};
}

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

    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user \"nobody\" on this system";
    const QString program = QCoreApplication::applicationFilePath();
    const QString filter = "--gtest_filter=RunTest.AsAnotherUserNoFileChangesOwnerAndUnwritableFilesStayUnwritten";
    const QStringList command = AsUser(*nobody, program, {filter});
    if (command.isEmpty()) GTEST_SKIP() << "neither setpriv nor runuser is installed";

    // Root's files in a folder that anyone may write, so renaming over them would succeed.
    ASSERT_EQ(chmod(QFile::encodeName(tmp.path()), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(root), 0777), 0);
    WriteFile(P("locked.txt"), "cat\n");  // root's, 0644: the other user may not write it
    WriteFile(P("shared.txt"), "cat\n");  // root's, 0666: writable by all, but not theirs
    WriteFile(P("mine.txt"), "cat\n");    // the other user's own
    ASSERT_EQ(chmod(QFile::encodeName(P("locked.txt")), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(P("shared.txt")), 0666), 0);
    ASSERT_EQ(chown(QFile::encodeName(P("mine.txt")), nobody->pw_uid, nobody->pw_gid), 0);
    // A link in a folder that refuses the other user, to a file they may rewrite: its backup,
    // which goes beside the link, cannot be made.
    WriteFile(P("data/target.dat"), "cat\n");
    ASSERT_EQ(chmod(QFile::encodeName(P("data")), 0777), 0);
    ASSERT_EQ(chown(QFile::encodeName(P("data/target.dat")), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_TRUE(QDir().mkpath(P("locked")));
    ASSERT_EQ(chmod(QFile::encodeName(P("locked")), 0755), 0);
    ASSERT_EQ(symlink("../data/target.dat", QFile::encodeName(P("locked/link.txt"))), 0);
    const ino_t sharedInode = StatOf(P("shared.txt")).st_ino;

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kTreeVariable, root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(command.first(), command.mid(1));
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    ASSERT_EQ(child.exitCode(), 0) << output.constData();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();

    EXPECT_EQ(ReadFileBytes(P("locked.txt")), "cat\n");
    EXPECT_EQ(StatOf(P("locked.txt")).st_uid, 0u);
    // A file the other user may write but not own is rewritten in place: it stays root's.
    EXPECT_EQ(ReadFileBytes(P("shared.txt")), "dog\n");
    EXPECT_EQ(StatOf(P("shared.txt")).st_uid, 0u);
    EXPECT_EQ(StatOf(P("shared.txt")).st_ino, sharedInode);
    EXPECT_EQ(StatOf(P("shared.txt")).st_mode & 07777, 0666u);
    EXPECT_EQ(ReadFileBytes(P("shared.bak")), "cat\n");
    EXPECT_EQ(ReadFileBytes(P("mine.txt")), "dog\n");
    EXPECT_EQ(StatOf(P("mine.txt")).st_uid, nobody->pw_uid);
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
