/*
 * Tests the regular-expression library dialog by driving it with simulated clicks and keys from
 * the main window, then comparing what reached the screen, the main window and the disk. A test
 * writes the library file as raw bytes, calls Open with a step that acts inside the modal dialog,
 * and afterwards inspects the recorded message boxes and the file. The state that crosses windows
 * sits in App(): the texts handed back to the main window and the LibraryChanged flag, which the
 * last test follows into the batch window. File contents are compared byte for byte, so tabs, CRLF
 * and encoding count as behaviour.
 */
#include "app/app_state.h"
#include "app/program_folder.h"
#include "platform/control_geometry.h"
#include "platform/safe_write.h"
#include "tests/tool_form_support.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/tools/batch_frm.h"
#include "ui/tools/library_files.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <sys/stat.h>

namespace {

// Fixture on top of the main-window fixture, whose `form` is the opener of the library. The static
// helpers act on the dialog's own widgets and can be called from a step lambda that captures
// nothing.
class LibraryWindow : public RepFormTest {
protected:
    // The library lies at a fixed path, so a file left by an earlier test would show up in the
    // next one. Removing it here means a test that writes nothing starts with no library at all.
    void SetUp() override {
        RepFormTest::SetUp();
        QFile::remove(LibPath());
    }
    static QString LibPath() { return ProgramFolder() + QStringLiteral("/RegEx.txt"); }

    // Opens the library from the main window's button and runs `step` inside it; message boxes are
    // answered in order with `answers`.
    QList<SeenBox> Open(std::function<void(RegExLibFrm*)> step, QList<QMessageBox::StandardButton> answers = {}) {
        // The answerer has to exist before the click, because boxes can appear while the library
        // is still loading. Boxes beyond the end of `answers` are closed and recorded too: the
        // failure test queues four answers and sees five boxes.
        BoxAnswerer boxes(std::move(answers));
        ModalDriver driver;
        // Registered before the click, since the click does not come back until the dialog has
        // closed. The step therefore has to end by leaving the window, through Close, Use, a
        // double-click or close(); the check for a null Existing() below depends on it.
        driver.On("RegExLibFrm", [&](QWidget* w) {
            auto* lib = static_cast<RegExLibFrm*>(w);
            EXPECT_EQ(lib, RegExLibFrm::Existing());
            step(lib);
        });
        QTest::mouseClick(form->ShowLibBtn, Qt::LeftButton);
        EXPECT_TRUE(driver.Done()) << "the library window never opened";
        EXPECT_EQ(RegExLibFrm::Existing(), nullptr) << "every way out unloads the library";
        return boxes.seen;
    }

