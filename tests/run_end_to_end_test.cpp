/*
 * Runs finds, replaces and extracts through the main window and compares what the user sees with
 * what is left on disk. A test writes its files, fills the boxes, presses a button, and then
 * checks the message boxes it collected, the status line, the rows and the file bytes. The run is
 * over when the click returns, so anything that must happen in the middle of one comes from a
 * zero-interval timer, which fires while the run processes events. Fault hooks, the match limit
 * and the worker count live outside the window, so a test that changes them also sets them back.
 */
#include "engine/find_replace_run.h"
#include "engine/file_scan.h"
#include "engine/read_ahead.h"
#include "platform/reg_exp.h"
#include "platform/safe_write.h"
#include "tests/base/worker_latch.h"
#include "tests/run_fixture.h"
#include "ui/main/extract_form.h"
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include "platform/rich_text_box.h"
#include <sys/stat.h>

namespace {

// Five files of which two hold 4 and 3 hits of "cat".
void WriteFiveFiles(const QString& root) {
    // The hits add up to 4 + 3 = 7 in 2 of 5 files, the numbers that the messages below spell out.
    // Changing a file here changes those texts too.
    WriteFile(root + "a.txt", "cat cat cat cat\r\n");
    WriteFile(root + "b.txt", "dog\r\n");
    WriteFile(root + "sub/c.txt", "a cat, a cat and a cat\n");
    WriteFile(root + "sub/d.txt", "nothing here\n");
    WriteFile(root + "sub/e.txt", "bird\n");
}

// Idle means that the buttons, the list and the File menu are enabled again and Stop is hidden.
// isHidden() reads the button's own flag, so the result does not depend on the window being shown.
bool IsIdle(RepForm* form) {
    return form->FindBtn->isEnabled() && form->RepBtn->isEnabled() && form->OptBtn->isEnabled() &&
           form->StopBtn->isHidden() && form->ListView1->isEnabled() && form->mnuFile->menuAction()->isEnabled();
}

}  // namespace

// The counting pass comes first and its totals go into the question; the writing pass starts after
// Yes and ends with the report. That gives two boxes in this order.
TEST_F(RunTest, ReplaceAnsweredYesRewritesTheFilesWithHits) {
    WriteFiveFiles(root);
    SetInputs("cat", "cow");
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes, QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Replace 7 occurences in 2 file(s) ?");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[0].title, "Scrivelmoor");
    EXPECT_TRUE(boxes[0].yesNo);
    EXPECT_EQ(boxes[1].text, "5 files processed, 7 occurences changed in 2 file(s)");
    EXPECT_EQ(boxes[1].title, "Replace Operation Complete");
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    EXPECT_EQ(form->StatusText(), "5 files processed, 7 occurences changed in 2 file(s)");
    EXPECT_EQ(RowNames(), (QStringList{"a.txt", "c.txt"}));
    // Column 2 holds the hit count and column 1 the folder with its trailing slash.
    EXPECT_EQ(form->ListView1->topLevelItem(0)->text(2), "4");
    EXPECT_EQ(form->ListView1->topLevelItem(1)->text(1), root + "sub/");
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "cow cow cow cow\r\n");
    EXPECT_EQ(ReadFileBytes(P("sub/c.txt")), "a cow, a cow and a cow\n");
    EXPECT_EQ(ReadFileBytes(P("b.txt")), "dog\r\n");
    // This test does not turn on App().Baks, so a replace must not leave a backup behind.
    EXPECT_FALSE(QFileInfo::exists(P("a.bak")));
    // After a replace the last pattern is the replacement, because that is the text now found in
    // the files. When the question is answered No it stays the find text.
    EXPECT_EQ(App().LastPattern, "cow");
    EXPECT_EQ(form->RepText->itemText(0), "cow");
    EXPECT_EQ(form->FindText->itemText(0), "cat");
    EXPECT_EQ(form->StartDir->itemText(0), root);
    EXPECT_EQ(form->FilterCombo->itemText(0), "*.txt");
    EXPECT_TRUE(IsIdle(form));
}

