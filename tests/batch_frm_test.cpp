/*
 * Drives the batch window through real mouse clicks, key presses and message boxes, then checks
 * three things against each other: the widgets, the window's own state (CurrentJob, JobChanged)
 * and the bytes of the jobs file. The tests write the library and jobs files first, because the
 * window reads them when it opens, and then pass a step to Open, which runs it while the window is
 * modal. A step must end by hiding or closing the window, or Open would not return. Close only
 * hides the window and keeps its contents, so several openings in one test share one window until
 * Unload or the close box destroys it.
 */
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/program_folder.h"
#include "platform/control_geometry.h"
#include "tests/tool_form_support.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "ui/tools/batch_frm.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One expression to a line with its fields separated by TABs, the name first. Jobs refer to
// expressions by that name.
QString LibPath() {
    return ProgramFolder() + QStringLiteral("/RegEx.txt");
}
// One job to a line: its name, then the names of its expressions in running order, separated by
// TABs. A name holding a TAB would therefore read back as a name and an entry.
QString JobsPath() {
    return ProgramFolder() + QStringLiteral("/BatchJobs.txt");
}

// A disabled button ignores the click, so a test can also use this to show that a command is out
// of reach.
void Click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton);
}

// Picks an item of a drop-down list as the user does: opens the list and clicks the item.
void Pick(QComboBox* box, int index) {
    // The item must be in view without scrolling, as a click outside the viewport would not reach
    // it; the tests pick only from the first few rows.
    box->showPopup();
    QAbstractItemView* view = box->view();
    // The popup has to be on screen before the item's rectangle is taken, since the view is laid
    // out for showing.
    EXPECT_TRUE(WaitUntil([&] { return view->isVisible(); }));
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    // Waiting for the popup to close lets the choice take effect, with any question it raises,
    // before the caller looks at the result.
    EXPECT_TRUE(WaitUntil([&] { return !view->isVisible(); }));
}

