#include "platform/safe_write.h"
#include "platform/vb_error.h"
#include "tests/test_support.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SafeWriteTest : public ::testing::Test {
protected:
    void TearDown() override { SetWriteFaultForTest({}); }
    QString P(const QString& rel) const { return dir.path() + "/" + rel; }
    QStringList Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    static struct stat Stat(const QString& path, bool follow = true) {
        struct stat st {};
        const QByteArray p = QFile::encodeName(path);
        EXPECT_EQ(follow ? stat(p, &st) : lstat(p, &st), 0) << p.constData();
        return st;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SafeWriteTest, KeepsModeAndWritesTheNewBytes) {
    for (const mode_t mode : {0644u, 0600u, 0755u, 0444u, 02750u}) {
        const QString path = P("f.txt");
        WriteFile(path, "old content that is longer");
        ASSERT_EQ(chmod(QFile::encodeName(path), mode), 0);
        const ino_t oldInode = Stat(path).st_ino;
        RewriteFileAtomically(path, "new");
        EXPECT_EQ(ReadFileBytes(path), "new");
        EXPECT_EQ(Stat(path).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_NE(Stat(path).st_ino, oldInode);  // a new file took the name in one step
        EXPECT_EQ(Entries(), QStringList{"f.txt"});
        ASSERT_EQ(chmod(QFile::encodeName(path), 0644), 0);
        ASSERT_EQ(unlink(QFile::encodeName(path)), 0);
    }
}

TEST_F(SafeWriteTest, KeepsTheOwnerWhenAllowed) {
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    WriteFile(P("f.txt"), "old");
    ASSERT_EQ(chown(QFile::encodeName(P("f.txt")), 1234, 4321), 0);
    RewriteFileAtomically(P("f.txt"), "new");
    EXPECT_EQ(Stat(P("f.txt")).st_uid, 1234u);
    EXPECT_EQ(Stat(P("f.txt")).st_gid, 4321u);
}

TEST_F(SafeWriteTest, CreatesAMissingFile) {
    RewriteFileAtomically(P("new.txt"), "text");
    EXPECT_EQ(ReadFileBytes(P("new.txt")), "text");
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(Stat(P("new.txt")).st_mode & 0777, 0666u & ~mask);
}

TEST_F(SafeWriteTest, ALinkSurvivesAndItsTargetIsRewritten) {
    QDir().mkpath(P("real"));
    WriteFile(P("real/t.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("real/t.txt")), 0640), 0);
    ASSERT_EQ(symlink("real/t.txt", QFile::encodeName(P("link.txt"))), 0);
    RewriteFileAtomically(P("link.txt"), "new");
    EXPECT_TRUE(S_ISLNK(Stat(P("link.txt"), false).st_mode));
    EXPECT_EQ(ReadFileBytes(P("real/t.txt")), "new");
    EXPECT_EQ(Stat(P("real/t.txt")).st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(P("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

TEST_F(SafeWriteTest, EveryFailedStageLeavesTheOriginalAndNoTemporaryFile) {
    for (const WriteStage stage :
         {WriteStage::CreateTemp, WriteStage::Write, WriteStage::Permissions, WriteStage::Flush, WriteStage::Rename}) {
        WriteFile(P("f.txt"), "original");
        SetWriteFaultForTest([stage](WriteStage s) { return s == stage; });
        try {
            RewriteFileAtomically(P("f.txt"), "replacement");
            ADD_FAILURE() << "no failure at stage " << int(stage);
        } catch (const VbError& e) {
            EXPECT_TRUE(e.Description.contains(P("f.txt"))) << e.Description.toStdString();
        }
        EXPECT_EQ(ReadFileBytes(P("f.txt")), "original") << int(stage);
        EXPECT_EQ(Entries(), QStringList{"f.txt"}) << int(stage);
    }
}

TEST_F(SafeWriteTest, AFolderInThePlaceOfTheFileIsRefused) {
    QDir().mkpath(P("d.txt"));
    EXPECT_THROW(RewriteFileAtomically(P("d.txt"), "x"), VbError);
    EXPECT_EQ(Entries(), QStringList{"d.txt"});
}

TEST_F(SafeWriteTest, BackupTakesTheOldContentOnlyOnceTheNewIsOnDisk) {
    WriteFile(P("a.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("a.txt")), 0640), 0);
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(P("a.txt")), times, 0), 0);
    RewriteFileAtomically(P("a.txt"), "new", [&] {
        // The new content already lies in a temporary file beside the original.
        QStringList temps = Entries();
        temps.removeAll("a.txt");
        ASSERT_EQ(temps.size(), 1);
        EXPECT_EQ(ReadFileBytes(P(temps[0])), "new");
        EXPECT_TRUE(MakeBackup(P("a.txt"), P("a.bak")));
        EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    });
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "new");
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    const struct stat bak = Stat(P("a.bak"));
    EXPECT_EQ(bak.st_mode & 07777, 0640u);
    EXPECT_EQ(bak.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(bak.st_nlink, 1u);
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, AFailedReplaceAfterTheBackupLosesNothing) {
    WriteFile(P("a.txt"), "old");
    SetWriteFaultForTest([](WriteStage s) { return s == WriteStage::Rename; });
    EXPECT_THROW(RewriteFileAtomically(P("a.txt"), "new", [&] { MakeBackup(P("a.txt"), P("a.bak")); }), VbError);
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "old");
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, BackupNeverReplacesAnExistingFile) {
    WriteFile(P("a.txt"), "old");
    WriteFile(P("a.bak"), "earlier");
    EXPECT_FALSE(MakeBackup(P("a.txt"), P("a.bak")));
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "earlier");
    EXPECT_FALSE(MakeBackup(P("missing.txt"), P("m.bak")));
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, BackupOfALinkCopiesItsTarget) {
    WriteFile(P("t.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("t.txt")), 0600), 0);
    ASSERT_EQ(symlink("t.txt", QFile::encodeName(P("link.txt"))), 0);
    RewriteFileAtomically(P("link.txt"), "new", [&] { EXPECT_TRUE(MakeBackup(P("link.txt"), P("link.bak"))); });
    EXPECT_TRUE(S_ISLNK(Stat(P("link.txt"), false).st_mode));
    EXPECT_EQ(ReadFileBytes(P("t.txt")), "new");
    const struct stat bak = Stat(P("link.bak"), false);
    EXPECT_TRUE(S_ISREG(bak.st_mode));
    EXPECT_EQ(bak.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(P("link.bak")), "old");
}

TEST_F(SafeWriteTest, APreparedRewriteThatIsDroppedLeavesNoTrace) {
    WriteFile(P("a.txt"), "old");
    {
        AtomicRewrite rewrite(P("a.txt"));
        rewrite.Prepare("new");
        EXPECT_EQ(Entries().size(), 2);
    }
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "old");
    EXPECT_EQ(Entries(), QStringList{"a.txt"});
}