// With No the totals of the counting pass become the result: the status says "found" instead of
// "changed", no report box follows, and the rows stay listed.
TEST_F(RunTest, ReplaceAnsweredNoEndsAsASearch) {
    WriteFiveFiles(root);
    SetInputs("cat", "cow");
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::No});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(form->StatusText(), "5 files processed, 7 occurences found in 2 file(s)");
    EXPECT_EQ(RowNames(), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "cat cat cat cat\r\n");
    // The replacement was not used, so it does not enter the history, while the find text does.
    EXPECT_EQ(form->RepText->count(), 0);
    EXPECT_EQ(form->FindText->itemText(0), "cat");
    EXPECT_EQ(App().LastPattern, "cat");
}

TEST_F(RunTest, ReportsOfRunsWithoutHitsOrFiles) {
    struct Case {
        const char* name;
        bool replace;
        QString filter;
        QString status;
        QStringList texts;
    };
    // A replace without hits skips the question but still gives its report before the "No matches"
    // box. A find puts its totals in the status line alone, so it shows one box.
    const Case cases[] = {
        {"replace without a hit",
         true,
         "*.txt",
         "5 files processed, 0 occurences changed in 0 file(s)",
         {"5 files processed, 0 occurences changed in 0 file(s)", "No matches found in files."}},
        {"find without a hit",
         false,
         "*.txt",
         "5 files processed, 0 occurences found in 0 file(s)",
         {"No matches found in files."}},
        {"no candidate file",
         false,
         "*.none",
         "0 files processed, 0 occurences found in 0 file(s)",
         {"No files found in search path matching filter."}},
    };
    WriteFiveFiles(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The replacement is filled in for the finds too, so the history count after the loop
        // shows that a find does not store it.
        SetInputs("zebra", "horse", c.filter);
        const QList<SeenBox> boxes = Click(c.replace ? form->RepBtn : form->FindBtn);
        QStringList texts;
        for (const SeenBox& b : boxes) texts << b.text;
        EXPECT_EQ(texts, c.texts);
        // boxes.last() needs a non-empty list. Each case here expects at least one box.
        EXPECT_EQ(boxes.last().title, "Search Complete");
        EXPECT_EQ(boxes.last().icon, QMessageBox::Information);
        EXPECT_EQ(form->StatusText(), c.status);
        EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
    }
    // Only the replace that reached its writing pass adds its replacement to the history.
    EXPECT_EQ(form->RepText->count(), 1);
}

// A case may carry a second mistake that is checked later: the first two also have an empty
// filter, yet the pattern error and the empty replacement question must come up instead of the
// filter message.
TEST_F(RunTest, InputChecksComeInOrderAndChangeNothing) {
    struct Case {
        const char* name;
        bool regex, wholeWords, replace;
        QString find, rep, filter, dir;
        QString text;
        QMessageBox::Icon icon;
    };
    // This folder is not created, so the path is well formed but leads nowhere.
    const QString missing = root + "missing/";
    const Case cases[] = {
        {"invalid pattern before the filter",
         true,
         false,
         false,
         "(",
         "",
         "",
         root,
         "Regular Expression is invalid - please check syntax.",
         QMessageBox::Information},
        {"empty replacement question",
         false,
         true,
         true,
         "cat",
         "",
         "",
         root,
         "\\bcat\\b\r\n\r\nYou have chosen to replace this with nothing. Sure?",
         QMessageBox::Question},
        {"empty filter",
         false,
         false,
         false,
         "cat",
         "",
         "",
         root,
         "Please enter a valid file type filter (eg. *.txt)",
         QMessageBox::Information},
        {"empty start folder",
         false,
         false,
         false,
         "cat",
         "",
         "*.txt",
         "",
         "Missing or invalid start location",
         QMessageBox::Information},
        {"missing start folder",
         false,
         false,
         false,
         "cat",
         "",
         "*.txt",
         missing,
         "Missing or invalid start location",
         QMessageBox::Information},
    };
    WriteFiveFiles(root);
    // A good find first fills the list with two rows. A refused run must leave them there, which
    // shows that the checks come before the list is cleared.
    SetInputs("cat");
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->RegExpFind->setChecked(c.regex);
        form->WholeWordsChk->setChecked(c.wholeWords);
        form->FindText->setEditText(c.find);
        form->RepText->setEditText(c.rep);
        form->FilterCombo->setEditText(c.filter);
        form->StartDir->setEditText(c.dir);
        // A marker text: if a refused run wrote anything to the status line, it would be gone.
        form->SetStatusText("before");
        // The No is meant for the empty replacement question, where it ends the run before the
        // filter is looked at. The other cases show a plain message.
        const QList<SeenBox> boxes = Click(c.replace ? form->RepBtn : form->FindBtn, {QMessageBox::No});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].icon, c.icon);
        EXPECT_EQ(form->StatusText(), "before");
        EXPECT_EQ(form->ListView1->topLevelItemCount(), 2);
        EXPECT_TRUE(IsIdle(form));
    }
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "cat cat cat cat\r\n");
}

