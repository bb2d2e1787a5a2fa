/*
 * Drives the regular expression tester window through simulated clicks and key presses, then reads
 * its boxes, match list and replaced text back. The fixture opens the window from the main form's
 * button before a test body runs, and closes it again through the single-instance lookup
 * afterwards. Typing into the pattern, replacement or text box reaches the results by way of the
 * window's own change handling, so most tests set the inputs first and check the views straight
 * after the last key. File choices are answered by a hook and the modal library by a driver, and
 * both have to be in place before the click that needs them.
 */
#include "platform/control_geometry.h"
#include "platform/file_dialog.h"
#include "platform/reg_exp.h"
#include "platform/rich_text_box.h"
#include "platform/vb_color.h"
#include "app/loaded_forms.h"
#include "app/program_folder.h"
#include "tests/tool_form_support.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include "ui/tools/reg_ex_test_frm.h"
#include <QListWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// VbColor takes its number with red in the lowest byte and blue in the highest, so 0xFF0000 is
// blue and 0x0000FF is red, the reverse of the usual web order.
const QColor kBlack = VbColor(0x000000);
const QColor kBlue = VbColor(0xFF0000);
const QColor kRed = VbColor(0x0000FF);

// The tester, opened from the main window's "Reg Ex Tester..." button.
class TesterTest : public RepFormTest {
protected:
    // Opens the tester as a user would and then looks it up, because the click itself returns no
    // pointer. The fatal assertions keep a test body from running with a null or not yet exposed
    // window.
    void SetUp() override {
        RepFormTest::SetUp();
        QTest::mouseClick(form->lvButtons_H1, Qt::LeftButton);
        t = RegExTestFrm::Existing();
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(t));
    }
    // Clears the dialog hook first, since hooks set by tests capture their local variables by
    // reference. The window is looked up again instead of closed through t, because a test may
    // already have closed or replaced it. Sending the deferred deletes by hand destroys the closed
    // window before the next test opens its own.
    void TearDown() override {
        SetDialogHookForTest({});
        if (RegExTestFrm* open = RegExTestFrm::Existing()) open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Types into a box as the user does, replacing what it holds.
    static void Type(QLineEdit* box, const QString& text) {
        // With everything selected, the first key typed replaces the old content. An empty text
        // would send no key at all and leave the old content standing, hence the Delete key. Each
        // character is a separate edit, so with Dynamic Update on the window also meets the
        // unfinished texts on the way.
        box->selectAll();
        if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
        else QTest::keyClicks(box, text);
    }
    // Line breaks are entered with the Return key between the split lines, so "ab a\nb ab" becomes
    // two typed lines with one Return. An empty text splits into one empty line, which leaves the
    // box just cleared.
    void TypeTestText(const QString& text) {
        t->InText->selectAll();
        QTest::keyClick(t->InText, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(t->InText, Qt::Key_Return);
            QTest::keyClicks(t->InText, lines[i]);
        }
    }
    // The text of one run of the match list.
    QString RunText(int i) const {
        // A run is a start and a length within the list's whole text, so the index has to be below
        // RunCount(); callers check or compute that count first.
        const TextRun r = t->FRes->RunAt(i);
        return t->FRes->Text().mid(r.start, r.length);
    }

    // Borrowed from RegExTestFrm::Existing(), not owned. It dangles once the window is closed and
    // destroyed, so a test that reopens the tester must fetch it again.
    RegExTestFrm* t = nullptr;
};

