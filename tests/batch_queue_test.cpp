/*
 * Runs stored find and replace pairs as a queue through the main window. Each test starts from a
 * pair library and a job file written into the program folder, then has the modal batch dialog
 * press Use. That fills the application-wide lists BatchFinds and BatchReps and switches the main
 * window to its queue look, and the next replace run works through the lists in order. A refused
 * Use has to leave both the lists and the look as they were.
 */
#include "app/program_folder.h"
#include "tests/tool_form_support.h"
#include "tests/run_fixture.h"
#include "ui/tools/batch_frm.h"
#include <QAbstractItemView>
#include <QLabel>
#include <QListWidget>

namespace {

class BatchQueue : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        // A library line holds a name, a find text and a replacement, split by tabs. Tidy2 stands
        // here twice, so a lookup has to choose: the tests expect cc to d, not later to x.
        WriteFile(ProgramFolder() + "/RegEx.txt", "Tidy1\tab\tcc\r\nTidy2\tcc\td\r\nTidy2\tlater\tx\r\n");
        // A job line holds the job's name and then the names of its pairs. Job 0 spells TIDY2 in
        // another case; job 1 names Gone, which the library lacks, so Use refuses it.
        WriteFile(ProgramFolder() + "/BatchJobs.txt", "Tidy\tTidy1\tTIDY2\r\nBroken\tTidy1\tGone\tTidy2\r\n");
    }

    // Opens Tools > Batch Commands, shows the stored job at `job` (or none) and presses Use.
    QList<SeenBox> UseJob(int job, std::function<void(BatchFrm*)> more = {}) {
        BoxAnswerer boxes;
        ModalDriver driver;
        // The steps are registered before the menu action is triggered, because a modal dialog
        // holds up that call until it closes.
        driver.On("BatchFrm", [&](QWidget* w) {
            auto* b = static_cast<BatchFrm*>(w);
            if (job >= 0) {
                b->BatchJobsCombo->setCurrentIndex(job);
                // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
                // user, so the signal is sent by hand.
                emit b->BatchJobsCombo->activated(job);
            }
            if (more) more(b);
            QTest::mouseClick(b->usebtn, Qt::LeftButton);
            // A refused Use leaves the dialog open. Without this click the trigger below would not
            // return.
            if (b->isVisible()) QTest::mouseClick(b->CloseBtn, Qt::LeftButton);
        });
        form->mBatch->trigger();
        EXPECT_TRUE(driver.Done());
        return boxes.seen;
    }

    bool QueueModeShown() const {
        return form->FindText->isHidden() && form->RepText->isHidden() && form->ShowLibBtn->isHidden() &&
               !form->BatchCancelBtn->isHidden() && !form->BatchLbl->isHidden();
    }
};

TEST_F(BatchQueue, AUsedJobRunsItsPairsInOrderUntilTheQueueIsCancelled) {
    WriteFile(P("x.txt"), "ab ab cc");
    WriteFile(P("y.txt"), "nothing");
    SetInputs("old find", "old rep");
    EXPECT_TRUE(UseJob(0).isEmpty()) << "Use shows nothing on success";
    EXPECT_FALSE(BatchFrm::Existing()->isVisible());
    EXPECT_TRUE(QueueModeShown());
    EXPECT_EQ(form->BatchLbl->text(), "Batch Commands Queued (Tidy)");
    // Names resolve whatever their case; a name held twice gives its first entry.
    EXPECT_EQ(App().BatchFinds, (QStringList{"ab", "cc"}));
    EXPECT_EQ(App().BatchReps, (QStringList{"cc", "d"}));

    QList<SeenBox> boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    // The question counts both pairs on the untouched text: two "ab" and one "cc" make 3. The run
    // then changes two "ab" to "cc" and finds three "cc", hence the 5 in the second box.
    EXPECT_EQ(boxes[0].text, "Replace 3 occurences in 1 file(s) ?");
    EXPECT_EQ(boxes[1].text, "2 files processed, 5 occurences changed in 1 file(s)");
    EXPECT_EQ(ReadFileBytes(P("x.txt")), "d d d") << "the second pair works on what the first left";
    EXPECT_EQ(ReadFileBytes(P("y.txt")), "nothing");
    EXPECT_EQ(App().LastPattern, "");
    EXPECT_EQ(form->FindText->count(), 0) << "queued patterns join no history";
    EXPECT_EQ(form->RepText->count(), 0);

    // Cancel Queue brings back the boxes with their old texts, and the next run uses them.
    QTest::mouseClick(form->BatchCancelBtn, Qt::LeftButton);
    EXPECT_FALSE(form->FindText->isHidden());
    EXPECT_FALSE(form->RepText->isHidden());
    EXPECT_FALSE(form->ShowLibBtn->isHidden());
    EXPECT_TRUE(form->BatchLbl->isHidden());
    EXPECT_TRUE(form->BatchCancelBtn->isHidden());
    EXPECT_EQ(form->FindText->currentText(), "old find");
    EXPECT_EQ(form->RepText->currentText(), "old rep");
    WriteFile(P("x.txt"), "old find ab");
    boxes = Click(form->RepBtn, {QMessageBox::Yes});
    // The "ab" that stays shows that the typed texts ran and the queue did not, although its lists
    // are still filled.
    EXPECT_EQ(ReadFileBytes(P("x.txt")), "old rep ab");
    EXPECT_EQ(App().BatchFinds, (QStringList{"ab", "cc"})) << "the queue stays until the next Use";
}

TEST_F(BatchQueue, ARefusedUseLeavesTheEarlierQueueInForce) {
    SetInputs("typed", "typed");
    ASSERT_TRUE(UseJob(0).isEmpty());
    QList<SeenBox> boxes = UseJob(1, [](BatchFrm* b) { EXPECT_EQ(b->RegExList->count(), 3); });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Saved expression 'Gone' does not exist in library");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes[0].title, "Scrivelmoor");
    EXPECT_TRUE(QueueModeShown());
    EXPECT_EQ(form->BatchLbl->text(), "Batch Commands Queued (Tidy)");
    EXPECT_EQ(App().BatchFinds, (QStringList{"ab", "cc"}));

    WriteFile(P("x.txt"), "ab");
    boxes = Click(form->RepBtn, {QMessageBox::Yes});
    ASSERT_EQ(boxes.size(), 2);
    // "ab" becomes "cc" and then "d", so both pairs of the earlier job ran.
    EXPECT_EQ(ReadFileBytes(P("x.txt")), "d");
}

TEST_F(BatchQueue, ANewJobQueuesItsEditsUnderNoName) {
    // Entries as the list shows them: a name twice queues its pair twice; a trailing blank
    // matches nothing.
    QList<SeenBox> boxes = UseJob(-1, [](BatchFrm* b) {
        b->RegExList->addItems({"tidy2", "TIDY1", "Tidy2"});
        // The list was filled from code, so the buttons are refreshed by hand; a disabled Use
        // button would ignore the click.
        b->SetButtonStates();
    });
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(form->BatchLbl->text(), "Batch Commands Queued");
    EXPECT_EQ(App().BatchFinds, (QStringList{"cc", "ab", "cc"}));
    EXPECT_EQ(App().BatchReps, (QStringList{"d", "cc", "d"}));

    boxes = UseJob(-1, [](BatchFrm* b) {
        b->RegExList->clear();
        b->RegExList->addItem("Tidy1 ");
        b->SetButtonStates();
    });
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, "Saved expression 'Tidy1 ' does not exist in library");
    EXPECT_EQ(App().BatchFinds, (QStringList{"cc", "ab", "cc"}));
}

}  // namespace