// Item views take mouse events on their viewport, and visualItemRect is in viewport coordinates.
// The row must exist and be in view.
void ClickEntry(BatchFrm* b, int row) {
    QListWidget* list = b->RegExList;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// The texts in running order with duplicates kept, so a comparison also checks the order and
// repeated entries.
QStringList Entries(const BatchFrm* b) {
    QStringList texts;
    for (int i = 0; i < b->RegExList->count(); ++i) texts << b->RegExList->item(i)->text();
    return texts;
}

// Which buttons are enabled, in a fixed order: Use, Save, New, Up, Down, Remove, Add, Delete.
QString States(const BatchFrm* b) {
    // For example "11100010" means Use, Save, New and Add are enabled, while Up, Down, Remove and
    // Delete are not.
    QString s;
    for (const QPushButton* button :
         {b->usebtn, b->SaveBtn, b->New_btn, b->MoveUpBtn, b->MoveDnBtn, b->RemRXbtn, b->AddREBtn, b->DelBtn})
        s += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Runs each test against the main form of RepFormTest, starting with neither a library nor a jobs
// file and leaving no batch window behind.
class BatchWindow : public RepFormTest {
protected:
    // The files go after the base is set up and before a window can open, so a test that writes
    // none sees empty lists.
    void SetUp() override {
        RepFormTest::SetUp();
        QFile::remove(LibPath());
        QFile::remove(JobsPath());
    }
    void TearDown() override { Unload(); }
    // Waits until the instance is really gone; otherwise the next Open could meet the old window
    // with its job and unsaved edits. Tests also call it midway, to make the following Open build
    // a new window that reads the files afresh.
    static void Unload() {
        LoadedForms::Instance().Unload(BatchFrm::Existing());
        EXPECT_TRUE(WaitUntil([] { return BatchFrm::Existing() == nullptr; }));
    }

    // Opens the batch window from Tools > Batch Commands and runs `step` inside it; message boxes
    // are answered in order with `answers`, input boxes with `inputs` (nothing cancels one).
    QList<SeenBox> Open(std::function<void(BatchFrm*)> step, QList<QMessageBox::StandardButton> answers = {},
                        QList<std::optional<QString>> inputs = {}) {
        // The answerer is in place before the trigger because boxes can come up while the window
        // loads, before the step runs. A box beyond the given answers is still answered and
        // recorded, so the returned list shows all that was asked, and tests compare its size to
        // catch an unexpected box.
        BoxAnswerer boxes(std::move(answers));
        driver.On("BatchFrm", [&](QWidget* w) {
            auto* b = static_cast<BatchFrm*>(w);
            EXPECT_EQ(b, BatchFrm::Existing());
            // The flag is cleared when the lists have been reloaded. A step that started earlier
            // could pick from a box about to be refilled.
            EXPECT_TRUE(WaitUntil([] { return !App().LibraryChanged; })) << "activation reloads the lists";
            step(b);
        });
        // Inputs are queued before the trigger, as it comes back only when the window has been
        // hidden; by then each step and input must have been used, which Done checks.
        for (const auto& input : inputs) driver.AnswerInput(input);
        form->mBatch->trigger();
        EXPECT_TRUE(driver.Done()) << "a step did not run";
        return boxes.seen;
    }

    // A member rather than a local of Open, so that a test can read the recorded input boxes
    // afterwards and add a handler for another window.
    ModalDriver driver;
};

TEST_F(BatchWindow, WindowHasItsControls) {
    Open([](BatchFrm* b) {
        EXPECT_EQ(b->windowTitle(), "Batch Commands");
        EXPECT_TRUE(b->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), b);
        EXPECT_EQ(b->size(), QSize(541, 414));
        EXPECT_FALSE(b->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(b->windowIcon().actualSize(QSize(16, 16)), QSize(16, 16));
        // Places are in twips relative to the named container, 15 to a pixel at 96 dots per inch:
        // the Close button ends at 6120 + 1755 = 7875 twips, or 525 pixels, inside the window's
        // 541.
        struct Control {
            const char* name;
            const char* container;
            const char* caption;
            double left, top, width, height;
            const char* font;
            double points;
            bool bold;
            bool enabled;
            uint32_t back;  // button back colour, blue-green-red; 0 for the button face
        };
        const char* sans = "MS Sans Serif";
        const Control controls[] = {
            {"lbl1", "BatchFrm", "Select Existing Batch Job:", 180, 420, 2475, 255, sans, 8.25, true, true, 0},
            {"BatchJobsCombo", "BatchFrm", "", 2520, 360, 4575, 360, "Arial", 9.75, false, true, 0},
            {"frame1", "BatchFrm", "", 180, 900, 7695, 4515, sans, 8.25, false, true, 0},
            {"LibraryCombo", "frame1", "", 180, 480, 6075, 330, "Arial", 8.25, false, true, 0},
            {"AddREBtn", "frame1", "Add", 6360, 420, 1155, 375, sans, 8.25, false, false, 0},
            {"RegExList", "frame1", "", 180, 1080, 6075, 1950, "Arial", 8.25, false, true, 0},
            {"MoveUpBtn", "frame1", "Move Up", 180, 3180, 1275, 315, sans, 8.25, false, false, 0},
            {"MoveDnBtn", "frame1", "Move Down", 1200, 3180, 1275, 315, sans, 8.25, false, false, 0},
            {"RemRXbtn", "frame1", "Remove from Job", 2640, 3180, 1695, 315, sans, 8.25, false, false, 0xC0C0FF},
            {"usebtn", "frame1", "Use", 180, 3720, 1995, 555, sans, 8.25, true, false, 0xC0FFC0},
            {"SaveBtn", "frame1", "Save", 2400, 3840, 1455, 375, sans, 8.25, false, false, 0xC0FFFF},
            {"DelBtn", "frame1", "Delete", 3960, 3840, 1275, 375, sans, 8.25, false, false, 0xC0C0FF},
            {"New_btn", "frame1", "New", 5400, 3840, 1275, 375, sans, 8.25, false, false, 0xC0C0FF},
            {"CloseBtn", "BatchFrm", "Close", 6120, 5580, 1755, 435, sans, 8.25, false, true, 0},
        };
        for (const Control& c : controls) {
            SCOPED_TRACE(c.name);
            auto* w = b->findChild<QWidget*>(QLatin1String(c.name));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(c.container));
            ExpectPlace(w, c.left, c.top, c.width, c.height);
            ExpectFont(w, c.font, c.points, c.bold);
            EXPECT_EQ(w->isEnabled(), c.enabled);
            // One table serves different kinds of widget, so the caption is compared only for
            // those that have one, buttons here and labels below.
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                EXPECT_EQ(button->text(), QLatin1String(c.caption));
                EXPECT_FALSE(button->autoDefault() || button->isDefault());
                // The lowest byte is red: 0xC0C0FF gives red 255, green 192, blue 192, a light
                // red, and 0xC0FFC0 a light green. Because 0 stands for the palette's button
                // colour, the table cannot ask for black.
                const QColor back = c.back ? QColor(c.back & 0xFF, (c.back >> 8) & 0xFF, c.back >> 16)
                                           : QApplication::palette().color(QPalette::Button);
                EXPECT_EQ(button->palette().color(QPalette::Button), back);
            }
            if (auto* label = qobject_cast<QLabel*>(w)) {
                EXPECT_EQ(label->text(), QLatin1String(c.caption));
            }
        }
        // The two labels in the frame are sized to their captions.
        for (QLabel* label : {b->Label1, b->Label2}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_EQ(label->parentWidget(), b->frame1);
            EXPECT_TRUE(label->font().bold());
            // The width depends on the font metrics of the machine, so the caption must fit with
            // at most 3 pixels to spare instead of matching a fixed number.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_LE(label->width(), label->fontMetrics().horizontalAdvance(label->text()) + 3);
        }
        EXPECT_EQ(b->Label1->text(), "Select Library Expression to add:");
        EXPECT_EQ(b->Label2->text(), "Batch Commands to Process:");
        EXPECT_DOUBLE_EQ(TwipsLeft(b->Label1), 180);
        EXPECT_DOUBLE_EQ(TwipsTop(b->Label2), 840);
        EXPECT_FALSE(b->BatchJobsCombo->isEditable());
        EXPECT_FALSE(b->LibraryCombo->isEditable());
        EXPECT_EQ(b->RegExList->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(b->frame1->frameShadow(), QFrame::Sunken);

        // Tab order, once every button is enabled.
        for (QPushButton* button : b->findChildren<QPushButton*>()) button->setEnabled(true);
        // Tab skips disabled widgets, and most of these buttons are disabled in an empty window,
        // which is why all are enabled first.
        ExpectTabOrder({b->CloseBtn,
                        b->BatchJobsCombo,
                        b->MoveDnBtn,
                        b->MoveUpBtn,
                        b->AddREBtn,
                        b->LibraryCombo,
                        b->RegExList,
                        b->RemRXbtn,
                        b->SaveBtn,
                        b->usebtn,
                        b->DelBtn,
                        b->New_btn});
        // Puts the buttons back to the states that belong to the empty lists, undoing the enabling
        // done for the tab order.
        b->SetButtonStates();

        // Esc presses Close, which only hides the window.
        QTest::keyClick(b->RegExList, Qt::Key_Escape);
        EXPECT_FALSE(b->isVisible());
    });
    EXPECT_NE(BatchFrm::Existing(), nullptr);
}

TEST_F(BatchWindow, JobsBeyondTheBoundAreNotListedButKept) {
    // One job more than the list can hold: the bound is 32767, so the names run from j0 to j32767
    // and the last one is left out.
    WriteFile(JobsPath(), NumberedLines("j", kMaxLibraryEntries + 1, "\tA"));
    const QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            EXPECT_EQ(b->BatchJobsCombo->count(), kMaxLibraryEntries);
            Pick(b->BatchJobsCombo, 0);
            Click(b->DelBtn);
            // With j0 deleted, the 32767 jobs left just fit, so the count stays the same while
            // j32767 becomes the last item. This shows that the box is refilled from the file and
            // not merely shortened by one.
            EXPECT_EQ(b->BatchJobsCombo->count(), kMaxLibraryEntries) << "the job beyond the bound moves up";
            EXPECT_EQ(b->BatchJobsCombo->itemText(kMaxLibraryEntries - 1), "j32767");
            Click(b->CloseBtn);
        },
        {QMessageBox::Ok, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2) << "said once, at opening";
    EXPECT_EQ(boxes[0].text, UnlistedJobsNotice());
    EXPECT_EQ(boxes[1].text, "Delete 'j0' ?");
    // The job that was not listed must survive the rewrite; saving only the listed jobs would lose
    // it.
    const QByteArray after = ReadFileBytes(JobsPath());
    EXPECT_TRUE(after.startsWith("j1\tA\r\n"));
    EXPECT_TRUE(after.endsWith("j32766\tA\r\nj32767\tA\r\n"));
}

