/*
 * Checks on real files in a temporary folder that replacing a file's content either succeeds whole
 * or leaves the old content recoverable. RewriteFileAtomically is tested through the files it
 * leaves and the VbError it throws, while SaveOverFile and SaveProgramFile report through a
 * SaveResult. Most tests write a file, give it a mode, link or attribute, save over it, and then
 * compare content, inode, metadata and the folder listing. Faults and the before-replace hook are
 * set through free functions, so they stay in force across calls until cleared. Tests that need
 * root, extended attributes or ACLs skip themselves where these cannot be had.
 */
#include "platform/safe_write.h"
#include "platform/vb_error.h"
#include "tests/test_support.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

class SafeWriteTest : public TempFolderTest {
protected:
    // The fault is not held by the test object, so a test that ends early on a failed ASSERT would
    // otherwise hand its fault to the next test.
    void TearDown() override { SetWriteFaultForTest({}); }
    // Hidden entries are listed because temporary files start with a dot; without them a leftover
    // would go unseen. Sorting by name lets tests compare with a fixed list such as a.bak, a.txt.
    QStringList Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

}  // namespace

TEST_F(SafeWriteTest, KeepsModeAndWritesTheNewBytes) {
    // 0444 has no write bit, yet the rewrite must succeed: a rename needs write permission on the
    // folder, not on the file it replaces. 02750 adds the set-group-ID bit, which is easily lost
    // when a mode is copied.
    for (const mode_t mode : {0644u, 0600u, 0755u, 0444u, 02750u}) {
        const QString path = P("f.txt");
        WriteFile(path, "old content that is longer");
        ASSERT_EQ(chmod(QFile::encodeName(path), mode), 0);
        const ino_t oldInode = StatOf(path).st_ino;
        RewriteFileAtomically(path, "new");
        EXPECT_EQ(ReadFileBytes(path), "new");
        // The mask 07777 takes in the set-ID and sticky bits; with 0777 the 02000 of mode 02750
        // would be cut off before the comparison.
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_NE(StatOf(path).st_ino, oldInode);  // a new file took the name in one step
        EXPECT_EQ(Entries(), QStringList{"f.txt"});
        ASSERT_EQ(chmod(QFile::encodeName(path), 0644), 0);
        // The name is freed so that each round starts from a newly made file instead of the one
        // the previous round put there.
        ASSERT_EQ(unlink(QFile::encodeName(path)), 0);
    }
}