// Checking goes through the whole queue before any file is touched: the bad second pattern gives a
// single box, and the next run still finds the text "ab" as it was written.
TEST_F(RunTest, QueuedPatternsAreCheckedInTurnAndAppliedInTurn) {
    WriteFile(P("ab.txt"), "ab");
    form->BatchLbl->show();  // queue mode
    App().BatchFinds = {"a", "(", "b"};
    App().BatchReps = {"b", "x", "c"};
    form->RegExpFind->setChecked(true);
    // While the queue is in use the typed texts must not take part, neither in the matching nor in
    // the histories checked at the end.
    SetInputs("ignored", "ignored");
    QList<SeenBox> boxes = Click(form->RepBtn);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Regular Expression is invalid - please check syntax.");

    App().BatchFinds = {"a", "b"};
    App().BatchReps = {"b", "c"};
    boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    // The question counts against the text on disk: "ab" holds one "a" and one "b", so 2.
    EXPECT_EQ(boxes[0].text, "Replace 2 occurences in 1 file(s) ?");
    // The writing pass applies each pair to the result of the one before: a to b turns "ab" into
    // "bb" (1 change), then b to c turns that into "cc" (2 changes), 3 in all. The report may
    // therefore name more than the question did.
    EXPECT_EQ(boxes[1].text, "1 files processed, 3 occurences changed in 1 file(s)");
    EXPECT_EQ(ReadFileBytes(P("ab.txt")), "cc");
    // A queued run leaves the last pattern and the find and replace histories empty; the start
    // folder is still remembered.
    EXPECT_EQ(App().LastPattern, "");
    EXPECT_EQ(form->FindText->count(), 0);
    EXPECT_EQ(form->RepText->count(), 0);
    EXPECT_EQ(form->StartDir->count(), 1);
}

TEST_F(RunTest, StopWhileTheFileListIsBuilt) {
    for (int i = 0; i < 250; ++i) WriteFile(P(QString("f%1.txt").arg(i)), "cat\n");
    SetInputs("cat");
    QTimer stopper;
    // The handler presses Stop as soon as the button shows, which is while the files are still
    // being listed and none has been searched.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (form->StopBtn->isVisible()) QTest::mouseClick(form->StopBtn, Qt::LeftButton);
    });
    stopper.start(0);
    const QList<SeenBox> boxes = Click(form->FindBtn);
    QStringList texts;
    for (const SeenBox& b : boxes) texts << b.text;
    // A stopped listing counts as an empty one, so the "No files found" message follows the stop
    // message although 250 files match the filter.
    EXPECT_EQ(texts, (QStringList{"Search operation stopped.", "No files found in search path matching filter."}));
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 0);
}

TEST_F(RunTest, StopDuringTheWritingPassKeepsWhatWasWritten) {
    for (const char* n : {"1.txt", "2.txt", "3.txt", "4.txt"}) WriteFile(P(n), "cat cat\n");
    SetInputs("cat", "dog");
    QStringList written;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        const QString status = form->StatusText();
        // Several ticks can see the same status, so distinct texts are collected. The second one
        // means that the writing pass has moved on to another file, and Stop is pressed there.
        if (status.startsWith("Replacing:") && !written.contains(status)) {
            written << status;
            if (written.size() == 2) QTest::mouseClick(form->StopBtn, Qt::LeftButton);
        }
    });
    stopper.start(0);
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1].text, "Replace operation stopped. Any replacements already made will not be undone.");
    // Two files with two hits each were finished before the stop took effect, hence 4. The report
    // covers what was written and not what the question had promised.
    EXPECT_EQ(boxes[2].text, "2 files processed, 4 occurences changed in 2 file(s)");
    // Counts the files with new text without saying which they are, so the test does not depend on
    // the order in which the folder is listed.
    int rewritten = 0;
    for (const char* n : {"1.txt", "2.txt", "3.txt", "4.txt"}) rewritten += ReadFileBytes(P(n)) == "dog dog\n";
    EXPECT_EQ(rewritten, 2);
}