    static void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Clicks the middle of the row as a user would, so the dialog's own selection handling fills
    // the edit boxes. The row must exist, as item() gives null otherwise, and must be scrolled
    // into view, because the click goes to viewport coordinates.
    static void Select(RegExLibFrm* lib, int row) {
        QListWidgetItem* item = lib->RegExList->item(row);
        QTest::mouseClick(
            lib->RegExList->viewport(), Qt::LeftButton, {}, lib->RegExList->visualItemRect(item).center());
    }
    // Selecting the text and deleting it first means an empty `text` still clears the box;
    // keyClicks alone would send nothing and leave the old contents.
    static void Type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    // Returns the names in row order and untrimmed, so comparisons also catch a lost leading blank
    // or a changed position.
    static QStringList Names(const RegExLibFrm* lib) {
        QStringList names;
        for (int i = 0; i < lib->RegExList->count(); ++i) names << lib->RegExList->item(i)->text();
        return names;
    }
    // Sets the main window's two edit texts, which the dialog copies when it opens and may replace
    // when it closes.
    void SetBoxes(const QString& find, const QString& rep) {
        form->FindText->setEditText(find);
        form->RepText->setEditText(rep);
    }
};

TEST_F(LibraryWindow, WindowHasItsControls) {
    WriteFile(LibPath(), "Tidy\tab\tcc\r\n");
    Open([](RegExLibFrm* lib) {
        EXPECT_EQ(lib->windowTitle(), "Library");
        EXPECT_TRUE(lib->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), lib);
        EXPECT_EQ(lib->size(), QSize(502, 341));
        EXPECT_TRUE(lib->windowFlags() & Qt::Tool);
        EXPECT_FALSE(lib->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // The positions are in the units ExpectPlace takes, not the pixels of the size check
        // above: the list is 6375 wide here inside a window of 502 pixels. `caption` is compared
        // for buttons and labels alone.
        struct Control {
            const char* name;
            const char* caption;
            double left, top, width, height;
            const char* font;
            double points;
            bool bold;
        };
        const Control controls[] = {
            {"RegExList", "", 900, 120, 6375, 3000, "Arial", 8.25, false},
            {"Label1", "Name:", 720, 3480, 495, 255, "MS Sans Serif", 8.25, false},
            {"REName", "", 1260, 3480, 6015, 285, "Courier New", 9.75, true},
            {"Label2", "RegEx / Find:", 120, 3840, 1095, 255, "MS Sans Serif", 8.25, false},
            {"REtxt", "", 1260, 3840, 6015, 285, "Courier New", 9.75, false},
            {"Label3", "Replace Text:", 180, 4200, 1035, 315, "MS Sans Serif", 8.25, false},
            {"RepTxt", "", 1260, 4200, 6015, 285, "Courier New", 9.75, false},
            {"lvButtons_H1", "Use", 1260, 4560, 1635, 375, "Times New Roman", 9, true},
            {"lvButtons_H2", "Save", 2580, 4560, 1455, 375, "Times New Roman", 9, false},
            {"DelBtn", "Delete", 3720, 4560, 1275, 375, "Times New Roman", 9, false},
            {"lvButtons_H3", "Close", 5820, 4560, 1455, 375, "Times New Roman", 9, false},
            {"Image1", "", 240, 240, 480, 480, "MS Sans Serif", 8.25, false},
        };
        for (const Control& c : controls) {
            SCOPED_TRACE(c.name);
            // Looks widgets up by object name, so renaming one in the dialog breaks this table
            // even if the member keeps its name.
            auto* w = lib->findChild<QWidget*>(QLatin1String(c.name));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget(), lib);
            ExpectPlace(w, c.left, c.top, c.width, c.height);
            ExpectFont(w, c.font, c.points, c.bold);
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(b->text(), QLatin1String(c.caption));
                // Push buttons in a QDialog have autoDefault on from the start, and Enter in a
                // line edit would then press one. The flag has to be switched off on each button.
                EXPECT_FALSE(b->autoDefault() || b->isDefault()) << "no button reacts to Enter";
            }
            if (auto* l = qobject_cast<QLabel*>(w)) {
                // An empty caption in the table means the text is not compared, which is the case
                // for Image1, a label that carries a picture.
                if (*c.caption) {
                    EXPECT_EQ(l->text(), QLatin1String(c.caption));
                }
                EXPECT_EQ(l->focusPolicy(), Qt::NoFocus);
            }
        }
        for (QLabel* l : {lib->Label1, lib->Label2, lib->Label3})
            EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 255)) << l->objectName().toStdString();
        EXPECT_TRUE(lib->Label2->alignment() & Qt::AlignRight);
        EXPECT_TRUE(lib->Label2->wordWrap());
        EXPECT_EQ(lib->lvButtons_H1->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xC0));
        EXPECT_EQ(lib->lvButtons_H2->palette().color(QPalette::Button), QColor(0xFF, 0xFF, 0xC0));
        EXPECT_EQ(lib->DelBtn->palette().color(QPalette::Button), QColor(0xFF, 0xC0, 0xC0));
        EXPECT_EQ(lib->Image1->pixmap().size(), QSize(32, 32));

        // Tab order: REName, REtxt, Use, Save, Close, the list, RepTxt, Delete.
        const QList<QWidget*> order = {lib->REName,
                                       lib->REtxt,
                                       lib->lvButtons_H1,
                                       lib->lvButtons_H2,
                                       lib->lvButtons_H3,
                                       lib->RegExList,
                                       lib->RepTxt,
                                       lib->DelBtn};
        ExpectTabOrder(order);

        // Neither Esc nor Enter closes the window or presses a button.
        QTest::keyClick(lib->REName, Qt::Key_Escape);
        QTest::keyClick(lib->REName, Qt::Key_Return);
        EXPECT_TRUE(lib->isVisible());
        EXPECT_TRUE(App().LibFindText.isEmpty());
        Click(lib->lvButtons_H3);
    });
}

