/*
 * Drives the real window over folders whose files are easy to lose: hard and symbolic links,
 * FIFOs, read-only backups, writes that fail halfway. Each test takes its cases from a table,
 * builds a numbered folder for each, fills in the form, clicks a button, then compares the boxes
 * and what the run left behind with the table. The hooks for write faults, for the moment before a
 * replacement and for the listing order outlive a single case, so tests that set them clear them
 * after the run and the fixture does so again. Expected texts hold tokens, as the visiting order
 * is known only at run time. The last test ends runs with real signals and reads the messages from
 * standard error.
 */
#include "app/end_signals.h"
#include "app/loaded_forms.h"
#include "platform/path_logger.h"
#include "platform/safe_write.h"
#include "tests/run_fixture.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Extended attributes in the user. namespace are the ones that ordinary programs may set on files
// they can write.
constexpr char kNote[] = "user.note";

bool SetNote(const QString& path) {
    // Stores four bytes without a terminator. It fails on file systems without such attributes,
    // and the writing test then leaves out its attribute checks.
    return setxattr(QFile::encodeName(path), kNote, "kept", 4, 0) == 0;
}

QByteArray Note(const QString& path) {
    char buf[64];
    const ssize_t n = getxattr(QFile::encodeName(path), kNote, buf, sizeof buf);
    // The value has no terminator, so its length has to come from getxattr. A missing attribute
    // gives an empty result, which never equals "kept".
    return n < 0 ? QByteArray() : QByteArray(buf, int(n));
}

// The folder's entries in the file system's own order (the order a run visits them).
QStringList ReaddirOrder(const QString& folder) {
    QStringList names;
    // closedir runs on each way out, and is not called when opendir gave null.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder)), closedir);
    if (!dir) return names;
    while (const dirent* e = readdir(dir.get())) {
        const QString n = QFile::decodeName(e->d_name);
        // Only the two folder entries are dropped. Hidden names stay in, so a temporary file left
        // behind shows up in the checks.
        if (n != "." && n != "..") names << n;
    }
    return names;
}

// Seeds are made in list order, and link() needs an existing file, so a hard link has to follow
// the file it names. For both kinds of link, bytes and mode go unused.
struct Seed {
    QString rel;
    QByteArray bytes;
    // Differs from the 0644 that a new file gets under the usual umask, so a rewrite that forgets
    // to carry the mode over is noticed.
    mode_t mode = 0640;
    QString hardLinkOf;  // made as a second name of this file instead
    QString symlinkTo;   // made as a symbolic link to this path (relative to the case's folder)
};

// What one name must look like after the run. A symbolic link is checked only for being one and
// for the bytes behind it; a FIFO for mode and link count, but not for bytes, since opening one
// for reading waits for a writer.
struct After {
    // May itself hold tokens: which of two files was replaced can depend on the visiting order.
    QString rel;
    QByteArray bytes;
    mode_t mode = 0640;
    nlink_t links = 1;
    bool fifo = false;
    bool symlink = false;  // a symbolic link: `bytes` are read through it
};

// The tokens of a case's texts: {root} the case's folder, {1} {2} {3} the case's `order` names in
// the order the run meets them, {leftover} the one temporary file the run left behind.
struct Tokens {
    QString root;
    QStringList order;
    QString leftover;
    // With the order r.csv, r.txt, the text "{root}{2}" becomes the case's folder followed by
    // r.txt. A number beyond the order stays as it is, so the comparison fails visibly.
    QString operator()(QString s) const {
        s.replace("{root}", root);
        for (int i = 0; i < order.size(); ++i) s.replace(QString("{%1}").arg(i + 1), order[i]);
        return s.replace("{leftover}", leftover);
    }
};

class DataSafetyTest : public RunTest {
protected:
    // Also runs when an ASSERT left the test early. Without it a hook that refers to the ended
    // test's variables would still be set in the next one.
    void TearDown() override {
        SetWriteFaultForTest({});
        SetBeforeReplaceHookForTest({});
        SetReverseListingForTest(false);
    }
};

}  // namespace