// Stop pressed while the writing pass works out a file's new text: the file is never written,
// the replace reports as stopped, the window goes idle at once, and the next run works as usual.
TEST_F(RunTest, StopDuringAFilesReplaceLeavesItWholeAndOld) {
    WriteFile(P("a.txt"), "cat\n");
    WriteFile(P("sub/b.txt"), "cat cat\n");  // a subfolder's files come after the start folder's
    // A failed ASSERT returns from the test at once. Clearing the hook in a destructor covers that
    // way out too, so it cannot reach a later test.
    struct NoFault {
        ~NoFault() { SetReadFaultForTest({}); }
    } noFault;
    WorkerLatch latch("b.txt", 1);  // its read in the counting pass goes through
    SetReadFaultForTest(latch.Hook());
    SetInputs("cat", "dog");
    QTimer poll;
    // Stop is pressed once the latch holds the second read of b.txt, which belongs to the writing
    // pass. By then a.txt has been written.
    PressStopWhen(poll, [&] { return latch.Holding(); });
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
    // The click has returned while the latch still holds the read, which proves that the window
    // did not wait for it. Releasing the latch before this check would make it meaningless.
    EXPECT_TRUE(latch.Holding()) << "the run waited for the file's new text";
    latch.Release();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[1].text, "Replace operation stopped. Any replacements already made will not be undone.");
    // The report covers a.txt alone, with its single hit. The file that was given up counts
    // neither as processed nor as changed, and its row is missing from the list.
    EXPECT_EQ(boxes[2].text, "1 files processed, 1 occurences changed in 1 file(s)");
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "dog\n");
    EXPECT_EQ(ReadFileBytes(P("sub/b.txt")), "cat cat\n");
    EXPECT_EQ(RowNames(), QStringList{"a.txt"});
    EXPECT_TRUE(IsIdle(form));

    // Without the hook b.txt is read normally again, so the second run can reach its end.
    SetReadFaultForTest({});
    const QList<SeenBox> again = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(again.size(), 2);
    // a.txt already reads "dog" and has no hit left, so both files are processed but just the 2
    // hits in b.txt are changed.
    EXPECT_EQ(again[1].text, "2 files processed, 2 occurences changed in 1 file(s)");
    EXPECT_EQ(ReadFileBytes(P("sub/b.txt")), "dog dog\n");
    EXPECT_TRUE(IsIdle(form));
}

TEST_F(RunTest, ReadOnlyFileIsCountedAndLeftAlone) {
    WriteFile(P("a.txt"), "cat\n");
    WriteFile(P("b.txt"), "cat cat\n");
    // Mode 0444 takes away the owner's write permission. A rename could still put a new file in
    // its place, since that depends on the folder, so the mode has to be respected explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(P("b.txt")).constData(), 0444), 0);
    SetInputs("cat", "dog");
    const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    // The totals include the read-only file: 1 + 2 = 3 in 2 files. The warning line tells the user
    // that one of them was not saved.
    EXPECT_EQ(boxes[1].text,
              "2 files processed, 3 occurences changed in 2 file(s)\r\nWarning! 1 of the above file(s) "
              "were Read-Only and their replacements were not saved.");
    EXPECT_EQ(ReadFileBytes(P("b.txt")), "cat cat\n");
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "dog\n");
    // Sorted because the order of the rows does not matter to this test.
    QStringList rows = RowNames();
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"a.txt", "b.txt"}));
}