TEST_F(LibraryWindow, OpeningCopiesTheOpenersTextsAndCloseChangesNothing) {
    WriteFile(LibPath(), "Tidy\tab\tcc\r\n");
    SetBoxes("find me", "put me");
    form->RegExpFind->setChecked(true);
    // Filled with junk so that the empty checks inside the step prove that opening clears both
    // texts, not merely that nobody had set them.
    App().LibFindText = "stale";
    App().LibRepText = "stale";
    Open([](RegExLibFrm* lib) {
        EXPECT_EQ(lib->REtxt->text(), "find me");
        EXPECT_EQ(lib->RepTxt->text(), "put me");
        EXPECT_EQ(lib->REName->text(), "");
        EXPECT_EQ(Names(lib), QStringList{"Tidy"});
        EXPECT_TRUE(lib->RegExList->selectedItems().isEmpty());
        EXPECT_EQ(App().LibFindText, "");
        EXPECT_EQ(App().LibRepText, "");
        Click(lib->lvButtons_H3);
    });
    EXPECT_EQ(form->FindText->currentText(), "find me");
    EXPECT_EQ(form->RepText->currentText(), "put me");
    EXPECT_TRUE(form->RegExpFind->isChecked());

    // The close box hands nothing over either.
    Open([](RegExLibFrm* lib) {
        // Selecting the row puts \"ab\" and \"cc\" into the edit boxes, so they differ from the
        // main window's texts and a handover on closing would be noticed.
        Select(lib, 0);
        lib->close();
    });
    EXPECT_EQ(form->FindText->currentText(), "find me");
}

TEST_F(LibraryWindow, UseHandsOverTheEditBoxesAsTheyStand) {
    WriteFile(LibPath(), "Tidy\tab\tcc\r\n");
    SetBoxes("old find", "old rep");
    form->RegExpFind->setChecked(false);
    // An edited pattern with an empty replacement empties the main window's replace box.
    Open([](RegExLibFrm* lib) {
        // Selecting spreads the three tab-separated columns over the name, pattern and replacement
        // boxes. The edits that follow change only those boxes, and Use takes the boxes, not the
        // stored entry.
        Select(lib, 0);
        EXPECT_EQ(lib->REName->text(), "Tidy");
        EXPECT_EQ(lib->REtxt->text(), "ab");
        EXPECT_EQ(lib->RepTxt->text(), "cc");
        Type(lib->REtxt, "a+b");
        Type(lib->RepTxt, "");
        Click(lib->lvButtons_H1);
    });
    EXPECT_EQ(form->FindText->currentText(), "a+b");
    EXPECT_EQ(form->RepText->currentText(), "");
    EXPECT_FALSE(form->RegExpFind->isChecked()) << "the regular-expression switch stays";

    // An empty pattern box hands nothing over.
    SetBoxes("keep", "these");
    Open([](RegExLibFrm* lib) {
        // The pattern decides for both texts: with it empty, even the filled replacement box is
        // dropped and the main window keeps \"keep\" and \"these\".
        Type(lib->REtxt, "");
        Type(lib->RepTxt, "ignored");
        Click(lib->lvButtons_H1);
    });
    EXPECT_EQ(form->FindText->currentText(), "keep");
    EXPECT_EQ(form->RepText->currentText(), "these");
}

TEST_F(LibraryWindow, DoubleClickHandsOverTheStoredEntry) {
    WriteFile(LibPath(), "One\tx\ty\r\nTidy\tab\t\r\n");
    SetBoxes("old", "old rep");
    Open([](RegExLibFrm* lib) {
        // The boxes are edited after selecting so that the two sources differ. Use would hand over
        // \"edited\"; a double-click hands over the stored \"ab\" with its empty replacement, and
        // closes the window by itself.
        Select(lib, 1);
        Type(lib->REtxt, "edited");
        Type(lib->RepTxt, "edited too");
        QListWidgetItem* item = lib->RegExList->item(1);
        QTest::mouseDClick(
            lib->RegExList->viewport(), Qt::LeftButton, {}, lib->RegExList->visualItemRect(item).center());
    });
    EXPECT_EQ(form->FindText->currentText(), "ab");
    EXPECT_EQ(form->RepText->currentText(), "") << "the stored empty replacement empties the box";
}