TEST_F(TesterTest, OpensModelessOnceCentredInItsStartingState) {
    EXPECT_EQ(t->windowTitle(), "Test Regular Expressions");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the main window stays usable
    EXPECT_TRUE(t->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(t->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(t->windowIcon().isNull());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The distance adds the horizontal and vertical offsets, so 2 allows one pixel of rounding on
    // each axis when an odd size is centred.
    EXPECT_LE((t->frameGeometry().center() - centre).manhattanLength(), 2);
    // A second opening, from the menu, brings the same window forward.
    form->mRETest->trigger();
    EXPECT_EQ(RegExTestFrm::Existing(), t);
    EXPECT_FALSE(t->CaseChk->isChecked());
    EXPECT_TRUE(t->DynUpdChk->isChecked());
    EXPECT_EQ(t->foundlbl->text(), "(0)");
    EXPECT_TRUE(t->FText->text().isEmpty());
    EXPECT_TRUE(t->FRes->Text().isEmpty());
    EXPECT_EQ(t->width(), 613);
    EXPECT_EQ(t->height(), 666);
}

TEST_F(TesterTest, ControlsStandInPlaceInTabOrder) {
    ExpectPlaces(t,
                 {
                     {"CaseChk", 1920, 120, 1575, 255},
                     {"DynUpdChk", 3720, 120, 1575, 255},
                     {"Label1", 0, 480, 1815, 255},
                     {"FText", 1920, 480, 6555, 345},
                     {"ShowLibBtn", 8580, 480, 375, 375},
                     {"Label3", 0, 960, 1815, 255},
                     {"RText", 1920, 900, 6555, 345},
                     {"Label2", 60, 1500, 1755, 255},
                     {"InText", 1920, 1440, 6555, 2415},
                     {"LoadTxt", 8580, 1440, 375, 375},
                     {"Label5", 0, 4140, 1815, 255},
                     {"foundlbl", 120, 4440, 1695, 255},
                     {"FRes", 1920, 4020, 6555, 2655},
                     {"Label4", 120, 6900, 1695, 495},
                     {"RRes", 1920, 6840, 6555, 2355},
                     {"UpdateBtn", 2640, 9420, 1695, 375},
                     {"ClsBtn", 5400, 9420, 1695, 375},
                 });
    // Labels: right-aligned, bold, blue.
    for (QLabel* l : {t->Label1, t->Label2, t->Label3, t->Label4, t->Label5, t->foundlbl}) {
        // The mask looks at the right-alignment bit alone, so the vertical alignment may be
        // anything. The object name tells which label of the loop failed.
        EXPECT_TRUE(l->alignment() & Qt::AlignRight) << qPrintable(l->objectName());
        EXPECT_TRUE(l->font().bold());
        EXPECT_EQ(l->palette().color(QPalette::WindowText), kBlue);
    }
    EXPECT_EQ(t->FText->font().family(), "Courier New");
    EXPECT_EQ(t->UpdateBtn->font().family(), "Times New Roman");
    EXPECT_EQ(t->FRes->palette().color(QPalette::Base), VbColor(0xC0FFFF));
    EXPECT_EQ(t->RRes->palette().color(QPalette::Base), VbColor(0xC0FFFF));
    EXPECT_EQ(t->ShowLibBtn->palette().color(QPalette::Button), VbColor(0xC0FFC0));
    EXPECT_EQ(t->ShowLibBtn->toolTip(), "Regular Expression Library");
    EXPECT_EQ(t->LoadTxt->toolTip(), "Load Text File");
    EXPECT_EQ(t->ShowLibBtn->accessibleName(), "...");
    EXPECT_FALSE(t->ShowLibBtn->icon().isNull());
    EXPECT_FALSE(t->LoadTxt->icon().isNull());

    // The two check boxes stand on the top row but come last in the tab order, so focus starts in
    // the pattern box.
    const QList<QWidget*> order = {t->FText,
                                   t->ShowLibBtn,
                                   t->RText,
                                   t->InText,
                                   t->LoadTxt,
                                   t->FRes,
                                   t->RRes,
                                   t->UpdateBtn,
                                   t->ClsBtn,
                                   t->CaseChk,
                                   t->DynUpdChk};
    ExpectTabOrder(order);
}

TEST_F(TesterTest, EmptyPatternAndNoMatch) {
    TypeTestText("ab");
    Type(t->RText, "-");
    Type(t->FText, "x");
    // No match: "(0)", an empty list and the text unchanged.
    EXPECT_EQ(t->foundlbl->text(), "(0)");
    EXPECT_TRUE(t->FRes->Text().isEmpty());
    EXPECT_EQ(t->RRes->Text(), "ab");
    // Empty pattern: no count, no list, and the engine's result for an empty pattern.
    Type(t->FText, "");
    // An empty label tells "no pattern" apart from the "(0)" of a pattern that found nothing.
    EXPECT_EQ(t->foundlbl->text(), "");
    EXPECT_TRUE(t->FRes->Text().isEmpty());
    // The empty pattern matches at positions 0, 1 and 2 of "ab", and a "-" goes in at each of
    // them.
    EXPECT_EQ(t->RRes->Text(), "-a-b-");
}

TEST_F(TesterTest, MatchListIsNumberedAndColoured) {
    TypeTestText("ab a\nb ab");
    Type(t->FText, "a\\s?b");
    EXPECT_EQ(t->foundlbl->text(), "(3)");
    // Each entry is the number, ") ", the match, a space and CR LF. The second match runs across
    // the typed line break because "\s?" accepts it, and that break stays a bare LF inside the
    // entry.
    EXPECT_EQ(t->FRes->Text(), "1) ab \r\n2) a\nb \r\n3) ab \r\n");
    ASSERT_EQ(t->FRes->RunCount(), 6);
    // Runs come in pairs: an even index is the number and the odd one after it is the match with
    // its trailing space and line end. For i = 4 the expected number is 4 / 2 + 1 = 3.
    for (int i = 0; i < 6; i += 2) {
        EXPECT_EQ(RunText(i), QString::number(i / 2 + 1) + ") ");
        EXPECT_EQ(t->FRes->RunAt(i).format.color, kBlack);
        EXPECT_FALSE(t->FRes->RunAt(i).format.bold);
        EXPECT_EQ(t->FRes->RunAt(i + 1).format.color, kBlue);
        EXPECT_TRUE(t->FRes->RunAt(i + 1).format.bold);
    }
    EXPECT_EQ(RunText(3), "a\nb \r\n");  // a match holding a line break shows it
    // The selection is back at the start although entries were added after it, so a long list
    // shows its first match.
    EXPECT_EQ(t->FRes->SelStart(), 0);
}

TEST_F(TesterTest, HundredMatchesAreListedAndMoreAreCounted) {
    struct Case {
        int matches;
        const char* countLabel;
        const char* last;  // the text of the last run
    };
    // The rows sit on both sides of the 100-entry limit. With 100 matches the last run is the
    // hundredth match itself; with 250 it is the notice counting the 250 - 100 = 150 left out. The
    // label gives the full count in each row.
    const Case cases[] = {{100, "(100)", "x \r\n"},
                          {101, "(101)", "... Plus 1 more. (Not shown)"},
                          {250, "(250)", "... Plus 150 more. (Not shown)"}};
    for (const Case& c : cases) {
        // Set in one step, because the largest row holds 500 characters and typing them would mean
        // an edit for each.
        t->SetTestText(QString("x-").repeated(c.matches));
        Type(t->FText, "x");
        EXPECT_EQ(t->foundlbl->text(), c.countLabel);
        const QString list = t->FRes->Text();
        EXPECT_TRUE(list.contains("100) x \r\n"));
        EXPECT_FALSE(list.contains("101) "));
        const int last = t->FRes->RunCount() - 1;
        EXPECT_EQ(RunText(last), c.last);
        const bool more = c.matches > 100;
        EXPECT_EQ(t->FRes->RunAt(last).format.color, more ? kRed : kBlue);
        EXPECT_TRUE(t->FRes->RunAt(last).format.bold);
        // A listed match takes two runs, so 100 entries make 200, and the red notice adds one more
        // past the limit.
        EXPECT_EQ(t->FRes->RunCount(), 200 + (more ? 1 : 0));
        EXPECT_EQ(t->FRes->SelStart(), 0);
    }
}

TEST_F(TesterTest, CaseSensitiveFollowsDynamicUpdate) {
    TypeTestText("ABC abc");
    Type(t->RText, "x");
    Type(t->FText, "abc");
    EXPECT_EQ(t->foundlbl->text(), "(2)");
    EXPECT_EQ(t->RRes->Text(), "x x");
    // With Dynamic Update on, the box refreshes both views at once.
    QTest::mouseClick(t->CaseChk, Qt::LeftButton);
    // Only the lower-case "abc" still matches once case counts; "ABC" drops out of the count and
    // stays as it was in the replaced text.
    EXPECT_EQ(t->foundlbl->text(), "(1)");
    EXPECT_EQ(t->FRes->Text(), "1) abc \r\n");
    EXPECT_EQ(t->RRes->Text(), "ABC x");
    // With it off nothing changes until Update.
    QTest::mouseClick(t->DynUpdChk, Qt::LeftButton);
    // This click unticks the case box again, so the later Update searches "b B b" without regard
    // to case and finds 3. Until then the views still show the result for the earlier text.
    QTest::mouseClick(t->CaseChk, Qt::LeftButton);
    Type(t->FText, "b");
    TypeTestText("b B b");
    EXPECT_EQ(t->foundlbl->text(), "(1)");
    EXPECT_EQ(t->RRes->Text(), "ABC x");
    QTest::mouseClick(t->UpdateBtn, Qt::LeftButton);
    EXPECT_EQ(t->foundlbl->text(), "(3)");
    EXPECT_EQ(t->RRes->Text(), "x x x");
    // Switching Dynamic Update back on runs both tests.
    Type(t->FText, "B");
    // Ticked while Dynamic Update is off, so nothing runs yet. The next click runs both tests with
    // the pattern "B" and case counted, which matches only the middle letter of "b B b".
    QTest::mouseClick(t->CaseChk, Qt::LeftButton);
    QTest::mouseClick(t->DynUpdChk, Qt::LeftButton);
    EXPECT_EQ(t->foundlbl->text(), "(1)");
    EXPECT_EQ(t->RRes->Text(), "b x b");
}

TEST_F(TesterTest, EditingTheReplacementRefreshesOnlyTheReplacedText) {
    TypeTestText("aaa");
    Type(t->FText, "a");
    // Marker texts that a test run would overwrite. If they survive the edit of the replacement,
    // neither the count nor the list was rebuilt.
    t->foundlbl->setText("count before");
    t->FRes->SetText("list before");
    Type(t->RText, "b");
    EXPECT_EQ(t->RRes->Text(), "bbb");
    EXPECT_EQ(t->foundlbl->text(), "count before");
    EXPECT_EQ(t->FRes->Text(), "list before");
}

TEST_F(TesterTest, ReplacementEscapesAreAlwaysDecoded) {
    struct Case {
        const char* typed;
        const char* result;
    };
    // The expected texts show the rules together: an escape letter may be upper case ("\T" is a
    // tab), a doubled backslash gives one, an unknown escape such as "\x" stays as typed, and "$"
    // references still work after decoding. With "(b)" matching the middle of "abc", "[$1]" gives
    // "a[b]c".
    const Case cases[] = {{"\\n", "a\nc"},
                          {"\\\\", "a\\c"},
                          {"$1", "abc"},
                          {"[$1]", "a[b]c"},
                          {"\\T\\r", "a\t\rc"},
                          {"$$\\x", "a$\\xc"},
                          {"", "ac"}};
    TypeTestText("abc");
    Type(t->FText, "(b)");
    for (const Case& c : cases) {
        Type(t->RText, QString::fromUtf8(c.typed));
        EXPECT_EQ(t->RRes->Text(), QString::fromUtf8(c.result)) << c.typed;
    }
}

TEST_F(TesterTest, RejectedPatternKeepsTheCountAndTheReplacedText) {
    TypeTestText("aa");
    Type(t->RText, "x");
    Type(t->FText, "a");
    ASSERT_EQ(t->foundlbl->text(), "(2)");
    // Type leaves the cursor at the end, so the bracket is appended to "a" and does not replace
    // it.
    QTest::keyClicks(t->FText, "(");  // "a(": an unclosed group
    EXPECT_EQ(t->FRes->Text(), "Error in Regular Expression!");
    // The last good count and replaced text stay while the list alone reports the error. Removing
    // the bracket below brings the list back.
    EXPECT_EQ(t->foundlbl->text(), "(2)");
    EXPECT_EQ(t->RRes->Text(), "xx");
    QTest::keyClick(t->FText, Qt::Key_Backspace);
    EXPECT_EQ(t->FRes->Text(), "1) a \r\n2) a \r\n");
}

TEST_F(TesterTest, PatternAtTheEngineLimitFailsAndTheWindowAnswers) {
    // The nested repeats can split 30 letters in a huge number of ways before the "!" rules out a
    // match, so a low limit makes the failure come quickly. The limit is set on the class, not on
    // one object, and must be put back before the following pattern runs.
    RegExp::SetMatchLimit(10000);
    TypeTestText(QString(30, QLatin1Char('a')) + "!");
    Type(t->FText, "(a+)+$");
    RegExp::SetMatchLimit(RegExp::kDefaultMatchLimit);
    EXPECT_EQ(t->FRes->Text(), "Error in Regular Expression!");
    Type(t->FText, "a+");
    EXPECT_EQ(t->foundlbl->text(), "(1)");
}

TEST_F(TesterTest, LoadReadsAPlainTextFileAndKeepsItsLineBreaks) {
    QTemporaryDir dir;
    const QString crlf = dir.path() + "/crlf.txt";
    const QString ansi = dir.path() + "/ansi.txt";
    // The braces and "\rtf1" would be taken as markup by a rich text reader; here they have to
    // come through as ordinary characters.
    WriteFile(crlf, "one\r\ntwo {\\rtf1 x}\r\n");
    // The byte E9 followed by a line break or the end of the file is not valid UTF-8, which forces
    // the fallback to Windows-1252, where it is "é".
    WriteFile(ansi, "caf\xe9\ncaf\xe9");
    QList<DialogRequest> requests;
    QString answer = crlf;
    // The answer is captured by reference, so assigning to it later changes what the next dialog
    // returns without setting a new hook. The recorded requests show how many dialogs were opened.
    SetDialogHookForTest([&](const DialogRequest& r) {
        requests << r;
        return answer;
    });
    Type(t->FText, "o$");
    Type(t->RText, "0");
    QTest::mouseClick(t->LoadTxt, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].kind, DialogRequest::Kind::Open);
    EXPECT_EQ(requests[0].nameFilters, QStringList({"Text Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(t->TestText(), "one\r\ntwo {\\rtf1 x}\r\n");  // plain text, CR LF kept
    // Neither line of the file ends in "o", so the count is zero. The "e$" typed next matches at
    // the end of "one", which shows that "$" stops before a CR LF in the middle of the text.
    EXPECT_EQ(t->foundlbl->text(), "(0)");
    Type(t->FText, "e$");
    EXPECT_EQ(t->RRes->Text(), "on0\r\ntwo {\\rtf1 x}\r\n");

    // Without Dynamic Update the views wait for Update.
    QTest::mouseClick(t->DynUpdChk, Qt::LeftButton);
    t->FText->setText("caf\u00e9");
    answer = ansi;
    QTest::mouseClick(t->LoadTxt, Qt::LeftButton);
    EXPECT_EQ(t->TestText(), "caf\u00e9\ncaf\u00e9");  // not UTF-8: Windows-1252
    EXPECT_EQ(t->RRes->Text(), "on0\r\ntwo {\\rtf1 x}\r\n");
    QTest::mouseClick(t->UpdateBtn, Qt::LeftButton);
    EXPECT_EQ(t->foundlbl->text(), "(2)");
    EXPECT_EQ(t->RRes->Text(), "0\n0");

    // A cancelled dialog changes nothing.
    answer = QString();
    QTest::mouseClick(t->LoadTxt, Qt::LeftButton);
    EXPECT_EQ(t->TestText(), "caf\u00e9\ncaf\u00e9");
    // The cancelled dialog is counted too: two loads and one cancel.
    EXPECT_EQ(requests.size(), 3);
}

// A loaded file is tested exactly as loaded, every kind of line end kept, until the box is
// edited; the edited box joins its lines with the file's first line end.
TEST_F(TesterTest, ALoadedFileIsTestedAsItIsUntilEdited) {
    QTemporaryDir dir;
    const QString mixed = dir.path() + "/mixed.txt";
    // Holds the three kinds of line end, CR LF, LF and CR, with CR LF first and last, so any
    // conversion on loading would change the counts below.
    WriteFile(mixed, "a1\r\nb2\nc3\rd4\r\n");
    SetDialogHookForTest([&](const DialogRequest&) { return mixed; });
    QTest::mouseClick(t->LoadTxt, Qt::LeftButton);
    EXPECT_EQ(t->TestText(), "a1\r\nb2\nc3\rd4\r\n");
    struct Case {
        const char* pattern;
        const char* found;
        const char* replaced;  // with the replacement "-"
    };
    // The two CR LF pairs count for both "\r" and "\n". So "\n" is found 2 + 1 = 3 times, and "\r"
    // 3 times as well, while "^\w\d$" matches each of the four lines whichever way it ends.
    const Case asLoaded[] = {
        {"\\r\\n", "(2)", "a1-b2\nc3\rd4-"},
        {"\\n", "(3)", "a1\r-b2-c3\rd4\r-"},
        {"\\r", "(3)", "a1-\nb2\nc3-d4-\n"},
        {"^\\w\\d$", "(4)", "-\r\n-\n-\r-\r\n"},
    };
    Type(t->RText, "-");
    for (const Case& c : asLoaded) {
        Type(t->FText, c.pattern);
        EXPECT_EQ(t->foundlbl->text(), c.found) << c.pattern;
        EXPECT_EQ(t->RRes->Text(), c.replaced) << c.pattern;
    }
    // An edit: every line end is now the file's first one.
    t->InText->moveCursor(QTextCursor::End);
    // The file ends with a line break, so these keys land on an empty fifth line. The four breaks
    // before it are then all CR LF, which is the count expected for "\r\n" below.
    QTest::keyClicks(t->InText, "e5");
    EXPECT_EQ(t->TestText(), "a1\r\nb2\r\nc3\r\nd4\r\ne5");
    Type(t->FText, "\\r\\n");
    EXPECT_EQ(t->foundlbl->text(), "(4)");
}

TEST_F(TesterTest, AFileThatCannotBeLoadedIsReported) {
    QTemporaryDir dir;
    TypeTestText("kept");
    // Two ways to fail: a path that exists but is a folder, and a path that does not exist.
    for (const QString& path : {dir.path(), dir.path() + "/missing.txt"}) {
        SetDialogHookForTest([path](const DialogRequest&) { return path; });
        // Created inside the loop so that each path starts with an empty record, and before the
        // click so that it is there when the message box appears.
        BoxAnswerer boxes;
        QTest::mouseClick(t->LoadTxt, Qt::LeftButton);
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, "Error Loading File");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.seen[0].title, "Scrivelmoor");
        EXPECT_EQ(t->TestText(), "kept");
    }
}

TEST_F(TesterTest, CloseHidesAndTheCloseBoxUnloads) {
    TypeTestText("abc");
    Type(t->FText, "b");
    QTest::mouseClick(t->CaseChk, Qt::LeftButton);
    QTest::mouseClick(t->ClsBtn, Qt::LeftButton);
    EXPECT_FALSE(t->isVisible());
    // The Close button only hides: the instance is the same one, so its texts and the ticked case
    // box are back when the main window's button shows it again.
    EXPECT_EQ(RegExTestFrm::Existing(), t);
    QTest::mouseClick(form->lvButtons_H1, Qt::LeftButton);
    ASSERT_EQ(RegExTestFrm::Existing(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->FText->text(), "b");
    EXPECT_EQ(t->TestText(), "abc");
    EXPECT_TRUE(t->CaseChk->isChecked());
    EXPECT_EQ(t->foundlbl->text(), "(1)");

    // The close box unloads: the next opening starts afresh.
    QPointer<RegExTestFrm> old = t;
    // Closing drops the window from Existing() at once, but the object is destroyed later from the
    // event loop. The test therefore waits for the guarded pointer to turn null before it opens a
    // new window and fetches t again.
    t->close();
    EXPECT_EQ(RegExTestFrm::Existing(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return old.isNull(); }));
    form->mRETest->trigger();
    t = RegExTestFrm::Existing();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_TRUE(t->FText->text().isEmpty());
    EXPECT_TRUE(t->TestText().isEmpty());
    EXPECT_FALSE(t->CaseChk->isChecked());
    EXPECT_TRUE(t->DynUpdChk->isChecked());
    EXPECT_EQ(t->foundlbl->text(), "(0)");
}

TEST_F(TesterTest, ExitUnloadsAHiddenTester) {
    QTest::mouseClick(t->ClsBtn, Qt::LeftButton);
    // A guarded pointer turns null when its object is destroyed, so it can be checked after the
    // exit where a plain pointer would dangle.
    QPointer<RegExTestFrm> hidden = t;
    form->mExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(RegExTestFrm::Existing(), nullptr);
    EXPECT_EQ(LoadedForms::Instance().Count(), 0);
}

// The library button opens the library with the tester's boxes; a choice comes back into them.
TEST_F(TesterTest, LibraryButtonHandsTheTwoBoxesOverAndBack) {
    // One stored entry, its name, pattern and replacement parted by tabs. It is written before the
    // library is opened, so that row 0 of the list is this entry.
    WriteFile(ProgramFolder() + "/RegEx.txt", "Bees\tb+\t<$&>\r\n");
    TypeTestText("abbc b");
    Type(t->FText, "c");
    Type(t->RText, "C");
    // Runs one visit to the library. The driver is registered before the click, and its step runs
    // while the library is open; the step checks that both boxes arrived with the tester's texts
    // and then does what the caller asks. Afterwards the library must be gone, so that each visit
    // starts with a new one.
    const auto viaLibrary = [&](const std::function<void(RegExLibFrm*)>& step) {
        ModalDriver driver;
        driver.On("RegExLibFrm", [&](QWidget* w) {
            auto* lib = static_cast<RegExLibFrm*>(w);
            EXPECT_EQ(lib->REtxt->text(), t->FText->text());
            EXPECT_EQ(lib->RepTxt->text(), t->RText->text());
            step(lib);
        });
        QTest::mouseClick(t->ShowLibBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.Done()) << "the library never opened";
        EXPECT_EQ(RegExLibFrm::Existing(), nullptr);
    };
    // Closed without a choice: nothing changes.
    viaLibrary([](RegExLibFrm* lib) { QTest::mouseClick(lib->lvButtons_H3, Qt::LeftButton); });
    EXPECT_EQ(t->FText->text(), "c");
    EXPECT_EQ(t->RText->text(), "C");
    EXPECT_EQ(t->RRes->Text(), "abbC b");
    // A stored entry picked by double click: both boxes take it and the views follow.
    viaLibrary([](RegExLibFrm* lib) {
        lib->RegExList->setCurrentRow(0);
        lib->RegExList_DblClick();
    });
    EXPECT_EQ(t->FText->text(), "b+");
    EXPECT_EQ(t->RText->text(), "<$&>");
    EXPECT_EQ(t->foundlbl->text(), "(2)");
    // "$&" stands for the whole match, so the two matches "bb" and "b" are each wrapped in angle
    // brackets.
    EXPECT_EQ(t->RRes->Text(), "a<bb>c <b>");
    // Use with an empty replacement empties the replacement box.
    viaLibrary([](RegExLibFrm* lib) {
        lib->RepTxt->clear();
        lib->REtxt->setText("a");
        QTest::mouseClick(lib->lvButtons_H1, Qt::LeftButton);
    });
    EXPECT_EQ(t->FText->text(), "a");
    EXPECT_EQ(t->RText->text(), "");
    // Replacing the single "a" with nothing turns "abbc b" into "bbc b", so the emptied
    // replacement was really applied and the old "<$&>" is gone.
    EXPECT_EQ(t->RRes->Text(), "bbc b");
    EXPECT_TRUE(t->isVisible());
}

}  // namespace