TEST_F(RunTest, UnreadableFileIsReportedAndTheRunGoesOn) {
    WriteFile(P("a.txt"), "cat\n");
    WriteFile(P("b.txt"), "cat\n");
    // The hook returns an errno value to make a read fail and 0 to let it through. EACCES is where
    // the "Permission denied" in the message comes from.
    SetReadFaultForTest([&](const QString& path) { return path.endsWith("a.txt") ? EACCES : 0; });
    SetInputs("cat");
    const QList<SeenBox> boxes = Click(form->FindBtn);
    // Cleared before the first ASSERT, which could otherwise leave the test with the hook still
    // set.
    SetReadFaultForTest({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error reading " + P("a.txt") + "\rPermission denied");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(RowNames(), QStringList{"b.txt"});
    // The file that could not be read still counts as processed, so the total is 2 although one
    // file was searched.
    EXPECT_EQ(form->StatusText(), "2 files processed, 1 occurences found in 1 file(s)");
}

TEST_F(RunTest, EngineLimitEndsTheRunNamingTheFile) {
    // The pattern can split a run of 40 letters in 2^39 ways, and the "b" at the end makes each of
    // them fail at the "$". The engine runs into its match limit long before it has tried them
    // all.
    WriteFile(P("a.txt"), QByteArray(40, 'a') + "b");
    form->RegExpFind->setChecked(true);
    SetInputs("(a+)+$");
    // The limit applies beyond this window, so it goes back to the default right after the click,
    // before an ASSERT can end the test.
    RegExp::SetMatchLimit(10000);
    const QList<SeenBox> boxes = Click(form->FindBtn);
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith("Error in Find/Replace process!\r\n")) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(P("a.txt")));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(IsIdle(form));
    // The progress text names files while a run is going. It must not stay in the status line
    // after the run has broken off.
    EXPECT_FALSE(form->StatusText().contains("a.txt")) << form->StatusText().toStdString();
}