TEST_F(LibraryWindow, MissingFileThenSaveCreatesIt) {
    ASSERT_FALSE(QFile::exists(LibPath()));
    // LibraryChanged belongs to the application state and not to the dialog, so it is reset by
    // hand to make sure that the save is what sets it.
    App().LibraryChanged = false;
    const QList<SeenBox> boxes = Open([](RegExLibFrm* lib) {
        EXPECT_EQ(lib->RegExList->count(), 0);
        Type(lib->REName, "Tidy");
        Type(lib->REtxt, "ab");
        Type(lib->RepTxt, "cc");
        Click(lib->lvButtons_H2);
        // Read while the window is still open: Save writes at once and does not wait for Close. An
        // entry is name, pattern and replacement separated by tabs and ended by CRLF.
        EXPECT_EQ(ReadFileBytes(LibPath()), "Tidy\tab\tcc\r\n");
        EXPECT_EQ(Names(lib), QStringList{"Tidy"});
        EXPECT_TRUE(lib->RegExList->selectedItems().isEmpty());
        EXPECT_EQ(lib->REName->text(), "Tidy") << "the edit boxes keep their texts";
        EXPECT_TRUE(lib->isVisible());
        EXPECT_TRUE(App().LibraryChanged);
        Click(lib->lvButtons_H3);
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Tidy saved.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].title, "Scrivelmoor");
}

// A name is shown in its box as it was typed: nothing in it is read as markup.
TEST_F(LibraryWindow, SavedNamesShowInTheirBoxAsTyped) {
    // Covers a complete tag, a lone angle bracket, an entity, an unclosed tag and plain comparison
    // signs. QMessageBox by default guesses from the string whether it is rich text, so names like
    // these could otherwise lose characters on screen.
    const QString names[] = {"<b>Tag</b>", "a<b", "x &amp; y", "<i>open", "1 < 2 > 0"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(LibPath());
        const QList<SeenBox> boxes = Open([&](RegExLibFrm* lib) {
            Type(lib->REName, name);
            Type(lib->REtxt, "ab");
            Click(lib->lvButtons_H2);
            Click(lib->lvButtons_H3);
        });
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, name + " saved.");
        // `shown` is checked as well as `text`, because a box can hold the right string and still
        // display it differently.
        EXPECT_EQ(boxes[0].shown, name + " saved.");
    }
}

TEST_F(LibraryWindow, SaveUnderAnExistingNameInAnyCaseAsksToUpdateInPlace) {
    // Mixes a line without tabs, an entry with a fourth column and one without a replacement, to
    // pin down what a rewrite does to the lines around the updated one.
    const QByteArray before = "One\tx\ty\r\njunk\r\nTidy\tab\tcc\textra\r\nTwo\tz\r\n";
    WriteFile(LibPath(), before);
    App().LibraryChanged = false;
    QList<SeenBox> boxes = Open(
        [&](RegExLibFrm* lib) {
            Type(lib->REName, "TIDY");
            Type(lib->REtxt, "new");
            Type(lib->RepTxt, "n");
            Click(lib->lvButtons_H2);  // answered No
            EXPECT_EQ(ReadFileBytes(LibPath()), before);
            EXPECT_FALSE(App().LibraryChanged);
            Click(lib->lvButtons_H2);  // answered Yes
            // The update keeps the entry in second place but takes the newly typed case of the
            // name. Rewriting also normalises the rest: \"junk\" disappears, the column \"extra\"
            // is dropped, and \"Two\\tz\" gains its empty third column.
            EXPECT_EQ(ReadFileBytes(LibPath()), "One\tx\ty\r\nTIDY\tnew\tn\r\nTwo\tz\t\r\n");
            EXPECT_EQ(Names(lib), (QStringList{"One", "TIDY", "Two"}));
            EXPECT_TRUE(App().LibraryChanged);
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::No, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2) << "no message follows an update";
    EXPECT_EQ(boxes[0].text, "This already exists. Update 'TIDY' ?");
    EXPECT_TRUE(boxes[0].yesNo);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
}

TEST_F(LibraryWindow, LeadingBlankMakesASecondEntry) {
    WriteFile(LibPath(), "Tidy\tab\tcc\r\n");
    const QList<SeenBox> boxes = Open([](RegExLibFrm* lib) {
        // Names are matched without regard to case but with their blanks, so \" Tidy\" is a new
        // name and is appended without a question. A name made of blanks alone is refused, as
        // InputChecksWriteNothing shows.
        Type(lib->REName, " Tidy");
        Type(lib->REtxt, "x");
        Click(lib->lvButtons_H2);
        EXPECT_EQ(Names(lib), (QStringList{"Tidy", " Tidy"}));
        Click(lib->lvButtons_H3);
    });
    EXPECT_EQ(ReadFileBytes(LibPath()), "Tidy\tab\tcc\r\n Tidy\tx\t\r\n");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, " Tidy saved.");
}