// Files made by hand on Linux: LF line ends, a line in Windows-1252. Every job is listed and a
// Delete keeps the others; a file above the size bound is not read, and the window says why.
TEST_F(BatchWindow, HandMadeJobFilesListEveryJobAndOversizedOnesAreRefused) {
    WriteFile(LibPath(), "A\tp\nCaf\xE9\tq\n");
    // The second line has é as the single byte E9 and the third as the UTF-8 pair C3 A9, so one
    // file mixes both encodings. After the delete the third line must still hold C3 A9, with its
    // LF turned into CRLF.
    WriteFile(JobsPath(), "One\tA\nTwo\tCaf\xE9\nThree\tA\tCaf\xC3\xA9\n");
    QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            EXPECT_EQ(ComboItems(b->LibraryCombo), (QStringList{"A", QString::fromUtf8("Café")}));
            EXPECT_EQ(ComboItems(b->BatchJobsCombo), (QStringList{"One", "Two", "Three"}));
            Pick(b->BatchJobsCombo, 1);
            Click(b->DelBtn);
            EXPECT_EQ(ComboItems(b->BatchJobsCombo), (QStringList{"One", "Three"}));
            Click(b->CloseBtn);
        },
        {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Delete 'Two' ?");
    EXPECT_EQ(ReadFileBytes(JobsPath()), "One\tA\r\nThree\tA\tCaf\xC3\xA9\r\n");
    Unload();

    // Extends the file with zero bytes to one byte above the bound, the smallest size that must be
    // refused.
    ASSERT_EQ(::truncate(QFile::encodeName(JobsPath()).constData(), kMaxProgramListFileSize + 1), 0);
    App().LibraryChanged = true;
    boxes = Open([](BatchFrm* b) {
        EXPECT_EQ(b->BatchJobsCombo->count(), 0);
        Click(b->CloseBtn);
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Error loading batch jobs list: " + TooLargeNotice(JobsPath()));
    // The unchanged size shows that a refused file is not written back as an empty list.
    EXPECT_EQ(QFileInfo(JobsPath()).size(), kMaxProgramListFileSize + 1);
}

TEST_F(BatchWindow, FirstSaveCreatesTheFileAndSelectsTheJob) {
    // The doubled backslash writes a backslash and a t, which is text of the pattern and not a
    // separating TAB.
    WriteFile(LibPath(), "Trim tabs\t\\t\t \r\nQuotes\t\"\t'\r\n");
    QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            EXPECT_EQ(ComboItems(b->LibraryCombo), (QStringList{"Trim tabs", "Quotes"}));
            EXPECT_EQ(b->LibraryCombo->currentIndex(), -1);
            EXPECT_EQ(b->BatchJobsCombo->count(), 0);
            // Add needs entries in the library box but no picked one: it is disabled when there is
            // no library file, and enabled here with the index still at -1.
            EXPECT_EQ(States(b), "00000010");
            Pick(b->LibraryCombo, 0);
            Click(b->AddREBtn);
            Pick(b->LibraryCombo, 1);
            Click(b->AddREBtn);
            EXPECT_TRUE(b->JobChanged);
            // A list with entries is enough for Use, Save and New. Delete stays off because no
            // stored job is shown yet.
            EXPECT_EQ(States(b), "11100010");
            Click(b->SaveBtn);
            EXPECT_EQ(ReadFileBytes(JobsPath()), "Tidy\tTrim tabs\tQuotes\r\n");
            EXPECT_EQ(b->BatchJobsCombo->currentText(), "Tidy");
            EXPECT_EQ(b->CurrentJob, 0);
            EXPECT_FALSE(b->JobChanged);
            EXPECT_EQ(States(b), "11100010") << "Save leaves the button states as they were";
            ClickEntry(b, 0);
            // Selecting an entry works the states out again, so Delete now sees the saved job. Up
            // stays off because the first entry cannot move higher.
            EXPECT_EQ(States(b), "11101111");
            Click(b->CloseBtn);
        },
        {},
        {QString("Tidy")});
    ASSERT_EQ(driver.inputs.size(), 1);
    EXPECT_EQ(driver.inputs[0].title, "Save");
    EXPECT_EQ(driver.inputs[0].prompt, "Please enter a name for the batch process");
    EXPECT_EQ(driver.inputs[0].proposed, "");
    // A name not yet in the file is saved without an update question, so the only box is the
    // confirmation.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Tidy saved.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
}