TEST_F(RunTest, FailedWriteKeepsTheOriginalBytes) {
    const QByteArray original = "cat\r\n";
    for (const bool backups : {false, true}) {
        // Each stage fails with and without backups, four rounds in all: once while the new bytes
        // are written, once when the finished file is to take the place of the old one.
        for (const WriteStage stage : {WriteStage::Write, WriteStage::Rename}) {
            SCOPED_TRACE(::testing::Message() << "backups " << backups << " stage " << int(stage));
            WriteFile(P("a.txt"), original);
            // Removes the backup of an earlier round, which would otherwise satisfy the check for
            // a.bak below.
            QFile::remove(P("a.bak"));
            App().Baks = backups;
            SetWriteFaultForTest([stage](WriteStage s) { return s == stage; });
            SetInputs("cat", "dog");
            const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
            SetWriteFaultForTest({});
            ASSERT_EQ(boxes.size(), 2);
            // The totals count what the run worked out, so the file appears as changed in the
            // first line. The warning then takes that back and names the path with the system's
            // error text.
            EXPECT_EQ(boxes[1].text,
                      "1 files processed, 1 occurences changed in 1 file(s)\r\nWarning! 1 of the above file(s) were "
                      "left unchanged: the file could not be written\r\n" +
                          P("a.txt") + " (Input/output error)");
            EXPECT_EQ(boxes[1].title, "Replace Operation Complete");
            EXPECT_EQ(ReadFileBytes(P("a.txt")), original);
            // The backup has been made by the time the rename is tried, so it must hold the old
            // bytes. For the write stage nothing is demanded of it.
            if (backups && stage == WriteStage::Rename) {
                EXPECT_EQ(ReadFileBytes(P("a.bak")), original);
            }
            EXPECT_TRUE(IsIdle(form));
            // Temporary files carry the program's name. Hidden ones are listed as well, since a
            // name with a leading dot would otherwise go unnoticed.
            const QStringList leftovers = QDir(root).entryList({"*scrivelmoor*"}, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(leftovers.isEmpty());
        }
    }
}

TEST_F(RunTest, ReplaceKeepsEveryOtherByteAndTheModeBits) {
    QByteArray high;
    // The bytes 0x80 to 0xFF in a row are not valid UTF-8, so a detour through a lossy decoding
    // would show up as changed bytes. The middle part adds CRLF, a lone CR and a lone LF, which
    // must not be unified.
    for (int b = 0x80; b <= 0xFF; ++b) high.append(char(b));
    const QByteArray before = high + "\r\ncat\rCAT\n" + high;
    WriteFile(P("a.txt"), before);
    // With the common umask of 022 a newly created file would get 0644, so 0640 shows whether the
    // mode was carried over to the rewritten file.
    ASSERT_EQ(::chmod(QFile::encodeName(P("a.txt")).constData(), 0640), 0);
    App().Baks = true;
    SetInputs("cat", "d\u00f6g");
    Click(form->RepBtn, {QMessageBox::Yes});
    QByteArray expected = before;
    // The typed ö must be written as the single byte F6. QByteArray::replace is case-sensitive, so
    // the two spellings that the run matches need a call each.
    expected.replace("cat", "d\xf6g").replace("CAT", "d\xf6g");
    EXPECT_EQ(ReadFileBytes(P("a.txt")), expected);
    EXPECT_EQ(ReadFileBytes(P("a.bak")), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(P("a.txt")).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(RunTest, ExtractShowsTheWindowOnlyWithHits) {
    WriteFile(P("a.txt"), "ab ac\n");
    form->RegExpFind->setChecked(true);
    SetInputs("a.");
    Click(form->ExtrBtn);
    ExtractForm* extract = ExtractForm::Existing();
    ASSERT_NE(extract, nullptr);
    EXPECT_TRUE(extract->isVisible());
    // One match per line, ended with CRLF even though the file itself uses LF.
    EXPECT_EQ(extract->ExtTxt->Text(), "ab\r\nac\r\n");
    // Hidden by hand, so that the check after the second run can tell whether a run without hits
    // brings the window back.
    extract->hide();
    SetInputs("zz");
    Click(form->ExtrBtn);
    EXPECT_FALSE(extract->isVisible());
    EXPECT_EQ(extract->ExtTxt->Text(), "");  // emptied before the run
}

// Unticking and ticking "Use Regular Expressions" during a run enables Extract again; pressing
// it then starts nothing and leaves the running extract's text alone.
TEST_F(RunTest, ExtractPressedDuringARunChangesNothing) {
    constexpr int kFiles = 20;
    for (int i = 0; i < kFiles; ++i) WriteFile(P(QString("f%1.txt").arg(i)), "cat\n");
    form->RegExpFind->setChecked(true);
    SetInputs("c.t");
    // Fetched before the run because the timer's handler dereferences it from its first tick with
    // a visible Stop button.
    QPointer<ExtractForm> extract = ExtractForm::Instance();
    bool pressed = false;
    bool enabledMidRun = false;
    QString textBefore, textAfter;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        // Waits until the run is under way and has put out some text. With an empty window, a
        // second run that cleared it would go unnoticed.
        if (pressed || !form->StopBtn->isVisible() || extract->ExtTxt->Text().isEmpty()) return;
        pressed = true;
        form->RegExpFind->setChecked(false);
        form->RegExpFind->setChecked(true);
        enabledMidRun = form->ExtrBtn->isEnabled();
        textBefore = extract->ExtTxt->Text();
        // This click is handled inside the running extract's own event processing. The text is
        // read directly before and after it, so a difference can only come from the click.
        QTest::mouseClick(form->ExtrBtn, Qt::LeftButton);
        textAfter = extract->ExtTxt->Text();
    });
    presser.start(0);
    const QList<SeenBox> boxes = Click(form->ExtrBtn);
    presser.stop();
    ASSERT_TRUE(pressed);
    // A click on a disabled button does nothing, so without this check the test could pass without
    // having tried anything.
    EXPECT_TRUE(enabledMidRun);
    EXPECT_EQ(textAfter, textBefore);
    EXPECT_TRUE(boxes.isEmpty());
    // The one run went on to the end: every file's match is in the window once.
    EXPECT_EQ(extract->ExtTxt->Text(), QString("cat\r\n").repeated(kFiles));
    EXPECT_EQ(form->ListView1->topLevelItemCount(), kFiles);
    EXPECT_FALSE(form->StopBtn->isVisible());
    EXPECT_TRUE(form->FindBtn->isEnabled());
}

// The text buffer kept from file to file for the next one is let go when a file has grown it
// past 64 MiB (a character takes two bytes).
TEST_F(RunTest, ALargeFilesTextBufferIsNotKeptAfterTheFile) {
    SetReadAheadWorkersForTest(0);  // the window's thread reads every file into its own buffer
    WriteFile(P("small/a.txt"), "one cat\n");
    SetInputs("cat", {}, "*.txt", P("small"));
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    // Shows that a small file's buffer is kept. Otherwise the zero expected below would prove
    // nothing.
    EXPECT_GT(KeptTextBytesForTest(), 0);

    // 33 MiB of "x" plus 5 more bytes make 34603013 characters. At two bytes each that is 69206026
    // bytes, just over the 67108864 of 64 MiB.
    WriteFile(P("large/b.txt"), QByteArray(33 << 20, 'x') + " cat\n");
    SetInputs("cat", {}, "*.txt", P("large"));
    Click(form->FindBtn);
    ASSERT_EQ(form->ListView1->topLevelItemCount(), 1);
    // Column 3 holds the file size in bytes, including the 5 bytes of " cat" and its line end.
    EXPECT_EQ(form->ListView1->topLevelItem(0)->text(3), QString::number((33 << 20) + 5));
    EXPECT_EQ(KeptTextBytesForTest(), 0);
    SetReadAheadWorkersForTest(-1);
}

// The run's questions show the find text as typed, never as markup.
TEST_F(RunTest, QuestionsShowTheFindTextAsTyped) {
    WriteFile(P("a.txt"), "a<b and <b>Tag</b>\n");
    // The last one does not occur in the file. The question still comes up, because it is asked
    // before any searching.
    const QString finds[] = {"a<b", "<b>Tag</b>", "&lt;"};
    for (const QString& find : finds) {
        SCOPED_TRACE(find.toStdString());
        SetInputs(find, "");
        const QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::No});
        ASSERT_FALSE(boxes.isEmpty());
        // The question shows the find text with its regex characters escaped, so the expected text
        // goes through the same function.
        const QString question = EscapeRegexChars(find) + "\r\n\r\nYou have chosen to replace this with nothing. Sure?";
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].shown, question);
    }
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "a<b and <b>Tag</b>\n");
}

