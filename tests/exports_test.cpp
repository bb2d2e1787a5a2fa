/*
 * Saves the match list, the preview and the extracted text, and checks both what the user sees and
 * what lands on the disk. A hook stands in for the file dialog: it returns a prepared path and
 * records each request, while a box answerer collects the messages. A search has to fill the match
 * list before it can be exported. The last two tests repeat the saves on files and folders that
 * refuse writing, first by mode bits and then in a second process under another user.
 */
#include "platform/file_dialog.h"
#include "platform/rich_text_box.h"
#include "platform/rtf_reader.h"
#include "tests/run_fixture.h"
#include "ui/main/extract_form.h"
#include "ui/main/rich_text_save.h"
#include <QHash>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>
#include <QAction>

namespace {

// Answers every file dialog with `answer`, noting what was asked.
struct DialogAnswerer {
    // The hook captures this object, so it must stay in place while dialogs can open and must not
    // be copied. The destructor sets an empty hook again.
    explicit DialogAnswerer(QString a) : answer(std::move(a)) {
        SetDialogHookForTest([this](const DialogRequest& r) {
            asked.append(r);
            return answer;
        });
    }
    ~DialogAnswerer() { SetDialogHookForTest({}); }
    QString answer;
    // Empty after an action means that no dialog was opened at all.
    QList<DialogRequest> asked;
};

class Exports : public RunTest {
protected:
    // Two files with hits, one of them with a comma in its name.
    void FindTwoFiles() {
        WriteFile(P("a,b.txt"), "lorem\r\n");
        // The Cyrillic folder name lets the tests see that paths are written as UTF-8.
        WriteFile(P("Путь/c.txt"), "lorem lorem\r\n");
        SetInputs(QStringLiteral("lorem"));
        Click(form->FindBtn);
        // A failed ASSERT leaves just this helper; the calling test goes on.
        ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    }
    // Returns the boxes shown while the action ran. A test that expects a file dialog must have
    // its DialogAnswerer in place before the call.
    QList<SeenBox> Trigger(QAction* item) {
        BoxAnswerer boxes;
        item->trigger();
        return boxes.seen;
    }
    QString out() const { return tmp.path() + "/out"; }
};

TEST_F(Exports, MatchListIsAHeaderAndOneLinePerRowInUtf8WithCrLf) {
    FindTwoFiles();
    DialogAnswerer dialog(out() + ".csv");
    const QList<SeenBox> boxes = Trigger(form->mExportMatch);
    ASSERT_EQ(dialog.asked.size(), 1);
    EXPECT_EQ(dialog.asked[0].kind, DialogRequest::Kind::Save);
    EXPECT_EQ(dialog.asked[0].nameFilters, QStringList({"CSV files (*.csv)", "All files (*)"}));
    EXPECT_EQ(dialog.asked[0].defaultSuffix, "txt");
    EXPECT_EQ(dialog.asked[0].startFolder, QDir::homePath());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, out() + ".csv log file created.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);

    const QByteArray bytes = ReadFileBytes(out() + ".csv");
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // three lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "File Name,Path,Matches,File Size,Modified");
    for (int r = 0; r < 2; ++r) {
        const QTreeWidgetItem* row = form->ListView1->topLevelItem(r);
        // Compared with the texts the list shows, row by row, so the file has to keep the list's
        // order as well as its wording.
        EXPECT_EQ(lines[r + 1],
                  QStringList({row->text(0), row->text(1), row->text(2), row->text(3), row->text(4)}).join(','));
    }
    EXPECT_TRUE(lines.filter("a,b.txt").value(0).startsWith("a,b.txt," + root + ","));
    // The comma inside the name is written as it stands, without quotes: four separators and that
    // one make 5.
    EXPECT_EQ(lines.filter("a,b.txt").value(0).count(','), 5);  // six fields
    EXPECT_TRUE(bytes.contains(QStringLiteral("Путь/").toUtf8()));
    EXPECT_FALSE(bytes.contains('\n' + QByteArray("\n")));
}

TEST_F(Exports, MatchListWithoutRowsOrCancelledWritesNothing) {
    {
        // Kept in its own block so that its destructor clears the hook before the next answerer
        // sets one. The other way round, the hook still needed would be cleared.
        DialogAnswerer dialog(out());
        const QList<SeenBox> boxes = Trigger(form->mExportMatch);
        EXPECT_TRUE(dialog.asked.isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "No Results to Export.");
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }
    FindTwoFiles();
    // An empty path stands for a dialog the user cancelled: it is asked once, and then neither a
    // box nor a file follows.
    DialogAnswerer cancelled{QString()};
    EXPECT_TRUE(Trigger(form->mExportMatch).isEmpty());
    EXPECT_EQ(cancelled.asked.size(), 1);
    EXPECT_FALSE(QFile::exists(out()));
}

TEST_F(Exports, MatchListThatCannotBeWrittenIsReportedAndKeepsTheOldFile) {
    FindTwoFiles();
    WriteFile(out(), "old");
    // The path runs through a regular file as if it were a folder. That fails for root too, so the
    // test does not depend on who runs it.
    DialogAnswerer dialog(out() + "/inside-a-file.csv");
    const QList<SeenBox> boxes = Trigger(form->mExportMatch);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error exporting log file!");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(ReadFileBytes(out()), "old");
}

TEST_F(Exports, PreviewIsRtfOnlyForANameEndingInLowerCaseRtf) {
    FindTwoFiles();
    Click(form->FindBtn);
    const QString shown = form->RTB1->Text();
    ASSERT_FALSE(shown.isEmpty());
    struct Case {
        const char* name;
        bool rtf;
    };
    // The last three letters decide, and their case counts: "reportrtf" is saved as RTF without a
    // dot, while "Report.RTF" is saved as plain text.
    const Case cases[] = {
        {"report.rtf", true}, {"reportrtf", true}, {"Report.RTF", false}, {"report.txt", false}, {"report.Rtf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRtfFileName(c.name), c.rtf);
        const QString path = tmp.path() + "/" + c.name;
        DialogAnswerer dialog(path);
        EXPECT_TRUE(Trigger(form->mExportDetail).isEmpty());  // nothing shown after a save
        ASSERT_EQ(dialog.asked.size(), 1);
        EXPECT_EQ(dialog.asked[0].nameFilters, QStringList({"Rich Text files (*.rtf)", "Plain Text files (*.txt)"}));
        EXPECT_EQ(dialog.asked[0].defaultSuffix, "rtf");
        const QByteArray bytes = ReadFileBytes(path);
        // RTF bytes hold markup and cannot be compared with the preview directly, so they are read
        // back into text first. The plain file has to equal the preview as it is.
        if (c.rtf) {
            EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
            EXPECT_EQ(ReadRtf(bytes, {})->text, shown);
        } else {
            EXPECT_EQ(QString::fromUtf8(bytes), shown);  // every character, the non-Latin path too
        }
    }
}

TEST_F(Exports, EmptyPreviewAndFailedPreviewSave) {
    form->RTB1->Clear();
    {
        DialogAnswerer dialog(out());
        const QList<SeenBox> boxes = Trigger(form->mExportDetail);
        EXPECT_TRUE(dialog.asked.isEmpty());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, "Nothing to Export.");
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }
    form->RTB1->SetText(QStringLiteral("kept text"));
    // The missing folder makes the save fail for any user. The message has to name both the path
    // and the system's reason.
    const QString path = tmp.path() + "/no such folder/x.rtf";
    DialogAnswerer dialog(path);
    const QList<SeenBox> boxes = Trigger(form->mExportDetail);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains("No such file or directory")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    // A failed save must not cost the user the text in the preview.
    EXPECT_EQ(form->RTB1->Text(), "kept text");
    EXPECT_TRUE(form->isVisible());
}

// Every file written on the user's command follows the rewrite rules: a file the user may not
// write is refused with the window's failure message, a hard-linked file is rewritten in place
// for every name, and a writable file in a folder the user may not write is written in place.
// Root is refused by no permission, so the unwritable file and folder are made so by their mode
// bits, which bind root too.
TEST_F(Exports, SavesFollowTheRewriteRules) {
    FindTwoFiles();
    // Instance is called here so that the form exists by the time the last save reaches it through
    // Existing.
    ExtractForm::Instance()->ExtTxt->SetText(QStringLiteral("extracted"));
    struct Save {
        const char* what;
        const char* name;
        std::function<void()> trigger;
        QString failure;  // the start of the message of a refused save
        // The match list confirms a successful save with a box; the other saves stay silent.
        bool reportsSuccess;
    };
    const Save saves[] = {
        {"match list", "list.csv", [&] { form->mExportMatch->trigger(); }, "Error exporting log file!", true},
        {"preview as RTF", "preview.rtf", [&] { form->mExportDetail->trigger(); }, "Could not save the file", false},
        {"preview as text", "preview.txt", [&] { form->mExportDetail->trigger(); }, "Could not save the file", false},
        {"extracted text",
         "extracted.txt",
         [] { QTest::mouseClick(ExtractForm::Existing()->SaveBtn, Qt::LeftButton); },
         "Could not save the file",
         false},
    };
    enum class Target { ReadOnly, HardLinked, InReadOnlyFolder };
    for (const Save& save : saves) {
        for (const Target target : {Target::ReadOnly, Target::HardLinked, Target::InReadOnlyFolder}) {
            SCOPED_TRACE(std::string(save.what) + " " + std::to_string(int(target)));
            const QString folder = tmp.path() + "/saves";
            // Write permission on the folder comes back first, since a folder at 0555 would not
            // let an ordinary user remove its files.
            if (QFileInfo::exists(folder)) ::chmod(QFile::encodeName(folder).constData(), 0755);
            QDir(folder).removeRecursively();
            const QString path = folder + "/" + save.name;
            WriteFile(path, "old");
            const QByteArray file = QFile::encodeName(path);
            // The mode is changed after the old content is written, which a read-only file would
            // have refused to an ordinary user.
            if (target == Target::ReadOnly) {
                ASSERT_EQ(::chmod(file.constData(), 0444), 0);
            }
            if (target == Target::HardLinked) {
                ASSERT_EQ(::link(file.constData(), file + ".other"), 0);
            }
            if (target == Target::InReadOnlyFolder) {
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
            }
            // Noted after the set-up and before the save. The same number afterwards means the
            // file was written in place; a new file renamed over it would have another inode and
            // would cut the tie to a hard link.
            const ino_t inode = StatOf(path).st_ino;

            DialogAnswerer dialog(path);
            BoxAnswerer boxes;
            save.trigger();
            ASSERT_EQ(dialog.asked.size(), 1);
            const QByteArray after = ReadFileBytes(path);
            if (target == Target::ReadOnly) {
                ASSERT_EQ(boxes.seen.size(), 1);
                EXPECT_TRUE(boxes.seen[0].text.startsWith(save.failure)) << boxes.seen[0].text.toStdString();
                EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
                EXPECT_EQ(after, "old");
                // The refused save may not loosen the mode to get its way.
                EXPECT_EQ(FileMode(path), 0444u);
            } else {
                EXPECT_EQ(boxes.seen.size(), save.reportsSuccess ? 1 : 0);
                EXPECT_NE(after, "old");
                EXPECT_FALSE(after.isEmpty());
            }
            EXPECT_EQ(StatOf(path).st_ino, inode) << "never replaced by a rename";
            if (target == Target::HardLinked) {
                EXPECT_EQ(ReadFileBytes(path + ".other"), after);
            }
            // Hidden files are listed too, so a temporary file left behind would raise the count.
            // Just the target and, for the hard link, its second name may be there.
            const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(names.size(), target == Target::HardLinked ? 2 : 1) << names.join(' ').toStdString();
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        }
    }
}

// Names the environment variable that carries the folder to the second process. Its being set is
// also what tells that process which half of the test to run.
constexpr char kOtherUserSaves[] = "SCRIVELMOOR_OTHER_USER_SAVES";

// The same rules where the system, not the mode bits, refuses: the saves run as another user
// over root's folder. Root may write everything, so this test starts itself again as "nobody".
TEST_F(Exports, AsAnotherUserSavesFollowTheRewriteRules) {
    // The names steer both halves of the test: "locked" marks a save that must be refused, ".csv"
    // goes through the match list and ".txt" through the extraction form.
    const QStringList names = {"locked.csv", "own/linked.csv", "mine.csv", "locked.txt", "mine.txt"};
    const QString childFolder = qEnvironmentVariable(kOtherUserSaves);
    if (!childFolder.isEmpty()) {  // the copy running as the other user
        FindTwoFiles();
        ExtractForm::Instance()->ExtTxt->SetText(QStringLiteral("extracted"));
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            const QString path = childFolder + "/" + name;
            DialogAnswerer dialog(path);
            BoxAnswerer boxes;
            if (name.endsWith(".csv")) form->mExportMatch->trigger();
            else QTest::mouseClick(ExtractForm::Existing()->SaveBtn, Qt::LeftButton);
            ASSERT_EQ(dialog.asked.size(), 1);
            const bool refused = name.startsWith("locked");
            if (name.endsWith(".csv")) {
                ASSERT_EQ(boxes.seen.size(), 1);
                EXPECT_EQ(boxes.seen[0].text, refused ? "Error exporting log file!" : path + " log file created.");
            } else if (refused) {
                ASSERT_EQ(boxes.seen.size(), 1);
                EXPECT_EQ(boxes.seen[0].text, "Could not save the file \"" + path + "\": Permission denied.");
            } else {
                EXPECT_TRUE(boxes.seen.isEmpty());
            }
        }
        // The second process ends here. What reached the disk is checked by the first one, which
        // knows the inodes from before the saves.
        return;
    }