TEST_F(BatchWindow, SaveQuestionsAndRefusals) {
    WriteFile(LibPath(), "A\tp\r\nB\tq\r\n");
    // The blank lines are not jobs, so "tidy" is item 1 in the box although it is the fourth line
    // of the file. A save that took the item number for a line number would overwrite the wrong
    // line.
    const QByteArray before = "Other\tB\r\n   \r\n\r\ntidy\tA\r\n";
    WriteFile(JobsPath(), before);
    QList<SeenBox> boxes = Open(
        [&](BatchFrm* b) {
            EXPECT_EQ(ComboItems(b->BatchJobsCombo), (QStringList{"Other", "tidy"}));
            Pick(b->BatchJobsCombo, 1);
            EXPECT_EQ(Entries(b), QStringList{"A"});
            Pick(b->LibraryCombo, 1);
            Click(b->AddREBtn);
            // The four saves use up the inputs and answers in step: the cancelled one raises no
            // box, the refused name takes Ok, the third takes No, and the last takes Yes and then
            // Ok for the confirmation.
            Click(b->SaveBtn);  // cancelled
            Click(b->SaveBtn);  // "Tid\ty": refused
            Click(b->SaveBtn);  // "TIDY": update answered No
            EXPECT_EQ(ReadFileBytes(JobsPath()), before);
            EXPECT_TRUE(b->JobChanged);
            Click(b->SaveBtn);  // "TIDY": Yes
            // Names match without regard to case, so TIDY replaces tidy in its place and with the
            // new spelling. The line of spaces is kept, while the empty line is dropped.
            EXPECT_EQ(ReadFileBytes(JobsPath()), "Other\tB\r\n   \r\nTIDY\tA\tB\r\n");
            EXPECT_FALSE(b->JobChanged);
            EXPECT_EQ(ComboItems(b->BatchJobsCombo), (QStringList{"Other", "TIDY"}));
            EXPECT_EQ(b->BatchJobsCombo->currentIndex(), 1);
            Click(b->CloseBtn);
        },
        {QMessageBox::Ok, QMessageBox::No, QMessageBox::Yes, QMessageBox::Ok},
        {std::nullopt, QString("Tid\ty"), QString("TIDY"), QString("TIDY")});
    ASSERT_EQ(driver.inputs.size(), 4);
    // The name of the job shown is proposed, so accepting it unchanged updates that job.
    EXPECT_EQ(driver.inputs[0].proposed, "tidy");
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_EQ(boxes[0].text,
              "The name holds a TAB or a line break, which the batch jobs file cannot store. Nothing was saved.");
    EXPECT_EQ(boxes[1].text, "Update 'TIDY' ?");
    EXPECT_EQ(boxes[1].icon, QMessageBox::Question);
    EXPECT_EQ(boxes[2].text, "Update 'TIDY' ?");
    EXPECT_EQ(boxes[3].text, "TIDY saved.");
}