// Every way a writing pass can meet a file it must not lose, through the real window. After each
// run every file's bytes, mode bits, link count and user.* attribute are checked, the folder holds
// nothing else, and the boxes read as expected.
TEST_F(DataSafetyTest, WritingPassLosesNothing) {
    struct Case {
        const char* name;
        QList<Seed> seed;
        QStringList boxes;  // every box of the run, in order
        QList<After> after;
        bool baks = false;
        QStringList order;  // names whose visiting order the tokens {1} {2} {3} give
        QString filter = "*.txt";
        QString find = "cat", rep = "dog";
        bool regex = false;
        std::function<void(const QString& root)> atQuestion;  // acts while the question is open
        // Called during the writing pass with the path of a file about to be replaced, after the
        // pass has read it.
        std::function<void(const QString& path)> beforeReplace;
        // Returning true makes that stage fail; the run then reports "Input/output error" for the
        // file.
        std::function<bool(WriteStage)> fault;
        bool reversed = false;  // each folder's files listed in the reverse of the file system's order
    };
    // The name met first is replaced and the second is recognised as the same file. Doing both
    // would show in the content: replacing 1 by 10 twice gives 100, and "cat" would end as
    // "cat!!".
    const QString sameFile = "\r\nWarning! 1 of the above file(s) were left unchanged: the same file was already "
                             "replaced under another name\r\n{root}{2}";
    // Names p.txt in either visiting order. Its backup would overwrite p.bak, which the run
    // searches too, so p.txt stays as it is while p.bak is replaced and gets p.bak.bak.
    const QString backupSearched = "\r\nWarning! 1 of the above file(s) were left unchanged: its backup name is a "
                                   "file this run searches\r\n{root}p.txt";
    // Compared letter for letter with the program's box, spelling included. The counts take in
    // files that were then left unchanged: the read-only backup case reports two changed files,
    // although only b.txt is.
    const QString complete1 = "1 files processed, 1 occurences changed in 1 file(s)";
    const QString complete2 = "2 files processed, 2 occurences changed in 2 file(s)";
    // Shared with a lambda inside the table, so that the loop can reset the count for each case.
    // The lambda counts Write stages alone, as && stops at the others, and fails the second: {2}
    // keeps "cat" while {1} and {3} are replaced.
    auto writeFaults = std::make_shared<int>(0);
    // Rows without names follow the order of Case's members, with {} standing for a default on the
    // way to a later one. In the row with the long name, 252 letters and ".x" make 254 bytes;
    // ".bak" brings that to 258, beyond the 255 that Linux file systems usually allow. In the row
    // that fails at both Write and Restore, the old content can't be put back, so the copy has to
    // stay and be named.
    const Case cases[] = {
        {"a backup that existed before the run is replaced",
         {{"a.txt", "cat\n"}, {"a.bak", "earlier\n"}},
         {"Replace 1 occurences in 1 file(s) ?", complete1},
         {{"a.txt", "dog\n"}, {"a.bak", "cat\n"}},
         true},
        {"a read-only backup: the message, the file left unchanged, the run goes on",
         {{"a.txt", "cat\n"}, {"a.bak", "earlier\n", 0444}, {"b.txt", "cat\n"}},
         {"Replace 2 occurences in 2 file(s) ?",
          "Error deleting file {root}a.bak",
          "Error creating .bak file: {root}a.bak",
          complete2 + "\r\nWarning! 1 of the above file(s) were left unchanged: the backup could not be made\r\n"
                      "{root}a.txt"},
         {{"a.txt", "cat\n"}, {"a.bak", "earlier\n", 0444}, {"b.txt", "dog\n"}, {"b.bak", "cat\n"}},
         true},
        {"a backup name too long for the system",
         {{QString(252, 'n') + ".x", "cat\n"}},
         {"Replace 1 occurences in 1 file(s) ?",
          "Error creating .bak file: {root}" + QString(252, 'n') + ".x.bak",
          complete1 +
              "\r\nWarning! 1 of the above file(s) were left unchanged: the backup could not be made\r\n"
              "{root}" +
              QString(252, 'n') + ".x"},
         {{QString(252, 'n') + ".x", "cat\n"}},
         true,
         {},
         "*"},
        {"two files of the run sharing a backup name",
         {{"r.txt", "cat\n"}, {"r.csv", "cat\n"}},
         {"Replace 2 occurences in 2 file(s) ?",
          complete2 +
              "\r\nWarning! 1 of the above file(s) were left unchanged: the backup name was already used in this "
              "run\r\n{root}{2}"},
         {{"{1}", "dog\n"}, {"{2}", "cat\n"}, {"r.bak", "cat\n"}},
         true,
         {"r.txt", "r.csv"},
         "*.txt;*.csv"},
        {"a file another program writes between the writing pass's read and its rename",
         {{"a.txt", "cat\n"}, {"b.txt", "cat\n"}},
         {"Replace 2 occurences in 2 file(s) ?",
          complete2 +
              "\r\nWarning! 1 of the above file(s) were left unchanged: the file was changed by another program "
              "during the run\r\n{root}a.txt"},
         {{"a.txt", "cat\nmore\n"}, {"b.txt", "dog\n"}, {"b.bak", "cat\n"}},
         true,
         {},
         "*.txt",
         "cat",
         "dog",
         false,
         {},
         [](const QString& path) {
             // The hook also runs for b.txt, which must go through untouched to show that the run
             // continues.
             if (!path.endsWith("/a.txt")) return;
             QFile f(path);
             // Appending after the pass has read the file means that renaming the new text over it
             // would lose "more". The file must keep both lines, and no a.bak may remain.
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("more\n");
         }},
        {"a hard-linked file: the other name sees the new text",
         {{"a.txt", "cat\n"}, {"other.dat", {}, 0640, "a.txt"}},
         {"Replace 1 occurences in 1 file(s) ?", complete1},
         {{"a.txt", "dog\n", 0640, 2}, {"other.dat", "dog\n", 0640, 2}, {"a.bak", "cat\n"}},
         true},
        {"a hard-linked file without backups leaves no copy",
         {{"a.txt", "cat\n"}, {"other.dat", {}, 0640, "a.txt"}},
         {"Replace 1 occurences in 1 file(s) ?", complete1},
         {{"a.txt", "dog\n", 0640, 2}, {"other.dat", "dog\n", 0640, 2}}},
        {"an in-place write that fails and cannot be undone names the copy it kept",
         {{"a.txt", "cat\n"}, {"other.dat", {}, 0640, "a.txt"}},
         {"Replace 1 occurences in 1 file(s) ?",
          complete1 +
              "\r\nWarning! 1 of the above file(s) were left unchanged: the file could not be written\r\n{root}a.txt "
              "(Input/output error; its old content is kept in {root}{leftover})"},
         {{"a.txt", "cat\n", 0640, 2}, {"other.dat", "cat\n", 0640, 2}, {"{leftover}", "cat\n"}},
         false,
         {},
         "*.txt",
         "cat",
         "dog",
         false,
         {},
         {},
         [](WriteStage s) { return s == WriteStage::Write || s == WriteStage::Restore; }},
        {"a FIFO put in the place of a listed file",
         {{"a.txt", "cat\n"}, {"b.txt", "cat\n"}},
         {"Replace 2 occurences in 2 file(s) ?",
          "2 files processed, 1 occurences changed in 1 file(s)\r\nWarning! 1 folder(s) or file(s) could not be "
          "searched:\r\n{root}b.txt"},
         {{"a.txt", "dog\n"}, {"b.txt", {}, 0600, 1, true}},
         false,
         {},
         "*.txt",
         "cat",
         "dog",
         false,
         [](const QString& root) {
             // By now a.txt and b.txt are listed and counted, so the writing pass meets the FIFO
             // under a name it expects to be a regular file. A plain open for reading would hang
             // there.
             ASSERT_EQ(unlink(QFile::encodeName(root + "b.txt")), 0);
             ASSERT_EQ(mkfifo(QFile::encodeName(root + "b.txt"), 0600), 0);
         }},
        {"a write failure in the middle of the run: the later files are still done",
         {{"1.txt", "cat\n"}, {"2.txt", "cat\n"}, {"3.txt", "cat\n"}},
         {"Replace 3 occurences in 3 file(s) ?",
          "3 files processed, 3 occurences changed in 3 file(s)\r\nWarning! 1 of the above file(s) were left "
          "unchanged: the file could not be written\r\n{root}{2} (Input/output error)"},
         {{"{1}", "dog\n"}, {"{2}", "cat\n"}, {"{3}", "dog\n"}},
         false,
         {"1.txt", "2.txt", "3.txt"},
         "*.txt",
         "cat",
         "dog",
         false,
         {},
         {},
         [writeFaults](WriteStage s) { return s == WriteStage::Write && ++*writeFaults == 2; }},
        {"a literal replacement holding $& and $$ is inserted as typed",
         {{"a.txt", "a cat, a cat\n"}},
         {"Replace 2 occurences in 1 file(s) ?", "1 files processed, 2 occurences changed in 1 file(s)"},
         {{"a.txt", "a [$&|$$|$'|$`], a [$&|$$|$'|$`]\n"}},
         false,
         {},
         "*.txt",
         "cat",
         "[$&|$$|$'|$`]"},
        {"a regular-expression replacement still expands $",
         {{"a.txt", "a cat\n"}},
         {"Replace 1 occurences in 1 file(s) ?", complete1},
         {{"a.txt", "a <cat|a|$>\n"}},
         false,
         {},
         "*.txt",
         "c(a)t",
         "<$&|$1|$$>",
         true},
        {"a symbolic link and its target, both listed: the file is replaced once",
         {{"target.txt", "cat\n"}, {"link.txt", {}, 0640, {}, "target.txt"}},
         {"Replace 2 occurences in 2 file(s) ?", complete2 + sameFile},
         {{"target.txt", "cat!\n"}, {"link.txt", "cat!\n", 0, 1, false, true}},
         false,
         {"target.txt", "link.txt"},
         "*.txt",
         "cat",
         "cat!"},
        {"two hard links of one file, both listed: the file is replaced once",
         {{"a.txt", "n=1\n"}, {"b.txt", {}, 0640, "a.txt"}},
         {"Replace 2 occurences in 2 file(s) ?", complete2 + sameFile},
         {{"a.txt", "n=10\n", 0640, 2}, {"b.txt", "n=10\n", 0640, 2}},
         false,
         {"a.txt", "b.txt"},
         "*.txt",
         "(\\d+)",
         "$10",
         true},
        {"two links to one target that is not listed: the target is replaced once",
         {{"t.dat", "cat\n"}, {"l1.txt", {}, 0640, {}, "t.dat"}, {"l2.txt", {}, 0640, {}, "t.dat"}},
         {"Replace 2 occurences in 2 file(s) ?", complete2 + sameFile},
         {{"t.dat", "cat!\n"}, {"l1.txt", "cat!\n", 0, 1, false, true}, {"l2.txt", "cat!\n", 0, 1, false, true}},
         false,
         {"l1.txt", "l2.txt"},
         "*.txt",
         "cat",
         "cat!"},
        {.name = "a listed file swapped for a link to a file outside while the question is open",
         .seed = {{"a.txt", "cat\n"}, {"b.txt", "cat\n"}},
         .boxes = {"Replace 2 occurences in 2 file(s) ?",
                   complete2 +
                       "\r\nWarning! 1 of the above file(s) were left unchanged: the file was changed by another "
                       "program during the run\r\n{root}b.txt"},
         .after = {{"a.txt", "dog\n"}, {"b.txt", "cat outside\n", 0, 1, false, true}},
         .atQuestion = [](const QString& root) {
             // Here root is the case's own folder, so the file lies beside it, outside what is
             // searched, and the folder's name keeps it apart from other cases. Its text also
             // holds "cat": a run that followed the new link would change it.
             const QString outside = root + "../outside-" + QDir(root).dirName() + ".txt";
             WriteFile(outside, "cat outside\n");
             ASSERT_EQ(unlink(QFile::encodeName(root + "b.txt")), 0);
             ASSERT_EQ(symlink(QFile::encodeName(outside), QFile::encodeName(root + "b.txt")), 0);
         }},
        {"p.txt and p.bak both listed, p.txt's backup name is p.bak: file system order",
         {{"p.txt", "cat\n"}, {"p.bak", "cat\n"}},
         {"Replace 2 occurences in 2 file(s) ?", complete2 + backupSearched},
         {{"p.txt", "cat\n"}, {"p.bak", "dog\n"}, {"p.bak.bak", "cat\n"}},
         true,
         {},
         "*"},
        {.name = "p.txt and p.bak both listed, p.txt's backup name is p.bak: the reverse order",
         .seed = {{"p.txt", "cat\n"}, {"p.bak", "cat\n"}},
         .boxes = {"Replace 2 occurences in 2 file(s) ?", complete2 + backupSearched},
         .after = {{"p.txt", "cat\n"}, {"p.bak", "dog\n"}, {"p.bak.bak", "cat\n"}},
         .baks = true,
         .filter = "*",
         .reversed = true},
        {"the old content an interrupted rewrite left beside a listed file is named and kept",
         {{"a.txt", "cat\n"}, {".a.txt.scrivelmoor-old-Ab12Cd", "earlier\n"}},
         {"Replace 1 occurences in 1 file(s) ?",
          complete1 + "\r\nWarning! an interrupted rewrite left the old content of {root}a.txt in "
                      "{root}.a.txt.scrivelmoor-old-Ab12Cd"},
         {{"a.txt", "dog\n"}, {".a.txt.scrivelmoor-old-Ab12Cd", "earlier\n"}}},
    };

    // Turns false at the first seed that can't take the attribute and stays false, so the
    // attribute checks are dropped for the remaining cases as well.
    bool notesWork = true;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The closing slash matters: file names are appended to dir directly, and the expected
        // messages do the same with {root}.
        const QString dir = root + QString("case%1/").arg(i);
        QDir().mkpath(dir);
        for (const Seed& s : c.seed) {
            const QByteArray path = QFile::encodeName(dir + s.rel);
            if (!s.hardLinkOf.isEmpty()) {
                // No attribute or mode is set here, because both belong to the file and not to the
                // name; the second name shows those of the first.
                ASSERT_EQ(link(QFile::encodeName(dir + s.hardLinkOf), path), 0);
                continue;
            }
            if (!s.symlinkTo.isEmpty()) {
                ASSERT_EQ(symlink(QFile::encodeName(s.symlinkTo), path), 0);
                continue;
            }
            WriteFile(dir + s.rel, s.bytes);
            // SetNote stands first in the condition so that it runs for each file even after an
            // earlier one failed. It also has to come before chmod, as a mode of 0444 would refuse
            // the attribute to anyone but root.
            notesWork = SetNote(dir + s.rel) && notesWork;
            ASSERT_EQ(chmod(path, s.mode), 0);
        }
        // The order is read after the last seed was made and before the run, since backups and
        // renames add entries and may change it.
        Tokens tokens{dir, {}, {}};
        for (const QString& n : ReaddirOrder(dir))
            if (c.order.contains(n)) tokens.order << n;
        // The tokens have to follow the listing the run will see, so both are turned round
        // together.
        if (c.reversed) std::reverse(tokens.order.begin(), tokens.order.end());
        SetReverseListingForTest(c.reversed);

        App().Baks = c.baks;
        // One form serves all cases, so each setting is written anew, even where the default would
        // do.
        form->RegExpFind->setChecked(c.regex);
        SetInputs(c.find, c.rep, c.filter, dir);
        *writeFaults = 0;
        SetWriteFaultForTest(c.fault);
        SetBeforeReplaceHookForTest(c.beforeReplace);
        QList<SeenBox> boxes;
        {
            // Has to exist before the click: the boxes are modal and open while mouseClick is
            // still running, so nothing after that line could answer them.
            BoxAnswerer answerer({QMessageBox::Yes});
            answerer.onBox = [&](const SeenBox& b) {
                // Only the Yes/No question triggers the case's action, at a point where the files
                // are counted but none is written yet.
                if (b.yesNo && c.atQuestion) c.atQuestion(dir);
            };
            QTest::mouseClick(form->RepBtn, Qt::LeftButton);
            boxes = answerer.seen;
        }
        // Cleared before the checks, so that an ASSERT that returns early leaves no hook behind.
        SetWriteFaultForTest({});
        SetBeforeReplaceHookForTest({});
        SetReverseListingForTest(false);

        QStringList leftovers;
        for (const QString& n : ReaddirOrder(dir))
            if (IsOwnTemporaryName(QFile::encodeName(n))) leftovers << n;
        // Empty when nothing was left. More than one such file isn't noticed here, but the
        // comparison of all names at the end catches it.
        tokens.leftover = leftovers.value(0);

        QStringList texts;
        for (const SeenBox& b : boxes) texts << b.text;
        QStringList expectedTexts;
        for (const QString& t : c.boxes) expectedTexts << tokens(t);
        // Comparing the whole lists catches a missing, extra or misplaced box as well as a wrong
        // text.
        EXPECT_EQ(texts, expectedTexts);
        // Ends the test here because last() must not be called on an empty list.
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.last().title, "Replace Operation Complete");

        QStringList expectedNames;
        for (const After& a : c.after) {
            const QString rel = tokens(a.rel);
            SCOPED_TRACE(rel.toStdString());
            expectedNames << rel;
            struct stat st {};
            // lstat describes the link itself; stat would follow it, and S_ISLNK could never hold.
            ASSERT_EQ(lstat(QFile::encodeName(dir + rel), &st), 0);
            if (a.symlink) {
                EXPECT_TRUE(S_ISLNK(st.st_mode));
                EXPECT_EQ(ReadFileBytes(dir + rel), a.bytes);
                continue;
            }
            // The mask keeps the set-user, set-group and sticky bits as well as the permissions.
            EXPECT_EQ(st.st_mode & 07777, a.mode);
            EXPECT_EQ(st.st_nlink, a.links);
            if (a.fifo) {
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                continue;
            }
            EXPECT_EQ(ReadFileBytes(dir + rel), a.bytes);
            if (notesWork) {
                // Applies to backups and kept copies too: a new file has to carry the attribute of
                // the one it came from.
                EXPECT_EQ(Note(dir + rel), "kept");
            }
        }
        // Taken from the disk and not from the table, so a file that nobody expects fails the
        // case. Both lists are sorted, as the order doesn't matter here.
        QStringList present = ReaddirOrder(dir);
        present.sort();
        expectedNames.sort();
        EXPECT_EQ(present, expectedNames);
        // The window must be back in its idle state, whatever went wrong during the run.
        EXPECT_TRUE(form->FindBtn->isEnabled() && form->StopBtn->isHidden());
    }
}