TEST_F(LibraryWindow, InputChecksWriteNothing) {
    WriteFile(LibPath(), "Tidy\tab\tcc\r\n");
    struct Case {
        const char* name;
        QString pattern;
        QString rep;
        const char* message;
    };
    // Each case is wrong in one field only, so the message tells which check fired. The last one
    // uses the existing name \"Tidy\": a single box shows that the line-break check comes before
    // the question about updating.
    const Case cases[] = {
        {"N", "", "r", "Please enter a Regular Expression to save"},
        {"   ", "p", "r", "Please enter a name for the Regular Expression"},
        {"N\tX", "p", "r", "The name holds a TAB or a line break, which the library cannot store. Nothing was saved."},
        {"N",
         "a\rb",
         "r",
         "The regular expression holds a TAB or a line break, which the library cannot store. Nothing was saved."},
        {"Tidy",
         "p",
         "a\nb",
         "The replacement text holds a TAB or a line break, which the library cannot store. Nothing was saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const QList<SeenBox> boxes = Open([&](RegExLibFrm* lib) {
            // Pasted or handed-over texts may hold what typing cannot.
            lib->REName->setText(QLatin1String(c.name));
            lib->REtxt->setText(c.pattern);
            lib->RepTxt->setText(c.rep);
            Click(lib->lvButtons_H2);
            Click(lib->lvButtons_H3);
        });
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QLatin1String(c.message));
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(ReadFileBytes(LibPath()), "Tidy\tab\tcc\r\n");
    }
}