TEST_F(BatchWindow, PickingAnotherJobWithUnsavedEdits) {
    WriteFile(LibPath(), "A\tp\r\nB\tq\r\n");
    WriteFile(JobsPath(), "Tidy\tA\r\nOther\tB\tA\r\n");
    QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            Pick(b->BatchJobsCombo, 0);
            Pick(b->LibraryCombo, 1);
            Click(b->AddREBtn);
            Pick(b->BatchJobsCombo, 0);  // the job already shown: nothing happens
            EXPECT_EQ(Entries(b), (QStringList{"A", "B"}));
            // The box has already moved to the other job when the question comes, so No has to set
            // it back to the job in CurrentJob as well as keep the entries.
            Pick(b->BatchJobsCombo, 1);  // No
            EXPECT_EQ(b->BatchJobsCombo->currentText(), "Tidy");
            EXPECT_EQ(Entries(b), (QStringList{"A", "B"}));
            EXPECT_TRUE(b->JobChanged);
            EXPECT_EQ(b->CurrentJob, 0);
            Pick(b->BatchJobsCombo, 1);  // Yes
            EXPECT_EQ(Entries(b), (QStringList{"B", "A"}));
            EXPECT_FALSE(b->JobChanged);
            // The picked job starts without unsaved edits, so the New that follows asks nothing; a
            // question there would take the answer meant for the last pick.
            EXPECT_EQ(b->CurrentJob, 1);

            // A new job's edits answered No show no job again.
            Click(b->New_btn);
            Pick(b->LibraryCombo, 0);
            Click(b->AddREBtn);
            Pick(b->BatchJobsCombo, 0);  // No
            // A new job has no place in the file, so the selection returns to -1 and not to the
            // job shown before New.
            EXPECT_EQ(b->BatchJobsCombo->currentIndex(), -1);
            EXPECT_EQ(Entries(b), QStringList{"A"});
            Click(b->CloseBtn);
        },
        {QMessageBox::No, QMessageBox::Yes, QMessageBox::No});
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].text, "Current batch job has been updated. Selecting another will lose changes. continue?");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
}