// A listed file that is no longer a regular file when a run opens it is skipped without blocking
// and named in the run's report: the replace's complete box, the box a search shows anyway, or a
// "Search Complete" box of its own.
TEST_F(DataSafetyTest, FilesThatCouldNotBeSearchedAreNamedInEveryKindOfReport) {
    struct Case {
        const char* name;
        // A pointer to a member lets the table pick the button before the form it belongs to is
        // used.
        QPushButton* RepForm::*button;
        QByteArray aAfterListing;  // a.txt's content once listed
        QList<QMessageBox::StandardButton> answers;
        QStringList boxes;
    };
    // The FIFO still counts as processed, so the reports say 2 files although only a.txt could be
    // read.
    const QString line = "\r\nWarning! 1 folder(s) or file(s) could not be searched:\r\n{root}b.txt";
    // A replace without hits shows two boxes, first the complete one with the warning and then the
    // plain one without it. Answering No gives the report of a search, as nothing was changed.
    const Case cases[] = {
        {"find with hits",
         &RepForm::FindBtn,
         "cat\n",
         {},
         {"2 files processed, 1 occurences found in 1 file(s)" + line}},
        {"find without hits", &RepForm::FindBtn, "dog\n", {}, {"No matches found in files." + line}},
        {"extract with hits",
         &RepForm::ExtrBtn,
         "cat\n",
         {},
         {"2 files processed, 1 occurences found in 1 file(s)" + line}},
        {"replace answered No",
         &RepForm::RepBtn,
         "cat\n",
         {QMessageBox::No},
         {"Replace 1 occurences in 1 file(s) ?", "2 files processed, 1 occurences found in 1 file(s)" + line}},
        {"replace without hits",
         &RepForm::RepBtn,
         "dog\n",
         {},
         {"2 files processed, 0 occurences changed in 0 file(s)" + line, "No matches found in files."}},
    };
    form->RegExpFind->setChecked(true);  // so that Extract is enabled
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString dir = root + QString("case%1/").arg(i);
        WriteFile(dir + "a.txt", "cat\n");
        WriteFile(dir + "b.txt", "cat\n");
        // The case before left this ticked; unticked, the search below lists the files of the new
        // folder.
        form->MarkedChk->setChecked(false);
        SetInputs("cat", "cow", "*.txt", dir);
        Click(form->FindBtn);
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
        // Both rows marked, as clicking their check boxes does.
        for (int r = 0; r < 2; ++r) form->ListView1->topLevelItem(r)->setCheckState(0, Qt::Checked);
        form->MarkedChk->setEnabled(true);
        form->MarkedChk->setChecked(true);
        ASSERT_TRUE(form->MarkedChk->isChecked() && form->MarkedChk->isEnabled());

        // From here on the disk disagrees with the list. As the next run works from the marked
        // rows, it meets the FIFO when it opens b.txt and not while listing. With "dog" in a.txt
        // it finds no hit at all.
        WriteFile(dir + "a.txt", c.aAfterListing);
        ASSERT_EQ(unlink(QFile::encodeName(dir + "b.txt")), 0);
        ASSERT_EQ(mkfifo(QFile::encodeName(dir + "b.txt"), 0600), 0);
        const QList<SeenBox> boxes = Click(form->*c.button, c.answers);
        QStringList texts, expected;
        for (const SeenBox& b : boxes) texts << b.text;
        for (const QString& t : c.boxes) expected << Tokens{dir, {}, {}}(t);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(boxes.last().icon, QMessageBox::Information);
        EXPECT_EQ(boxes.last().title, "Search Complete");
        EXPECT_TRUE(form->FindBtn->isEnabled() && form->StopBtn->isHidden());
    }
}