// Closing shows no question and no message: the run stops, says nothing, and the window goes.
TEST_F(RunTest, ClosingTheWindowDuringARunStopsItSilentlyAndEndsCleanly) {
    for (int i = 0; i < 20; ++i) WriteFile(P(QString("f%1.txt").arg(i)), "cat\n");
    struct Case {
        const char* name;
        // A pointer to member, because each round closes its window and the next one works on a
        // new form.
        QPushButton* RepForm::*button;
        bool regex;
    };
    const Case cases[] = {
        {"Find", &RepForm::FindBtn, false},
        {"Replace", &RepForm::RepBtn, false},
        {"Extract", &RepForm::ExtrBtn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round's window is gone, so a fresh one is started the way the program does
        // it.
        if (!form) {
            Main({});
            form = RepForm::Existing();
            ASSERT_NE(form, nullptr);
            form->SplashTimer->stop();
        }
        form->RegExpFind->setChecked(c.regex);
        form->UpdateFindMode();
        SetInputs("cat", "dog");
        // Turns null when the form is deleted, which the raw pointer in the fixture does not. The
        // timer and the wait below rely on this.
        QPointer<RepForm> guard(form);
        QTimer closer;
        int closes = 0;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The counter goes up on each tick that still finds a searching form, while close() is
            // called on the first one alone. A final value of 1 thus also shows that no progress
            // was seen after closing.
            if (guard && guard->StatusText().startsWith("Searching:") && closes++ == 0) guard->close();
        });
        closer.start(0);
        // The answers stand ready in case a question appears, but the closed run must not ask one,
        // so the list stays empty.
        const QList<SeenBox> boxes = Click(form->*c.button, {QMessageBox::Yes, QMessageBox::Yes});
        closer.stop();
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
        EXPECT_TRUE(WaitUntil([&] {
            // Qt holds back deferred deletions until control is back in a suitable event loop.
            // Sending them here lets the form go while the test waits.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return guard.isNull();
        }));
        EXPECT_EQ(RepForm::Existing(), nullptr);
        EXPECT_EQ(ExtractForm::Existing(), nullptr);
        // The replace was closed in its counting pass, before anything could be written.
        for (int i = 0; i < 20; ++i) EXPECT_EQ(ReadFileBytes(P(QString("f%1.txt").arg(i))), "cat\n");
        // The pointer now dangles. Null makes the next round start a new window.
        form = nullptr;
    }
}