// A job line that holds no entries shows an empty list, so neither Use nor Save can take the
// entries of the job shown before.
TEST_F(BatchWindow, AJobWithoutEntriesShowsAnEmptyList) {
    WriteFile(LibPath(), "A\tp\r\nB\tq\r\n");
    // "Bare" has no TAB after its name, so it is a job with a name and nothing to run.
    WriteFile(JobsPath(), "Tidy\tA\tB\r\nBare\r\n");
    const QList<SeenBox> boxes = Open([](BatchFrm* b) {
        Pick(b->BatchJobsCombo, 0);
        EXPECT_EQ(Entries(b), (QStringList{"A", "B"}));
        Pick(b->BatchJobsCombo, 1);
        EXPECT_EQ(b->CurrentJob, 1);
        EXPECT_TRUE(Entries(b).isEmpty());
        // Use, Save and New follow the entry list, which is empty, while Delete follows the job
        // box, where a stored job is selected.
        EXPECT_EQ(States(b), "00000011");
        Click(b->usebtn);  // disabled: queues nothing
        EXPECT_TRUE(b->isVisible());
        Click(b->CloseBtn);
    });
    EXPECT_TRUE(boxes.isEmpty());
    // The label on the main form stays hidden, as no job was handed over to it.
    EXPECT_TRUE(form->BatchLbl->isHidden());
    EXPECT_EQ(ReadFileBytes(JobsPath()), "Tidy\tA\tB\r\nBare\r\n");
}