namespace {

// Standard error goes to a file while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& file) : path_(QFile::encodeName(file)) {
        // Text still buffered belongs to the old destination and has to leave before the
        // descriptor is switched.
        std::fflush(stderr);
        // A second descriptor for the old target; dup2 below closes the original, so this is the
        // only way back.
        saved_ = dup(STDERR_FILENO);
        // Truncating lets cases share one path without reading each other's messages.
        const int fd = open(path_.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrCapture() { Stop(); }
    // Puts standard error back and gives what was written meanwhile.
    QByteArray Stop() {
        // Makes a second call harmless: once saved_ is -1, the destructor after an explicit Stop
        // switches nothing back and just reads the file again.
        if (saved_ >= 0) {
            // Flushed while the file is still in place; later, the buffered text would go to the
            // real standard error and be missing from the result.
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        QFile f(QFile::decodeName(path_));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QByteArray path_;
    int saved_ = -1;
};

class EndSignalTest : public DataSafetyTest {
protected:
    void TearDown() override {
        // Takes the handlers away even after an early return, before the inherited part clears the
        // hooks.
        RemoveEndSignals();
        DataSafetyTest::TearDown();
    }
};

}  // namespace

// A signal that tells the program to end stops a run as Stop does, after the file in hand is
// finished, and closes the program with its settings saved; no message waits for a user once it
// came (they go to standard error).
TEST_F(EndSignalTest, EndsARunAsStopDoesAndClosesTheProgram) {
    enum class At { InPlaceRewrite, Question, NoRun };
    struct Case {
        const char* name;
        int signal;
        At at;
        // What a.txt and b.txt hold at the end. In the first case the signal comes while a.txt is
        // in hand, so a.txt is finished ("dog") and b.txt is never begun ("cat").
        QByteArray aAfter, bAfter;
        QStringList messages;  // what went to standard error
    };
    const Case cases[] = {
        {"SIGTERM during the in-place rewrite of the first file",
         SIGTERM,
         At::InPlaceRewrite,
         "dog\n",
         "cat\n",
         {"Scrivelmoor: Replace operation stopped. Any replacements already made will not be undone.",
          "Replace Operation Complete: 1 files processed, 1 occurences changed in 1 file(s)"}},
        {"SIGINT while the question is open: answered No", SIGINT, At::Question, "cat\n", "cat\n",
         {"Scrivelmoor: Search operation stopped."}},
        {"SIGHUP without a run", SIGHUP, At::NoRun, "cat\n", "cat\n", {}},
    };
    const QString hive = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/Scrivelmoor/registry/HKEY_CURRENT_USER.reg";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0) {
            // The signal of the case before closed the program and its form, so the inherited
            // pointer no longer leads anywhere. The program is started again and the new form
            // fetched.
            Main({});
            form = RepForm::Existing();
            ASSERT_NE(form, nullptr);
            form->SplashTimer->stop();
        }
        const QString dir = root + QString("case%1/").arg(i);
        WriteFile(dir + "a.txt", "cat\n");
        // The second name is what makes the program rewrite a.txt in place. It doesn't match
        // *.txt, so the question still counts two files.
        ASSERT_EQ(link(QFile::encodeName(dir + "a.txt"), QFile::encodeName(dir + "other.dat")), 0);
        WriteFile(dir + "b.txt", "cat\n");
        // a.txt comes first, so that the signal comes with one file still to do.
        SetReverseListingForTest(ReaddirOrder(dir).indexOf("a.txt") > ReaddirOrder(dir).indexOf("b.txt"));
        // Has to come before any raise: the default action of these three signals would end the
        // test program itself.
        InstallEndSignals();
        form->MarkedChk->setChecked(false);
        form->RegExpFind->setChecked(false);
        SetInputs("cat", "dog", "*.txt", dir);
        App().Fname = QString("Font %1").arg(i);  // saved only if the settings are
        // With the old file gone, the font name looked for at the end can only come from settings
        // saved when this case closed the program.
        QFile::remove(hive);

        StderrCapture capture(tmp.path() + "/stderr.txt");
        QList<SeenBox> boxes;
        if (c.at == At::NoRun) {
            ASSERT_EQ(raise(c.signal), 0);
        } else {
            SetBeforeReplaceHookForTest([&](const QString& path) {
                if (c.at == At::InPlaceRewrite && path.endsWith("/a.txt")) raise(c.signal);
            });
            // The question is left open for the signal to answer; every other box is answered.
            bool raised = false;
            // Needed because mouseClick returns only after the run: the timer works inside the
            // event loops of the modal boxes.
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // The property marks a box as dealt with, so that a timer firing every 2 ms
                // records and answers it once.
                if (!box || !box->isVisible() || box->property("seen").toBool()) return;
                box->setProperty("seen", true);
                boxes.append({box->windowTitle(), box->text(), box->icon(), box->button(QMessageBox::Yes) != nullptr});
                if (c.at == At::Question && !raised) {
                    raised = true;
                    raise(c.signal);
                    // Leaves the box without a click. It is up to the signal to close it, and the
                    // unchanged files show that this counted as No.
                    return;
                }
                box->button(boxes.last().yesNo ? QMessageBox::Yes : QMessageBox::Ok)->click();
            });
            poll.start(2);
            QTest::mouseClick(form->RepBtn, Qt::LeftButton);
        }
        // The signal only sets the closing in motion; the form goes away while events are
        // processed, so the test has to wait for it.
        EXPECT_TRUE(WaitUntil([] { return RepForm::Existing() == nullptr; }));
        // Objects given to deleteLater would otherwise stay until control returns to an event
        // loop, so they are deleted here, before the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QByteArray err = capture.Stop();
        SetBeforeReplaceHookForTest({});
        SetReverseListingForTest(false);
        RemoveEndSignals();

        QStringList boxTexts;
        for (const SeenBox& b : boxes) boxTexts << b.text;
        // The question is the only box allowed. Messages that follow the signal belong on standard
        // error, where a box would wait for a user.
        EXPECT_EQ(boxTexts, c.at == At::NoRun ? QStringList() : QStringList{"Replace 2 occurences in 2 file(s) ?"});
        QStringList messages = QString::fromLocal8Bit(err).split('\n', Qt::SkipEmptyParts);
        // Drops lines that Qt's platform plugin writes itself, so that only the program's own
        // messages are compared.
        messages.removeIf([](const QString& l) { return l.startsWith("This plugin does not support"); });
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(ReadFileBytes(dir + "a.txt"), c.aAfter);
        EXPECT_EQ(ReadFileBytes(dir + "other.dat"), c.aAfter);
        // Still two names for one file: the text was changed in place, or left alone, and not
        // replaced through a rename.
        EXPECT_EQ(StatOf(dir + "a.txt").st_nlink, nlink_t(2));
        EXPECT_EQ(ReadFileBytes(dir + "b.txt"), c.bAfter);
        EXPECT_TRUE(App().ShuttingDown);
        EXPECT_EQ(LoadedForms::Instance().Count(), 0);
        // The name carries the case's number, so it can't stem from settings that an earlier case
        // saved.
        EXPECT_TRUE(ReadFileBytes(hive).contains(QString("Font %1").arg(i).toUtf8()));
    }
}