    uid_t uid;
    gid_t gid;
    // NobodyIds is not called without root, leaving the ids unset. That does no harm, because the
    // skip returns before they are read.
    if (geteuid() != 0 || !NobodyIds(uid, gid)) GTEST_SKIP() << "needs root and a user \"nobody\"";
    // Root's folder, which the other user may not write, holding root's file that they may not
    // write, their own file, and a folder of theirs with a file of two names.
    const QString folder = tmp.path() + "/saves";
    // Lets the other user pass through the temporary folder to the files below it.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()), 0755), 0);
    for (const QString& name : names) WriteFile(folder + "/" + name, "old");
    ASSERT_EQ(::link(QFile::encodeName(folder + "/own/linked.csv"), QFile::encodeName(folder + "/own/other")), 0);
    // "own/other" needs no entry: it is a second name of the same inode as "own/linked.csv", and
    // the owner belongs to the inode. The locked files are left out and stay with root.
    for (const QString& name : {QString("own"), QString("own/linked.csv"), QString("mine.csv"), QString("mine.txt")})
        ASSERT_EQ(::chown(QFile::encodeName(folder + "/" + name), uid, gid), 0);
    QHash<QString, ino_t> inodes;
    // Taken before the second process starts, for comparison with the state it leaves.
    for (const QString& name : names) inodes[name] = StatOf(folder + "/" + name).st_ino;