TEST_F(BatchWindow, ButtonStatesAfterEachCommand) {
    WriteFile(LibPath(), "A\tp\r\nB\tq\r\nC\tr\r\n");
    WriteFile(JobsPath(), "Tidy\tA\tB\tC\r\nOther\tA\r\n");
    QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            struct Step {
                const char* what;
                std::function<void()> act;
                const char* states;  // Use, Save, New, Up, Down, Remove, Add, Delete
                QStringList entries;
            };
            // The steps build on each other, so their order matters: each starts with the list,
            // selection and job left by the one before. The selection moves with its entry: A
            // moved down from row 0 to row 1 of three can go both ways, and at row 2 Down goes
            // off. Removing an entry leaves none selected, which turns off Up, Down and Remove.
            const Step steps[] = {
                {"opened", [] {}, "00000010", {}},
                {"job shown", [&] { Pick(b->BatchJobsCombo, 0); }, "11100011", {"A", "B", "C"}},
                {"first entry selected", [&] { ClickEntry(b, 0); }, "11101111", {"A", "B", "C"}},
                {"moved down", [&] { Click(b->MoveDnBtn); }, "11111111", {"B", "A", "C"}},
                {"moved down again", [&] { Click(b->MoveDnBtn); }, "11110111", {"B", "C", "A"}},
                {"down on the last changes nothing", [&] { Click(b->MoveDnBtn); }, "11110111", {"B", "C", "A"}},
                {"moved up", [&] { Click(b->MoveUpBtn); }, "11111111", {"B", "A", "C"}},
                {"moved up again", [&] { Click(b->MoveUpBtn); }, "11101111", {"A", "B", "C"}},
                {"removed", [&] { Click(b->RemRXbtn); }, "11100011", {"B", "C"}},
                {"added twice",
                 [&] {
                     // C is in the job already and is added again: a job may run the same
                     // expression more than once.
                     Pick(b->LibraryCombo, 2);
                     Click(b->AddREBtn);
                 },
                 "11100011",
                 {"B", "C", "C"}},
                {"new, answered Yes", [&] { Click(b->New_btn); }, "00000010", {}},
                {"stored job shown", [&] { Pick(b->BatchJobsCombo, 1); }, "11100011", {"A"}},
                {"deleted, answered Yes", [&] { Click(b->DelBtn); }, "00000010", {}},
            };
            for (const Step& s : steps) {
                SCOPED_TRACE(s.what);
                s.act();
                EXPECT_EQ(States(b), QLatin1String(s.states));
                EXPECT_EQ(Entries(b), s.entries);
            }
            EXPECT_EQ(b->RegExList->selectedItems().size(), 0);
            EXPECT_EQ(ComboItems(b->BatchJobsCombo), QStringList{"Tidy"});
            EXPECT_EQ(b->BatchJobsCombo->currentIndex(), -1);
            EXPECT_EQ(b->CurrentJob, -1);
            EXPECT_FALSE(b->JobChanged);
            Click(b->CloseBtn);
        },
        {QMessageBox::Yes, QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Current batch job has been updated. Creating a new one will lose changes. Sure?");
    EXPECT_EQ(boxes[1].text, "Delete 'Other' ?");
    // Only the delete reached the file. The edits to Tidy were given up at New, so its line still
    // has A, B and C.
    EXPECT_EQ(ReadFileBytes(JobsPath()), "Tidy\tA\tB\tC\r\n");
}

TEST_F(BatchWindow, CloseKeepsTheJobAndReopeningAfterALibraryChangeReloadsTheBoxes) {
    WriteFile(LibPath(), "A\tp\r\n");
    WriteFile(JobsPath(), "Tidy\tA\r\n");
    Open([](BatchFrm* b) {
        Pick(b->BatchJobsCombo, 0);
        Pick(b->LibraryCombo, 0);
        Click(b->AddREBtn);
        Click(b->CloseBtn);
    });
    ASSERT_NE(BatchFrm::Existing(), nullptr);
    EXPECT_FALSE(BatchFrm::Existing()->isVisible());
    Open([](BatchFrm* b) {
        // The same window comes back with its unsaved edit, and the boxes are not reloaded, as the
        // library has not changed.
        EXPECT_EQ(b->BatchJobsCombo->currentText(), "Tidy");
        EXPECT_EQ(Entries(b), (QStringList{"A", "A"}));
        EXPECT_TRUE(b->JobChanged);
        Click(b->CloseBtn);
    });

    // A library change made in the library window.
    BoxAnswerer boxes;
    // The change goes through the library window so that the program itself sets LibraryChanged,
    // which the next opening of the batch window acts on.
    driver.On("RegExLibFrm", [](QWidget* w) {
        auto* lib = static_cast<RegExLibFrm*>(w);
        lib->REName->setText("B");
        lib->REtxt->setText("q");
        Click(lib->lvButtons_H2);
        Click(lib->lvButtons_H3);
    });
    Click(form->ShowLibBtn);
    // Without the flag the next opening would keep its old lists, and the checks after it would
    // have nothing to show.
    ASSERT_TRUE(App().LibraryChanged);

    Open([](BatchFrm* b) {
        EXPECT_EQ(ComboItems(b->LibraryCombo), (QStringList{"A", "B"}));
        EXPECT_EQ(b->BatchJobsCombo->currentIndex(), -1) << "no job selected";
        EXPECT_EQ(b->CurrentJob, -1);
        // Only the two boxes are reloaded. The entry list keeps the unsaved work, though it no
        // longer belongs to a selected job.
        EXPECT_EQ(Entries(b), (QStringList{"A", "A"}));
        EXPECT_TRUE(b->JobChanged);
        // The states are set before the job box is reloaded, so Delete still shows the job that
        // was selected; with no job selected it does nothing.
        EXPECT_EQ(States(b), "11100011");
        Click(b->DelBtn);
        Click(b->CloseBtn);
    });
}