TEST_F(LibraryWindow, DeleteAsksAndRewritesWithoutTheSelectedLine) {
    // The list has three rows for four lines, since \"junk\" is not an entry. Row 2 is therefore
    // the fourth line, and the two entries named Dup can be told apart only by position.
    WriteFile(LibPath(), "A\tp\r\njunk\r\nDup\t1\t2\r\nDup\t3\t4\r\n");
    QList<SeenBox> boxes = Open(
        [](RegExLibFrm* lib) {
            // Must not raise a box: the queued No would be used up here, and the next delete would
            // receive the Yes.
            Click(lib->DelBtn);  // nothing selected: nothing happens
            Select(lib, 2);
            Type(lib->REName, "edited");
            Click(lib->DelBtn);  // No
            EXPECT_EQ(lib->RegExList->count(), 3);
            Click(lib->DelBtn);  // Yes
            EXPECT_EQ(Names(lib), (QStringList{"A", "Dup"}));
            // LibFinds runs parallel to the list rows. Its remaining \"1\" shows that the second
            // Dup went, so deletion goes by row and not by the first matching name.
            EXPECT_EQ(lib->LibFinds, (QStringList{"p", "1"}));
            EXPECT_EQ(lib->REName->text(), "edited");
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::No, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    // The question names the stored entry although the name box now says \"edited\"; the selection
    // alone decides what is removed.
    EXPECT_EQ(boxes[0].text, "Remove 'Dup' from library?");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_EQ(ReadFileBytes(LibPath()), "A\tp\t\r\nDup\t1\t2\r\n");
}

TEST_F(LibraryWindow, FailuresShowTheirMessageAndLeaveTheFile) {
    const QByteArray before = "A\tp\tr\r\nB\tq\ts\r\n";
    WriteFile(LibPath(), before);
    const QByteArray path = QFile::encodeName(LibPath());
    ASSERT_EQ(::chmod(path.constData(), 0444), 0);
    // Three actions give five boxes: 0 is the failed append, 1 the update question, 2 its error, 3
    // the delete question and 4 its error. The name \"a\" leads to an update because it matches
    // \"A\" regardless of case.
    QList<SeenBox> boxes = Open(
        [](RegExLibFrm* lib) {
            Type(lib->REName, "New");
            Type(lib->REtxt, "n");
            Click(lib->lvButtons_H2);  // append
            Type(lib->REName, "a");
            Click(lib->lvButtons_H2);  // update, Yes
            Select(lib, 1);
            Click(lib->DelBtn);  // Yes
            EXPECT_EQ(Names(lib), (QStringList{"A", "B"})) << "a failure leaves the list as it was";
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 5);
    EXPECT_EQ(boxes[0].text, "Error saving file");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    // Only the beginning is compared, so text after the reason may vary. The failed append, in
    // contrast, shows a fixed message without a reason.
    EXPECT_TRUE(boxes[2].text.startsWith("Error updating entry in library: Permission denied"))
        << boxes[2].text.toStdString();
    EXPECT_EQ(boxes[2].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(boxes[4].text.startsWith("Error deleting entry from library: Permission denied"))
        << boxes[4].text.toStdString();
    EXPECT_EQ(boxes[4].icon, QMessageBox::NoIcon);
    EXPECT_EQ(ReadFileBytes(LibPath()), before);

    // A write that fails on the way (a full disk) leaves the file as it was too.
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    // The file is writable again by now, so the failure can come only from this hook, which makes
    // the write stage fail. It lets the delete get past opening the file and break off midway.
    SetWriteFaultForTest([](WriteStage s) { return s == WriteStage::Write; });
    boxes = Open(
        [](RegExLibFrm* lib) {
            Select(lib, 0);
            Click(lib->DelBtn);
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Yes});
    // The hook is not part of the fixture and would stay set for later tests unless it is cleared
    // here.
    SetWriteFaultForTest({});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[1].text.startsWith("Error deleting entry from library: ")) << boxes[1].text.toStdString();
    EXPECT_EQ(ReadFileBytes(LibPath()), before);
}

TEST_F(LibraryWindow, LoadFailureIsReportedAndTheListStaysEmpty) {
    // A FIFO exists but is no regular file, and a plain open for reading would block until a
    // writer came. The load has to report an error without waiting, whereas a missing file gives
    // an empty list and no message.
    ASSERT_EQ(::mkfifo(QFile::encodeName(LibPath()).constData(), 0644), 0);
    const QList<SeenBox> boxes = Open([](RegExLibFrm* lib) {
        EXPECT_EQ(lib->RegExList->count(), 0);
        Click(lib->lvButtons_H3);
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error loading regular expression library.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
}

TEST_F(LibraryWindow, AFileOverTheSizeBoundIsNotReadAndSaysWhy) {
    // A sparse file: its size alone refuses it, before a byte is read.
    WriteFile(LibPath(), "A\tp\r\n");
    // Extends the file to one byte past the bound, the smallest size that must be refused.
    ASSERT_EQ(::truncate(QFile::encodeName(LibPath()).constData(), kMaxProgramListFileSize + 1), 0);
    const QList<SeenBox> boxes = Open(
        [](RegExLibFrm* lib) {
            EXPECT_EQ(lib->RegExList->count(), 0);
            Type(lib->REName, "New");
            Type(lib->REtxt, "n");
            // Saving has to fail too: the entries were never loaded, and the size check at the end
            // shows that nothing was appended to the refused file.
            Click(lib->lvButtons_H2);
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Ok, QMessageBox::Ok});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Error loading regular expression library.\n\n" + TooLargeNotice(LibPath()));
    EXPECT_TRUE(boxes[0].text.contains("is larger than 32 MiB")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, "Error saving file");
    EXPECT_EQ(QFileInfo(LibPath()).size(), kMaxProgramListFileSize + 1) << "the file stays as it was";
}

TEST_F(LibraryWindow, AnLfFileListsEveryEntryAndDeleteKeepsTheOthers) {
    // Made on Linux by hand: LF line ends, one line in Windows-1252.
    WriteFile(LibPath(), "A\tp\tr\nCaf\xE9\tq\t\nB\t\xE2\x82\xAC\ts\n");
    // Encoding is settled line by line: the lone byte E9 is read as é, while the UTF-8 euro sign
    // in the next line stays intact. After the delete, the remaining lines are written as UTF-8
    // with CRLF, so E9 becomes C3 A9.
    const QList<SeenBox> boxes = Open(
        [](RegExLibFrm* lib) {
            EXPECT_EQ(Names(lib), (QStringList{"A", QString::fromUtf8("Café"), "B"}));
            Select(lib, 0);
            Click(lib->DelBtn);
            EXPECT_EQ(Names(lib), (QStringList{QString::fromUtf8("Café"), "B"}));
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(ReadFileBytes(LibPath()), "Caf\xC3\xA9\tq\t\r\nB\t\xE2\x82\xAC\ts\r\n");
}

TEST_F(LibraryWindow, LibraryBeyondTheBoundListsItsHeadAndKeepsItsTail) {
    // Numbering starts at n0, so the file holds n0 to n32767, one entry more than the bound of
    // 32767. At first the list ends at n32766 and n32767 is left out.
    WriteFile(LibPath(), NumberedLines("n", kMaxLibraryEntries + 1, "\tp"));
    const QList<SeenBox> boxes = Open(
        [](RegExLibFrm* lib) {
            EXPECT_EQ(lib->RegExList->count(), kMaxLibraryEntries);
            // Deleting n0 leaves n1 to n32767, which just fits the bound. The rewrite must carry
            // the unlisted last entry along; writing back only the listed rows would lose it.
            Select(lib, 0);
            Click(lib->DelBtn);
            EXPECT_EQ(lib->RegExList->count(), kMaxLibraryEntries) << "the entry beyond the bound moves up";
            EXPECT_EQ(lib->RegExList->item(kMaxLibraryEntries - 1)->text(), "n32767");
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Ok, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2) << "said once, at opening; the reload lists them all";
    EXPECT_EQ(boxes[0].text, UnlistedEntriesNotice());
    const QByteArray after = ReadFileBytes(LibPath());
    EXPECT_TRUE(after.startsWith("n1\tp\t\r\n"));
    EXPECT_TRUE(after.endsWith("n32766\tp\t\r\nn32767\tp\t\r\n"));
}

TEST_F(LibraryWindow, DeleteWhileTheBatchWindowIsHiddenReloadsItsLibrary) {
    WriteFile(LibPath(), "A\tp\r\nB\tq\r\n");
    // Handles the batch window only; Open creates its own driver for the library. The two windows
    // are never open together here.
    ModalDriver driver;
    driver.On("BatchFrm", [](QWidget* w) {
        auto* batch = static_cast<BatchFrm*>(w);
        EXPECT_EQ(batch->LibNames, (QStringList{"A", "B"}));
        QTest::mouseClick(batch->CloseBtn, Qt::LeftButton);
    });
    form->mBatch->trigger();
    ASSERT_NE(BatchFrm::Existing(), nullptr);
    // Closing the batch window hides it and keeps the object, so its LibNames survive and become
    // stale once the library changes.
    EXPECT_FALSE(BatchFrm::Existing()->isVisible());
    EXPECT_FALSE(App().LibraryChanged);

    Open(
        [](RegExLibFrm* lib) {
            Select(lib, 0);
            Click(lib->DelBtn);
            Click(lib->lvButtons_H3);
        },
        {QMessageBox::Yes});
    EXPECT_TRUE(App().LibraryChanged);

    driver.On("BatchFrm", [](QWidget* w) {
        auto* batch = static_cast<BatchFrm*>(w);
        // Waits because the reload need not be finished when this handler starts. The list must
        // shrink from A and B to B alone.
        EXPECT_TRUE(WaitUntil([&] { return batch->LibNames == QStringList{"B"}; }));
        EXPECT_EQ(batch->LibraryCombo->count(), 1);
        QTest::mouseClick(batch->CloseBtn, Qt::LeftButton);
    });
    form->mBatch->trigger();
    EXPECT_TRUE(driver.Done());
    // The batch window clears the flag once it has caught up, so the next opening does not see the
    // same change again.
    EXPECT_FALSE(App().LibraryChanged);
}

}  // namespace