TEST_F(SafeWriteTest, KeepsTheOwnerWhenAllowed) {
    if (geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
    WriteFile(P("f.txt"), "old");
    ASSERT_EQ(chown(QFile::encodeName(P("f.txt")), 1234, 4321), 0);
    RewriteFileAtomically(P("f.txt"), "new");
    EXPECT_EQ(StatOf(P("f.txt")).st_uid, 1234u);
    EXPECT_EQ(StatOf(P("f.txt")).st_gid, 4321u);
}

TEST_F(SafeWriteTest, CreatesAMissingFile) {
    RewriteFileAtomically(P("new.txt"), "text");
    EXPECT_EQ(ReadFileBytes(P("new.txt")), "text");
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 a new file is expected to have 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(StatOf(P("new.txt")).st_mode & 0777, 0666u & ~mask);
}

TEST_F(SafeWriteTest, ALinkSurvivesAndItsTargetIsRewritten) {
    QDir().mkpath(P("real"));
    WriteFile(P("real/t.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("real/t.txt")), 0640), 0);
    // The link text is relative and is resolved from the link's own folder, so the file to rewrite
    // lies in real, not beside the link.
    ASSERT_EQ(symlink("real/t.txt", QFile::encodeName(P("link.txt"))), 0);
    RewriteFileAtomically(P("link.txt"), "new");
    // Passing false looks at the link itself rather than at what it points to. A rename onto the
    // link's name would have turned it into a regular file.
    EXPECT_TRUE(S_ISLNK(StatOf(P("link.txt"), false).st_mode));
    EXPECT_EQ(ReadFileBytes(P("real/t.txt")), "new");
    EXPECT_EQ(StatOf(P("real/t.txt")).st_mode & 07777, 0640u);
    // The listing includes hidden files, so a temporary file left beside the target would show
    // here.
    EXPECT_EQ(QDir(P("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
}

TEST_F(SafeWriteTest, EveryFailedStageLeavesTheOriginalAndNoTemporaryFile) {
    for (const WriteStage stage :
         {WriteStage::CreateTemp, WriteStage::Write, WriteStage::Permissions, WriteStage::Flush, WriteStage::Rename}) {
        WriteFile(P("f.txt"), "original");
        // The fault fires at exactly one stage per round, so the earlier stages really run and
        // leave something behind to be cleaned up.
        SetWriteFaultForTest([stage](WriteStage s) { return s == stage; });
        try {
            RewriteFileAtomically(P("f.txt"), "replacement");
            // Reached only when nothing was thrown. ADD_FAILURE records the failure and lets the
            // loop go on to the remaining stages.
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
    // An existing folder must not be taken for a missing file to create; the listing afterwards
    // shows that the refusal left no temporary file either.
    EXPECT_THROW(RewriteFileAtomically(P("d.txt"), "x"), VbError);
    EXPECT_EQ(Entries(), QStringList{"d.txt"});
}

TEST_F(SafeWriteTest, BackupTakesTheOldContentOnlyOnceTheNewIsOnDisk) {
    WriteFile(P("a.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("a.txt")), 0640), 0);
    // Access and modification time are moved to a fixed past second, so that the backup's time
    // check below can tell a kept time from that of a freshly written file.
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(P("a.txt")), times, 0), 0);
    // The callback runs between writing the temporary file and the replacement, which is the
    // moment a backup can still read the old content under the original name.
    RewriteFileAtomically(P("a.txt"), "new", [&] {
        // The new content already lies in a temporary file beside the original.
        QStringList temps = Entries();
        temps.removeAll("a.txt");
        // An ASSERT inside the lambda returns from the lambda only; the rewrite and the checks
        // after it still run.
        ASSERT_EQ(temps.size(), 1);
        EXPECT_EQ(ReadFileBytes(P(temps[0])), "new");
        EXPECT_TRUE(MakeBackup(P("a.txt"), P("a.bak")));
        EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    });
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "new");
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    const struct stat bak = StatOf(P("a.bak"));
    EXPECT_EQ(bak.st_mode & 07777, 0640u);
    EXPECT_EQ(bak.st_mtim.tv_sec, 1000000000);
    // A link count of 1 shows that the backup shares its inode with no other name, so a later
    // write to another file cannot change it.
    EXPECT_EQ(bak.st_nlink, 1u);
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, AFailedReplaceAfterTheBackupLosesNothing) {
    WriteFile(P("a.txt"), "old");
    // The rename stage comes after the callback, so the backup already exists when the failure
    // strikes. Both names must then hold the old content.
    SetWriteFaultForTest([](WriteStage s) { return s == WriteStage::Rename; });
    EXPECT_THROW(RewriteFileAtomically(P("a.txt"), "new", [&] { MakeBackup(P("a.txt"), P("a.bak")); }), VbError);
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "old");
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "old");
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, BackupNeverReplacesAnExistingFile) {
    WriteFile(P("a.txt"), "old");
    WriteFile(P("a.bak"), "earlier");
    // An occupied backup name gives false and leaves the earlier backup as it was; the caller has
    // to remove it first if it wants a new one.
    EXPECT_FALSE(MakeBackup(P("a.txt"), P("a.bak")));
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "earlier");
    // A missing source also gives false, and the listing below shows that no empty m.bak is
    // created for it.
    EXPECT_FALSE(MakeBackup(P("missing.txt"), P("m.bak")));
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, BackupOfALinkCopiesItsTarget) {
    WriteFile(P("t.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("t.txt")), 0600), 0);
    ASSERT_EQ(symlink("t.txt", QFile::encodeName(P("link.txt"))), 0);
    RewriteFileAtomically(P("link.txt"), "new", [&] { EXPECT_TRUE(MakeBackup(P("link.txt"), P("link.bak"))); });
    EXPECT_TRUE(S_ISLNK(StatOf(P("link.txt"), false).st_mode));
    EXPECT_EQ(ReadFileBytes(P("t.txt")), "new");
    // Looked at without following links: the backup has to be a regular file with the target's
    // mode and bytes. A copied link would lead to t.txt, which by now holds the new text.
    const struct stat bak = StatOf(P("link.bak"), false);
    EXPECT_TRUE(S_ISREG(bak.st_mode));
    EXPECT_EQ(bak.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(P("link.bak")), "old");
}

TEST_F(SafeWriteTest, APreparedRewriteThatIsDroppedLeavesNoTrace) {
    WriteFile(P("a.txt"), "old");
    {
        // The inner block ends the object's life after Prepare but before any replacement, so its
        // destructor has to remove the temporary file. The two entries counted inside are the
        // original and that file.
        AtomicRewrite rewrite(P("a.txt"));
        rewrite.Prepare("new");
        EXPECT_EQ(Entries().size(), 2);
    }
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "old");
    EXPECT_EQ(Entries(), QStringList{"a.txt"});
}

namespace {

// Sets an extended attribute (user.note unless named); false where the file system or the
// process's privileges allow none.
bool SetUserAttribute(const QString& path, const QByteArray& value, const char* name = "user.note") {
    // Flags of 0 create the attribute or replace an existing one.
    return setxattr(QFile::encodeName(path), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Gives an empty array when the attribute is missing, cannot be read or is longer than the buffer.
// An empty value looks the same, so the tests store non-empty values.
QByteArray UserAttribute(const QString& path, const char* name = "user.note") {
    char buf[256];
    const ssize_t n = getxattr(QFile::encodeName(path), name, buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, n);
}

// Follows links, so the identity is that of the target. EXPECT is used because ASSERT needs a
// function that returns void; if stat fails, the identity is built from the zeroed struct.
FileIdentity IdentityOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(stat(QFile::encodeName(path), &st), 0);
    return FileIdentity::Of(st);
}

// A POSIX access ACL in the kernel's xattr form: the owner, one named user, the group, the mask
// and others.
QByteArray AclWithNamedUser(uint32_t uid) {
    // The result is a 4-byte version followed by five 8-byte entries, 44 bytes in all. The entries
    // stand in ascending tag order, as the kernel requires, and ~0u marks an entry that names no
    // particular user or group. Permission 6 is read and write, 4 is read only.
    QByteArray acl;
    auto put16 = [&](uint16_t v) { acl.append(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
    put32(2);  // version
    const struct {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {{0x01, 6, ~0u}, {0x02, 4, uid}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}};
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.perm);
        put32(e.id);
    }
    return acl;
}

}  // namespace

TEST_F(SafeWriteTest, RewriteKeepsUserAttributesAndTheAcl) {
    WriteFile(P("f.txt"), "old");
    if (!SetUserAttribute(P("f.txt"), "kept")) GTEST_SKIP() << "no user attributes on this file system";
    const QByteArray acl = AclWithNamedUser(4242);
    // ACLs may be unsupported even where user attributes work, so the outcome is remembered and
    // only the ACL check is left out.
    const bool hasAcl =
        setxattr(QFile::encodeName(P("f.txt")), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) == 0;
    const ino_t before = StatOf(P("f.txt")).st_ino;
    RewriteFileAtomically(P("f.txt"), "new");
    // A changed inode proves that a new file took the name, so the attributes checked next were
    // carried over and did not merely stay in place.
    EXPECT_NE(StatOf(P("f.txt")).st_ino, before);
    EXPECT_EQ(ReadFileBytes(P("f.txt")), "new");
    EXPECT_EQ(UserAttribute(P("f.txt")), "kept");
    if (hasAcl) {
        char buf[256];
        const ssize_t n = getxattr(QFile::encodeName(P("f.txt")), "system.posix_acl_access", buf, sizeof buf);
        // A failed read returns -1. Raising it to 0 makes an empty array that fails the
        // comparison, where a negative length would make QByteArray search the buffer for a
        // terminator.
        EXPECT_EQ(QByteArray(buf, int(std::max<ssize_t>(n, 0))), acl);
    }
}

// Attributes of the privileged namespaces are kept too where the process may set them (as root),
// by the rename and by the in-place rewrite of a hard-linked file alike.
TEST_F(SafeWriteTest, RewriteKeepsTrustedAndSecurityAttributes) {
    const char* const names[] = {"trusted.note", "security.note"};
    // Counts the combinations in which the attribute could be set. The test is skipped only if
    // none of the four could, so a process allowed just one namespace still checks that one.
    int tried = 0;
    for (const char* name : names) {
        for (const bool hardLinked : {false, true}) {
            SCOPED_TRACE(std::string(name) + (hardLinked ? " in place" : " renamed"));
            // Both names are removed first: link() fails when "other" already exists, and a
            // leftover second name would turn the renamed case into an in-place one.
            QFile::remove(P("f.txt"));
            QFile::remove(P("other"));
            WriteFile(P("f.txt"), "old");
            if (!SetUserAttribute(P("f.txt"), name, name)) continue;
            ++tried;
            if (hardLinked) {
                ASSERT_EQ(link(QFile::encodeName(P("f.txt")), QFile::encodeName(P("other"))), 0);
            }
            // The null QString asks for no backup.
            const SaveResult r = SaveOverFile(P("f.txt"), "new", IdentityOf(P("f.txt")), QString());
            EXPECT_EQ(r.outcome, SaveResult::Outcome::Saved);
            EXPECT_EQ(ReadFileBytes(P("f.txt")), "new");
            EXPECT_EQ(UserAttribute(P("f.txt"), name), name);
        }
    }
    if (tried == 0) GTEST_SKIP() << "no privilege to set trusted.* or security.* attributes here";
}

TEST_F(SafeWriteTest, SaveOverFileLeavesAFileChangedSinceItWasRead) {
    for (const bool backups : {false, true}) {
        SCOPED_TRACE(backups ? "with backup" : "without backup");
        for (const bool hardLinked : {false, true}) {
            SCOPED_TRACE(hardLinked ? "in place" : "renamed");
            for (const bool appended : {true, false}) {
                SCOPED_TRACE(appended ? "appended to" : "replaced by a rename");
                WriteFile(P("a.txt"), "line 1\n");
                if (hardLinked) {
                    ASSERT_EQ(link(QFile::encodeName(P("a.txt")), QFile::encodeName(P("other"))), 0);
                }
                // The identity is taken before the hook changes anything, just as a caller would
                // hold it from the time it read the file.
                const FileIdentity asRead = IdentityOf(P("a.txt"));
                // The hook plays another program that writes after the save has begun but before
                // the file is replaced, so a check made only at the start would miss the change.
                SetBeforeReplaceHookForTest([&](const QString& path) {
                    if (!appended) {
                        WriteFile(P("their.tmp"), "line 1\nline 2\n");
                        // The rename gives the name a new inode, while "other", if there is one,
                        // keeps the old inode and the single line.
                        ASSERT_EQ(rename(QFile::encodeName(P("their.tmp")), QFile::encodeName(path)), 0);
                        return;
                    }
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::Append));
                    f.write("line 2\n");
                });
                const SaveResult r = SaveOverFile(P("a.txt"), "new\n", asRead, backups ? P("a.bak") : QString());
                // Cleared before the late save further down, which must meet a file that changed
                // earlier and not one that changes again.
                SetBeforeReplaceHookForTest({});
                EXPECT_EQ(r.outcome, SaveResult::Outcome::Changed);
                EXPECT_EQ(ReadFileBytes(P("a.txt")), "line 1\nline 2\n");
                // Appending keeps the shared inode, so a hard-linked file still counts 2 names.
                // After their rename a.txt is a file of its own with a count of 1, as in the cases
                // without a second name.
                EXPECT_EQ(StatOf(P("a.txt")).st_nlink, hardLinked && appended ? 2u : 1u);
                QStringList expected{"a.txt"};
                if (hardLinked) {
                    expected << "other";
                    EXPECT_EQ(ReadFileBytes(P("other")), appended ? "line 1\nline 2\n" : "line 1\n");
                }
                EXPECT_EQ(Entries(), expected);  // no backup, no temporary file
                // Frees the name for the next round's link() call; where no second name was made,
                // the failed removal does no harm.
                QFile::remove(P("other"));
                // A file already different when the writing starts is not touched at all.
                const SaveResult late = SaveOverFile(P("a.txt"), "new\n", asRead, QString());
                EXPECT_EQ(late.outcome, SaveResult::Outcome::Changed);
                EXPECT_EQ(ReadFileBytes(P("a.txt")), "line 1\nline 2\n");
            }
        }
    }
}

TEST_F(SafeWriteTest, AHardLinkedFileIsRewrittenInPlace) {
    for (const bool backups : {false, true}) {
        SCOPED_TRACE(backups ? "with backup" : "without backup");
        WriteFile(P("a.txt"), "old text");
        ASSERT_EQ(chmod(QFile::encodeName(P("a.txt")), 0640), 0);
        ASSERT_EQ(link(QFile::encodeName(P("a.txt")), QFile::encodeName(P("b.txt"))), 0);
        const bool attrs = SetUserAttribute(P("a.txt"), "kept");
        // The inode must stay the same, since a rename would leave b.txt behind with the old text.
        const ino_t inode = StatOf(P("a.txt")).st_ino;
        const SaveResult r = SaveOverFile(P("a.txt"), "new", IdentityOf(P("a.txt")), backups ? P("a.bak") : QString());
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Saved);
        EXPECT_EQ(r.backupMade, backups);
        EXPECT_EQ(ReadFileBytes(P("b.txt")), "new");  // the other name sees the new text
        EXPECT_EQ(StatOf(P("a.txt")).st_ino, inode);
        EXPECT_EQ(StatOf(P("a.txt")).st_nlink, 2u);
        EXPECT_EQ(StatOf(P("a.txt")).st_mode & 07777, 0640u);
        if (attrs) {
            EXPECT_EQ(UserAttribute(P("a.txt")), "kept");
        }
        QStringList expected{"a.txt", "b.txt"};
        if (backups) {
            // Put in front because Entries() is sorted by name and a.bak comes before a.txt.
            expected.prepend("a.bak");
            EXPECT_EQ(ReadFileBytes(P("a.bak")), "old text");
            // The backup has to be a separate copy. Another hard link to the same inode would
            // count 3 names and take on the new text with the in-place write.
            EXPECT_EQ(StatOf(P("a.bak")).st_nlink, 1u);
            EXPECT_EQ(StatOf(P("a.bak")).st_mode & 07777, 0640u);
            if (attrs) {
                EXPECT_EQ(UserAttribute(P("a.bak")), "kept");
            }
        }
        EXPECT_EQ(Entries(), expected);
        for (const QString& e : Entries()) QFile::remove(P(e));
    }
}

TEST_F(SafeWriteTest, AFailedInPlaceWritePutsTheOldContentBackOrKeepsItsCopy) {
    struct Case {
        const char* name;
        bool restoreFails;
        bool backups;
    };
    const Case cases[] = {
        {"restored, without backup", false, false},
        {"restored, with backup", false, true},
        {"not restored, without backup", true, false},
        {"not restored, with backup", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(P("a.txt"), "old text");
        ASSERT_EQ(link(QFile::encodeName(P("a.txt")), QFile::encodeName(P("b.txt"))), 0);
        // The write fails in every case; the Restore stage, which puts the old content back, fails
        // only where the case asks for it.
        SetWriteFaultForTest(
            [&](WriteStage s) { return s == WriteStage::Write || (c.restoreFails && s == WriteStage::Restore); });
        const SaveResult r =
            SaveOverFile(P("a.txt"), "new", IdentityOf(P("a.txt")), c.backups ? P("a.bak") : QString());
        SetWriteFaultForTest({});
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
        // An injected fault is reported as EIO.
        EXPECT_EQ(r.error, EIO);
        // What remains after removing the two linked names is whatever the failed save left: a
        // backup, a kept copy or nothing.
        QStringList others = Entries();
        others.removeAll("a.txt");
        others.removeAll("b.txt");
        if (c.backups) {
            EXPECT_EQ(others, QStringList{"a.bak"});
            EXPECT_EQ(ReadFileBytes(P("a.bak")), "old text");
        }
        if (!c.restoreFails) {
            EXPECT_EQ(ReadFileBytes(P("a.txt")), "old text");
            EXPECT_TRUE(r.keptCopy.isEmpty());
            if (!c.backups) {
                EXPECT_TRUE(others.isEmpty());
            }
        } else {
            // One entry is expected with or without backups. With them, a.bak itself serves as the
            // kept copy; without them, the hidden copy of the old content is left and its path is
            // reported, so the text is never lost.
            ASSERT_EQ(others.size(), 1);
            EXPECT_EQ(r.keptCopy, P(others[0]));
            EXPECT_EQ(ReadFileBytes(r.keptCopy), "old text");
            if (!c.backups) {
                EXPECT_TRUE(others[0].startsWith(".a.txt.scrivelmoor-old-")) << others[0].toStdString();
                EXPECT_TRUE(IsOwnTemporaryName(QFile::encodeName(others[0])));
            }
        }
        for (const QString& e : Entries()) QFile::remove(P(e));
    }
}

TEST_F(SafeWriteTest, AFailedBackupLeavesTheFileAlone) {
    WriteFile(P("a.txt"), "old");
    WriteFile(P("a.bak"), "earlier");
    ASSERT_EQ(chmod(QFile::encodeName(P("a.bak")), 0444), 0);  // RemoveFile refuses it
    // The old backup has to go before a new one can be made. As it cannot be removed, the save
    // ends there, with the original untouched and the earlier backup still in place.
    const SaveResult r = SaveOverFile(P("a.txt"), "new", IdentityOf(P("a.txt")), P("a.bak"));
    EXPECT_EQ(r.outcome, SaveResult::Outcome::BackupFailed);
    EXPECT_TRUE(r.oldBackupStayed);
    EXPECT_FALSE(r.backupMade);
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "old");
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "earlier");
    EXPECT_EQ(Entries(), QStringList({"a.bak", "a.txt"}));
}

TEST_F(SafeWriteTest, TemporaryNamesTellWhatTheyAreAndFitTheNameLimit) {
    // An own name is a dot, the original name, a dot, the marker with "new" or "old", and six
    // letters or digits. The original name may be empty, which is why two leading dots pass and a
    // single one does not; five characters or a "!" at the end are refused.
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {".a.txt.scrivelmoor-new-Ab12Cd", true},
        {".a.txt.scrivelmoor-old-000000", true},
        {"..scrivelmoor-new-zzzzzz", true},
        {"a.txt.scrivelmoor-new-Ab12Cd", false},  // not hidden: not ours
        {".a.txt.scrivelmoor-tmp-Ab12Cd", false},
        {".a.txt.scrivelmoor-new-Ab12C", false},
        {".a.txt.scrivelmoor-new-Ab12C!", false},
        {".scrivelmoor-new-Ab12Cd", false},
        {"a.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOwnTemporaryName(c.name), c.own) << c.name;

    // The longest name the system allows, of two-byte characters, still gets a temporary file.
    const QString longName = QString(127, QChar(0xE9)) + "x";
    // Under UTF-8 the 127 characters take two bytes each and the "x" one: 254 + 1 = 255. Nothing
    // can be added to such a name, so the temporary name has to shorten it.
    ASSERT_EQ(QFile::encodeName(longName).size(), 255);
    WriteFile(P(longName), "old");
    RewriteFileAtomically(P(longName), "new", [&] {
        QStringList temps = Entries();
        temps.removeAll(longName);
        ASSERT_EQ(temps.size(), 1);
        const QByteArray bytes = QFile::encodeName(temps[0]);
        EXPECT_LE(bytes.size(), 255);
        EXPECT_TRUE(IsOwnTemporaryName(bytes));
        EXPECT_EQ(QFile::decodeName(bytes), temps[0]);  // cut at a character boundary
    });
    EXPECT_EQ(ReadFileBytes(P(longName)), "new");
}

TEST_F(SafeWriteTest, AnAclTheFolderWouldGiveTheNewFileIsNotAdded) {
    WriteFile(P("sub/f.txt"), "old");
    ASSERT_EQ(chmod(QFile::encodeName(P("sub/f.txt")), 0640), 0);
    const QByteArray acl = AclWithNamedUser(4242);
    // The default ACL is set after f.txt was written, so the original has none. A file created in
    // the folder from now on inherits one, and that includes the temporary file of the rewrite.
    if (setxattr(QFile::encodeName(P("sub")), "system.posix_acl_default", acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "no ACLs on this file system";
    RewriteFileAtomically(P("sub/f.txt"), "new");
    EXPECT_EQ(ReadFileBytes(P("sub/f.txt")), "new");
    // With no buffer and size 0, getxattr returns the length of the value, or -1 if there is none.
    // A negative result therefore means the file has no access ACL.
    EXPECT_LT(getxattr(QFile::encodeName(P("sub/f.txt")), "system.posix_acl_access", nullptr, 0), 0);
    EXPECT_EQ(StatOf(P("sub/f.txt")).st_mode & 07777, 0640u);
}

namespace {

// The program's own files, over a folder of their own with the temporary folder beside it.
class ProgramFileTest : public SafeWriteTest {
protected:
    void SetUp() override {
        // The value and the fact that it was set are kept apart, because qgetenv gives an empty
        // array for an unset variable too. TearDown needs the difference to choose between
        // restoring and unsetting.
        oldTmp_ = qgetenv("TMPDIR");
        hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
        ASSERT_TRUE(QDir().mkpath(P("tmp")));
        ASSERT_TRUE(QDir().mkpath(P("files")));
        // Qt takes its temporary folder from TMPDIR on Unix, so copies put aside by a save land
        // where TempEntries can see them.
        qputenv("TMPDIR", QFile::encodeName(P("tmp")));
    }
    void TearDown() override {
        // The hook is cleared first, since its lambda may refer to locals of a test that has
        // ended. The folder then gets its write permission back, as its entries could not be
        // deleted without it.
        SetBeforeReplaceHookForTest({});
        ::chmod(QFile::encodeName(P("files")), 0755);
        if (hadTmp_) qputenv("TMPDIR", oldTmp_);
        else qunsetenv("TMPDIR");
        SafeWriteTest::TearDown();
    }
    QStringList Files() const {
        return QDir(P("files"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList TempEntries() const {
        return QDir(P("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QByteArray oldTmp_;
    bool hadTmp_ = false;
};

}  // namespace

TEST_F(ProgramFileTest, SavesByTheRewriteRules) {
    enum class Kind { Plain, ReadOnly, HardLinked, InReadOnlyFolder, LinkIntoReadOnlyFolder, Folder };
    struct Case {
        const char* what;
        Kind kind;
        SaveResult::Outcome outcome;
        int error;
        // Tells the two ways of saving apart: a replaced file has a new inode, while one rewritten
        // in place, or refused, keeps its own.
        bool sameInode;
    };
    const Case cases[] = {
        {"a plain file is replaced", Kind::Plain, SaveResult::Outcome::Saved, 0, false},
        {"a file without write bits is refused", Kind::ReadOnly, SaveResult::Outcome::Failed, EACCES, true},
        {"a hard-linked file is rewritten in place", Kind::HardLinked, SaveResult::Outcome::Saved, 0, true},
        {"a file in a read-only folder is rewritten in place",
         Kind::InReadOnlyFolder,
         SaveResult::Outcome::Saved,
         0,
         true},
        {"so is the target of a link into one", Kind::LinkIntoReadOnlyFolder, SaveResult::Outcome::Saved, 0, true},
        {"a folder is refused", Kind::Folder, SaveResult::Outcome::Failed, EISDIR, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(QFile::encodeName(P("files")), 0755);
        // Removing entries needs write permission on their folder, so this works only after the
        // chmod above has undone the 0555 of an earlier case.
        QDir(P("files")).removeRecursively();
        QDir(P("locked")).removeRecursively();
        const QString path = P("files/f.txt");
        QString real = path;  // the file whose content is rewritten
        if (c.kind == Kind::Folder) ASSERT_TRUE(QDir().mkpath(path));
        else if (c.kind == Kind::LinkIntoReadOnlyFolder) {
            real = P("locked/t.txt");
            WriteFile(real, "old");
            ASSERT_TRUE(QDir().mkpath(P("files")));
            ASSERT_EQ(symlink(QFile::encodeName(real), QFile::encodeName(path)), 0);
            // Done last, once the target exists, because 0555 stops new entries. The folder
            // holding the link stays writable, so a save that ignored the link could replace it
            // there; the isSymLink check below would catch that.
            ASSERT_EQ(chmod(QFile::encodeName(P("locked")), 0555), 0);
        } else WriteFile(path, "old");
        if (c.kind == Kind::ReadOnly) {
            ASSERT_EQ(chmod(QFile::encodeName(path), 0444), 0);
        }
        if (c.kind == Kind::HardLinked) {
            ASSERT_EQ(link(QFile::encodeName(path), QFile::encodeName(P("files/g"))), 0);
        }
        if (c.kind == Kind::InReadOnlyFolder) {
            ASSERT_EQ(chmod(QFile::encodeName(P("files")), 0555), 0);
        }
        // Taken after the set-up is complete, so the comparison after the save shows any file
        // added or lost by it.
        const QStringList before = Files();
        const ino_t inode = StatOf(real).st_ino;

        const SaveResult r = SaveProgramFile(path, "new");
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.error, c.error);
        if (c.kind != Kind::Folder) {
            EXPECT_EQ(ReadFileBytes(real), c.outcome == SaveResult::Outcome::Saved ? "new" : "old");
            EXPECT_EQ(StatOf(real).st_ino == inode, c.sameInode);
        }
        if (c.kind == Kind::HardLinked) {
            EXPECT_EQ(ReadFileBytes(P("files/g")), "new");
        }
        if (c.kind == Kind::LinkIntoReadOnlyFolder) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        }
        EXPECT_EQ(Files(), before);
        EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(' ').toStdString();
        if (c.outcome != SaveResult::Outcome::Saved) {
            EXPECT_FALSE(ProgramFileFailure(path, r).isEmpty());
        }
        ::chmod(QFile::encodeName(P("locked")), 0755);
    }
    ::chmod(QFile::encodeName(P("files")), 0755);
    // Checks the full wording once. EACCES appears as the system's own text, "Permission denied",
    // and with no kept copy nothing is said about one.
    EXPECT_EQ(ProgramFileFailure(P("files/f.txt"), {SaveResult::Outcome::Failed, EACCES, false, false, {}}),
              "Could not save the file \"" + P("files/f.txt") + "\": Permission denied.");
}

TEST_F(ProgramFileTest, AGivenModeHoldsForANewAndAnExistingFile) {
    const QString path = P("files/hive");
    ASSERT_EQ(SaveProgramFile(path, "one", mode_t(0600)).outcome, SaveResult::Outcome::Saved);
    EXPECT_EQ(FileMode(path), 0600u);
    ASSERT_EQ(chmod(QFile::encodeName(path), 0644), 0);
    // The file was widened to 0644 just before, so ending at 0600 shows that a given mode wins
    // over the one the existing file has.
    ASSERT_EQ(SaveProgramFile(path, "two", mode_t(0600)).outcome, SaveResult::Outcome::Saved);
    EXPECT_EQ(FileMode(path), 0600u);
    EXPECT_EQ(ReadFileBytes(path), "two");
    // Without a mode the file keeps its own.
    ASSERT_EQ(chmod(QFile::encodeName(path), 0640), 0);
    ASSERT_EQ(SaveProgramFile(path, "three").outcome, SaveResult::Outcome::Saved);
    EXPECT_EQ(FileMode(path), 0640u);
}

// In a folder that takes no temporary file, the old content waits in a private folder of the
// temporary folder while the file is rewritten, and is put back when the write fails.
TEST_F(ProgramFileTest, InAReadOnlyFolderTheOldContentWaitsInAPrivateCopy) {
    const QString path = P("files/f.txt");
    WriteFile(path, "old text");
    ASSERT_EQ(chmod(QFile::encodeName(P("files")), 0555), 0);
    // By the time the hook runs, the old content must already be put aside: in a single folder
    // that only its owner may enter (0700), under the file's own name.
    SetBeforeReplaceHookForTest([&](const QString&) {
        const QStringList aside = TempEntries();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(FileMode(P("tmp/" + aside[0])), 0700u);
        EXPECT_EQ(ReadFileBytes(P("tmp/" + aside[0] + "/f.txt")), "old text");
    });
    // The order matters. The round that restores cleans up after itself, whereas the other leaves
    // its copy behind; run the other way round, the hook would find two folders where it expects
    // one.
    for (const bool restoreFails : {false, true}) {
        SCOPED_TRACE(restoreFails ? "not put back" : "put back");
        SetWriteFaultForTest(
            [&](WriteStage s) { return s == WriteStage::Write || (restoreFails && s == WriteStage::Restore); });
        const SaveResult r = SaveProgramFile(path, "new");
        SetWriteFaultForTest({});
        EXPECT_EQ(r.outcome, SaveResult::Outcome::Failed);
        if (!restoreFails) {
            EXPECT_EQ(ReadFileBytes(path), "old text");
            EXPECT_TRUE(r.keptCopy.isEmpty());
            EXPECT_TRUE(TempEntries().isEmpty());
        } else {
            ASSERT_FALSE(r.keptCopy.isEmpty());
            // When the old content could not be put back, keptCopy is the only way to it, so the
            // message for the user has to contain that path.
            EXPECT_EQ(ReadFileBytes(r.keptCopy), "old text");
            EXPECT_TRUE(ProgramFileFailure(path, r).contains(r.keptCopy));
        }
        EXPECT_EQ(Files(), QStringList{"f.txt"});
    }
    // A file another program changes meanwhile is left to it.
    QDir(P("tmp")).removeRecursively();
    // The last round left its kept copy here. Starting with an empty folder makes the check at the
    // end speak for this save alone.
    ASSERT_TRUE(QDir().mkpath(P("tmp")));
    // Takes the place of the earlier hook. Appending works although the folder is read-only, since
    // only the file's own permissions count for that.
    SetBeforeReplaceHookForTest([&](const QString&) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(" and more");
    });
    const SaveResult r = SaveProgramFile(path, "new");
    // The change is noticed before the write, so the appended text survives, and the copy put
    // aside is removed because nothing needs restoring.
    EXPECT_EQ(r.outcome, SaveResult::Outcome::Changed);
    EXPECT_EQ(ReadFileBytes(path), "old text and more");
    EXPECT_TRUE(TempEntries().isEmpty());
    EXPECT_TRUE(ProgramFileFailure(path, r).contains("another program changed it"));
}