TEST_F(BatchWindow, CloseBoxUnloadsWithoutAsking) {
    WriteFile(LibPath(), "A\tp\r\n");
    QList<SeenBox> boxes = Open([](BatchFrm* b) {
        Pick(b->LibraryCombo, 0);
        Click(b->AddREBtn);
        // Closes the window as its title bar does, unlike the Close button: the window is
        // destroyed and the unsaved edit goes with it.
        b->close();
    });
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(WaitUntil([] { return BatchFrm::Existing() == nullptr; }));
    Open([](BatchFrm* b) {
        EXPECT_EQ(b->RegExList->count(), 0);
        EXPECT_FALSE(b->JobChanged);
        EXPECT_EQ(b->CurrentJob, -1);
        Click(b->CloseBtn);
    });
}

TEST_F(BatchWindow, FailuresShowTheirMessages) {
    WriteFile(LibPath(), "A\tp\r\n");
    const QByteArray before = "Tidy\tA\r\n";
    WriteFile(JobsPath(), before);
    // Read-only, so the job can still be loaded and shown while writing to the file is refused.
    // Permission bits do not hold root back, so the test needs an ordinary user.
    ASSERT_EQ(::chmod(QFile::encodeName(JobsPath()).constData(), 0444), 0);
    QList<SeenBox> boxes = Open(
        [](BatchFrm* b) {
            Pick(b->BatchJobsCombo, 0);
            Click(b->SaveBtn);
            // A failed save leaves the job selected, so the delete that follows still has one to
            // act on.
            EXPECT_EQ(b->BatchJobsCombo->currentText(), "Tidy");
            Click(b->DelBtn);
            EXPECT_EQ(Entries(b), QStringList{"A"}) << "a failed delete keeps the job";
            EXPECT_EQ(b->CurrentJob, 0);
            Click(b->CloseBtn);
        },
        {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok},
        {QString("Tidy")});
    // Two boxes for each command: the question, then the error. The errors are compared only by
    // their start, as the rest of the text may vary.
    ASSERT_EQ(boxes.size(), 4);
    EXPECT_TRUE(boxes[1].text.startsWith("Error saving file: Permission denied")) << boxes[1].text.toStdString();
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[2].text, "Delete 'Tidy' ?");
    EXPECT_TRUE(boxes[3].text.startsWith("Error Deleting record: Permission denied")) << boxes[3].text.toStdString();
    EXPECT_EQ(boxes[3].icon, QMessageBox::Warning);
    EXPECT_EQ(ReadFileBytes(JobsPath()), before);
    Unload();

    // Files that cannot be read.
    QFile::remove(JobsPath());
    QFile::remove(LibPath());
    // A FIFO exists under the name but is not a regular file. A plain blocking open for reading
    // would wait for a writer, so the window has to report an error instead of hanging.
    ASSERT_EQ(::mkfifo(QFile::encodeName(JobsPath()).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(LibPath()).constData(), 0644), 0);
    boxes = Open([](BatchFrm* b) {
        EXPECT_EQ(b->LibraryCombo->count(), 0);
        EXPECT_EQ(b->BatchJobsCombo->count(), 0);
        Click(b->CloseBtn);
    });
    // Each file fails on its own: the library's message comes first, and the jobs file is still
    // tried after it.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, "Error loading regular expression library.");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[1].text.startsWith("Error loading batch jobs list: ")) << boxes[1].text.toStdString();
    EXPECT_EQ(boxes[1].icon, QMessageBox::Warning);
}

}  // namespace