    // The text must match this test's own suite and name, so change both together. The variable
    // sends the started copy into the branch at the top.
    const OtherUserRun run =
        RunTestAsNobody("Exports.AsAnotherUserSavesFollowTheRewriteRules", {{kOtherUserSaves, folder}});
    // A run that could not be made counts as skipped, not as failed.
    if (!run.skip.isEmpty()) GTEST_SKIP() << run.skip.toStdString();
    EXPECT_TRUE(run.passed) << run.output.constData();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder + "/" + name;
        const QByteArray bytes = ReadFileBytes(path);
        if (name.startsWith("locked")) EXPECT_EQ(bytes, "old");
        else if (name.endsWith(".csv")) EXPECT_TRUE(bytes.startsWith("File Name,Path,"));
        else EXPECT_EQ(bytes, "extracted");
        EXPECT_EQ(StatOf(path).st_ino, inodes[name]);
        // Writing in place keeps the owner: 0 for root's locked files, the other user's id for the
        // rest.
        EXPECT_EQ(StatOf(path).st_uid, name.startsWith("locked") ? 0u : uid);
    }
    // Both names must show the new content, so the link survived the save.
    EXPECT_EQ(ReadFileBytes(folder + "/own/other"), ReadFileBytes(folder + "/own/linked.csv"));
    // The exact listing, hidden entries included, shows that the saves added and removed nothing.
    // Sorting by name makes the order fixed.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"locked.csv", "locked.txt", "mine.csv", "mine.txt", "own"}));
    EXPECT_EQ(QDir(folder + "/own").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"linked.csv", "other"}));
}

}  // namespace