TEST_F(RunTest, AfterARunTheButtonsShowTheRightPreview) {
    WriteFile(P("a.txt"), "one cat\r\n");
    struct Case {
        const char* name;
        bool replace;
        bool combined;
        QString startsWith;  // the preview's text afterwards
    };
    const Case cases[] = {
        {"find, single-file preview", false, false, "000001 | one cat"},
        {"find, combined preview stays", false, true, ""},  // empty: the block's header, below
        {"replace, single-file preview replaces the combined one", true, true, "000001 | one dog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(P("a.txt"), "one cat\r\n");
        App().PreviewAll = c.combined;
        App().ShowLineNos = true;
        SetInputs("cat", "dog");
        Click(c.replace ? form->RepBtn : form->FindBtn, {QMessageBox::Yes});
        // A row is current without a click by the test, and the single-file preview shows that
        // row's file.
        ASSERT_NE(form->ListView1->currentItem(), nullptr);
        // An empty startsWith stands for the combined preview, whose block opens with the path and
        // the hit count.
        const QString expected = c.startsWith.isEmpty() ? P("a.txt") + "  (1 Found)\r\n" : c.startsWith;
        EXPECT_TRUE(form->RTB1->Text().startsWith(expected)) << form->RTB1->Text().toStdString();
    }
}

// The run takes what it reads of the window once, at its start: boxes changed while it runs
// change neither its matching, its combined preview, its writing pass nor the histories.
TEST_F(RunTest, EditsDuringARunReachNeitherItsPassesNorItsHistories) {
    // "Cat cat" gives 2 hits when case is ignored and 1 when it is not, so the totals reveal
    // whether a box changed midway had any effect.
    WriteFile(P("a.txt"), "Cat cat\n");
    WriteFile(P("b.txt"), "Cat cat\n");
    App().PreviewAll = true;
    form->CaseSensChk->setChecked(false);
    form->RegExpFind->setChecked(false);
    form->WholeWordsChk->setChecked(false);
    SetInputs("cat", "dog");
    auto editEverything = [&] {
        form->FindText->setEditText("other");
        form->RepText->setEditText("zzz");
        form->CaseSensChk->setChecked(true);
        form->RegExpFind->setChecked(true);
        form->WholeWordsChk->setChecked(true);
        form->FilterCombo->setEditText("*.none");
        form->StartDir->setEditText(root + "sub/");
    };
    // Once the first file has been searched, every box changes.
    QTimer editor;
    bool edited = false;
    QObject::connect(&editor, &QTimer::timeout, [&] {
        if (!edited && form->StatusText().startsWith("Searching:")) {
            editEverything();
            edited = true;
        }
    });
    editor.start(0);
    BoxAnswerer answerer({QMessageBox::Yes});
    QTest::mouseClick(form->RepBtn, Qt::LeftButton);
    editor.stop();
    // Had the edit not happened during the run, the checks below would pass without proving
    // anything.
    ASSERT_TRUE(edited);
    const QStringList texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Replace 4 occurences in 2 file(s) ?");
    EXPECT_EQ(texts[1], "2 files processed, 4 occurences changed in 2 file(s)");
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "dog dog\n");
    EXPECT_EQ(ReadFileBytes(P("b.txt")), "dog dog\n");
    // The histories get the values from the start of the run, although the boxes show the edited
    // ones by now.
    EXPECT_EQ(form->FindText->itemText(0), "cat");
    EXPECT_EQ(form->RepText->itemText(0), "dog");
    EXPECT_EQ(form->StartDir->itemText(0), root);
    EXPECT_EQ(form->FilterCombo->itemText(0), "*.txt");
}

TEST_F(RunTest, TheCombinedPreviewMatchesAsTheRunDoes) {
    WriteFile(P("a.txt"), "Cat cat\n");
    WriteFile(P("b.txt"), "Cat cat\n");
    App().PreviewAll = true;
    form->CaseSensChk->setChecked(false);
    SetInputs("cat");
    QTimer editor;
    QObject::connect(&editor, &QTimer::timeout, [&] {
        // Ticking the box again on later ticks changes nothing, so no flag is needed here.
        if (form->StatusText().startsWith("Searching:")) form->CaseSensChk->setChecked(true);
    });
    editor.start(0);
    Click(form->FindBtn);
    editor.stop();
    ASSERT_TRUE(form->CaseSensChk->isChecked());
    const QString preview = form->RTB1->Text();
    // If the preview read the box when it was built, case would count and a block could say "(1
    // Found)" while the status line still reports 4 hits.
    EXPECT_EQ(preview.count("  (2 Found)\r\n"), 2) << preview.toStdString();
    EXPECT_EQ(form->StatusText(), "2 files processed, 4 occurences found in 2 file(s)");
}
