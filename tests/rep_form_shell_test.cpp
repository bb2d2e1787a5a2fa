/*
 * Drives the main form with simulated mouse and key events and checks its controls afterwards. The
 * load tests seed the settings before they create the form through Instance(), since the values
 * under test are taken over while it loads; the shell tests start from the form their fixture
 * holds in `form`. A dialog hook answers the folder picker, and a BoxAnswerer collects message
 * boxes. The last test uses the run fixture instead, because it needs files on disk and a run in
 * progress.
 */
#include "app/app_state.h"
#include "app/main_mod.h"
#include "app/settings_store.h"
#include "platform/click_label.h"
#include "tests/reg_test_support.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include "platform/file_dialog.h"
#include "ui/main/rep_form.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QAction>
#include <QTest>
#include "tests/test_support.h"
#include "platform/file_dialog.h"
#include <gtest/gtest.h>

namespace {

using RepFormShell = RepFormTest;

// The controls as a successful Use of a batch job leaves them.
void ShowQueueMode(RepForm* form) {
    form->FindText->hide();
    form->RepText->hide();
    form->ShowLibBtn->hide();
    form->BatchLbl->show();
    form->BatchCancelBtn->show();
}

TEST(RepFormLoad, CaptionVersionAndViewCheckMarks) {
    SeedSettings({{"PreviewAll", "1"}, {"ShowAll", "1"}});
    RepForm* form = RepForm::Instance();
    EXPECT_EQ(form->windowTitle(), "Scrivelmoor");
    EXPECT_EQ(form->VLabel->text(),
              QStringLiteral("Version %1.%2.%3")
                  .arg(SCRIVELMOOR_VERSION_MAJOR)
                  .arg(SCRIVELMOOR_VERSION_MINOR)
                  .arg(SCRIVELMOOR_VERSION_PATCH));
    EXPECT_TRUE(form->mAllFound->isChecked());
    // ShowAll and its menu item run in opposite senses: a stored "1" leaves mShowAll unchecked and
    // "0" checks it, while mAllFound follows PreviewAll directly.
    EXPECT_FALSE(form->mShowAll->isChecked());
}

TEST(RepFormLoad, SettingsOffCheckOnlyListFilesWithMatches) {
    SeedSettings({{"PreviewAll", "0"}, {"ShowAll", "0"}});
    RepForm* form = RepForm::Instance();
    EXPECT_FALSE(form->mAllFound->isChecked());
    EXPECT_TRUE(form->mShowAll->isChecked());
}

TEST(RepFormLoad, FindModeFollowsTheStoredRegularExpressionSwitch) {
    struct Case {
        const char* stored;
        bool wholeWordsEnabled, extractEnabled;
        const char* caption;
    };
    const Case cases[] = {{"1", false, true, "Reg Ex:"}, {"0", true, false, "Find:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetEndProgramHook([] {});
        SeedSettings({{"REMode", c.stored}});
        RepForm* form = RepForm::Instance();
        // Stopped so that its timeout cannot fire between the checks and the teardown below.
        form->SplashTimer->stop();
        EXPECT_EQ(form->RegExpFind->isChecked(), QString(c.stored) == "1");
        EXPECT_EQ(form->WholeWordsChk->isEnabled(), c.wholeWordsEnabled);
        EXPECT_EQ(form->ExtrBtn->isEnabled(), c.extractEnabled);
        EXPECT_EQ(form->Findcaption->text(), c.caption);
        CloseAllForms(false);
        // The form's deletion is deferred, and no event loop runs here to carry it out, so it is
        // flushed by hand. If the old form survived, the next pass would test a form that had
        // loaded the previous setting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(RepForm::Existing(), nullptr);
        // App() outlives the form, so the flag is cleared to let the next pass start like a
        // running program.
        App().ShuttingDown = false;
    }
}

TEST_F(RepFormShell, FindModeFollowsUseRegularExpressions) {
    struct Case {
        bool regex;
        bool wholeWordsEnabled, extractEnabled;
        const char* caption;
    };
    const Case cases[] = {
        {true, false, true, "Reg Ex:"}, {false, true, false, "Find:"}, {true, false, true, "Reg Ex:"}};
    // Ticked once before the loop, so that the check inside it proves that disabling the box does
    // not clear it.
    form->WholeWordsChk->setChecked(true);
    for (const Case& c : cases) {
        // Setting the box from code runs its handler, as a click does.
        form->RegExpFind->setChecked(c.regex);
        EXPECT_EQ(form->WholeWordsChk->isEnabled(), c.wholeWordsEnabled);
        EXPECT_TRUE(form->WholeWordsChk->isChecked());  // keeps its value while disabled
        EXPECT_EQ(form->ExtrBtn->isEnabled(), c.extractEnabled);
        EXPECT_EQ(form->Findcaption->text(), c.caption);
        // The caption shows whole and stays right-aligned against the find box.
        EXPECT_GE(form->Findcaption->width(), form->Findcaption->fontMetrics().horizontalAdvance(c.caption));
        EXPECT_EQ(form->Findcaption->geometry().right(), form->Label4->geometry().right());
    }
    // The last case left the box ticked, so this click unticks it.
    QTest::mouseClick(form->RegExpFind, Qt::LeftButton);
    EXPECT_EQ(form->Findcaption->text(), "Find:");
    EXPECT_TRUE(form->WholeWordsChk->isEnabled());
}

TEST_F(RepFormShell, CancelQueueEndsQueueMode) {
    ShowQueueMode(form);
    QTest::mouseClick(form->BatchCancelBtn, Qt::LeftButton);
    EXPECT_TRUE(form->FindText->isVisible());
    EXPECT_TRUE(form->RepText->isVisible());
    EXPECT_TRUE(form->ShowLibBtn->isVisible());
    EXPECT_FALSE(form->BatchLbl->isVisible());
    EXPECT_FALSE(form->BatchCancelBtn->isVisible());
}

// In queue mode the queue label and "Cancel Queue" cover the captions of the hidden find and
// replacement boxes: what the pattern panel shows does not depend on those captions.
TEST_F(RepFormShell, QueueModeHidesTheFindAndReplaceCaptions) {
    ShowQueueMode(form);
    const QString find = form->Findcaption->text();
    const QString replace = form->Label4->text();
    // The two pictures are compared pixel by pixel: if any part of a caption showed through,
    // clearing its text would change the second one.
    const QImage shown = form->MidFrame->grab().toImage();
    form->Findcaption->setText(QString());
    form->Label4->setText(QString());
    EXPECT_EQ(form->MidFrame->grab().toImage(), shown);
    form->Findcaption->setText(find);
    form->Label4->setText(replace);
    QTest::mouseClick(form->BatchCancelBtn, Qt::LeftButton);
}

TEST_F(RepFormShell, EnterInTheFindBoxRunsFindOnlyWhileFindIsEnabled) {
    // Enter is observed through the button's clicked signal, so the key has to act by clicking
    // Find. A disabled QPushButton emits nothing, which is what the later part of the test relies
    // on.
    QSignalSpy finds(form->FindBtn, &QPushButton::clicked);
    BoxAnswerer boxes;
    form->FilterCombo->setEditText(QString());  // each run ends at its filter check
    const int history = form->FindText->count();
    ClickToFocus(form->FindText);
    ASSERT_EQ(QApplication::focusWidget(), form->FindText);
    ReplaceTextAtFocus("abc");
    EXPECT_EQ(finds.count(), 0);
    // Return and the keypad's Enter; the run's message box takes the focus, and a click puts it
    // back into the find box.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        ClickToFocus(form->FindText);
        const int before = int(finds.count());
        KeyAtFocus(key);
        EXPECT_EQ(finds.count(), before + 1) << key;
    }
    EXPECT_EQ(boxes.Texts().count("Please enter a valid file type filter (eg. *.txt)"), 2);
    EXPECT_EQ(form->FindText->count(), history);  // Enter adds nothing to the history
    EXPECT_EQ(form->FindText->currentText(), "abc");
    form->FindBtn->setEnabled(false);  // as during a run
    ClickToFocus(form->FindText);
    KeyAtFocus(Qt::Key_Return);
    KeyAtFocus(Qt::Key_Enter);
    // Still the two clicks from the loop, one for Return and one for Enter.
    EXPECT_EQ(finds.count(), 2);
    // Enabled again before the next check, so that it is the other box, and not a disabled button,
    // that keeps Enter from running anything.
    form->FindBtn->setEnabled(true);
    // Enter in another box runs nothing.
    ClickToFocus(form->RepText);
    KeyAtFocus(Qt::Key_Return);
    EXPECT_EQ(finds.count(), 2);
}

// Typing never completes from the history: a history entry that differs only in case leaves the
// typed text as it is, and the run adds that text as an entry of its own.
TEST_F(RepFormShell, TypedTextStaysAsTypedBesideAHistoryEntryThatDiffersInCase) {
    struct Case {
        QComboBox* box;
        QString entry, typed;
    };
    // "KAPPA" and "/tmp/Case" differ from their entries only in case. "omeg" and "*.c" are
    // beginnings of theirs, where inline completion would append the rest.
    const Case cases[] = {
        {form->FindText, "kappa", "KAPPA"},
        {form->RepText, "Omega", "omeg"},
        {form->StartDir, "/tmp/case", "/tmp/Case"},
        {form->FilterCombo, "*.csv", "*.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        c.box->clear();
        c.box->addItem(c.entry);
        c.box->setEditText(QString());
        ClickToFocus(c.box);
        ASSERT_EQ(QApplication::focusWidget(), c.box);
        ReplaceTextAtFocus(c.typed);
        EXPECT_EQ(c.box->currentText(), c.typed);
        EXPECT_EQ(c.box->lineEdit()->text(), c.typed) << "nothing selected after the typed text";
        AddComboHistory(c.typed, c.box);
        // The new text goes in front and the older entry stays, so entries are compared with
        // regard to case: "KAPPA" beside "kappa" makes two.
        EXPECT_EQ(ComboItems(c.box), QStringList({c.typed, c.entry}));
        EXPECT_EQ(c.box->currentText(), c.typed);
        c.box->clear();
    }
}

TEST_F(RepFormShell, FindReplaceAndFolderBoxesHaveNoLengthLimit) {
    // More than QLineEdit's default limit of 32767, so a box left at that default would cut the
    // text and fail the size check.
    const QString longText(40000, QLatin1Char('x'));
    for (QComboBox* box : {form->FindText, form->RepText, form->StartDir}) {
        box->lineEdit()->clear();
        box->lineEdit()->insert(longText);  // as a paste does
        EXPECT_EQ(box->currentText().size(), longText.size()) << box->objectName().toStdString();
    }
    // Text already in the filter box counts towards the limit, so the total is the same whatever
    // it held before.
    form->FilterCombo->lineEdit()->insert(longText);
    EXPECT_EQ(form->FilterCombo->currentText().size(), 32767);  // the platform's default limit
}

TEST_F(RepFormShell, PageLabelsTakeClicksOnlyWhileEnabled) {
    for (ClickLabel* label : {form->LineBackButton, form->LineFwdButton}) {
        SCOPED_TRACE(label->objectName().toStdString());
        QSignalSpy clicks(label, &ClickLabel::clicked);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 0);  // disabled from the start
        label->setEnabled(true);
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1);
        // The right click has no check of its own; the count of 1 at the end covers both it and
        // the press released outside.
        QTest::mouseClick(label, Qt::RightButton);
        // A press inside that is released outside is no click.
        QTest::mousePress(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-5, -5));
        EXPECT_EQ(clicks.count(), 1);
    }
}

TEST_F(RepFormShell, ExitHidesTheWindowAndClosesEveryWindow) {
    QPointer<RepForm> alive(form);
    form->mExit->trigger();
    // Checked before the deferred deletes run, because `form` dangles after them and only the
    // QPointer can still be asked.
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(RepForm::Existing(), nullptr);
    EXPECT_TRUE(App().ShuttingDown);
}

}  // namespace

TEST_F(RepFormShell, FolderButtonPicksTheStartFolder) {
    QList<DialogRequest> asked;
    QString answer;
    bool fail = false;
    // The hook reads `answer` and `fail` at each call, so the test steers the picker by assigning
    // to them. It refers to locals and is therefore removed again before the test ends.
    SetDialogHookForTest([&](const DialogRequest& r) {
        asked.append(r);
        if (fail) throw std::runtime_error("picker broke");
        return answer;
    });
    App().LastDir.clear();
    form->StartDir->setEditText("typed");

    answer = "";  // cancelled: nothing changes
    QTest::mouseClick(form->FolderButton, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, DialogRequest::Kind::Folder);
    EXPECT_EQ(asked[0].startFolder, "/");
    EXPECT_EQ(form->StartDir->currentText(), "typed");
    // The "/" used in place of the empty LastDir is stored even though the pick was cancelled;
    // only the text in the box is left alone.
    EXPECT_EQ(App().LastDir, "/");

    answer = "/tmp";
    QTest::mouseClick(form->FolderButton, Qt::LeftButton);
    EXPECT_EQ(form->StartDir->currentText(), "/tmp");
    EXPECT_EQ(App().LastDir, "/tmp");

    // The exception has to be caught in the click's handler and turned into a message box, with
    // the folder picked before kept.
    fail = true;
    BoxAnswerer boxes;
    QTest::mouseClick(form->FolderButton, Qt::LeftButton);
    SetDialogHookForTest({});
    EXPECT_EQ(boxes.Texts(), QStringList{"Error selecting folder."});
    EXPECT_EQ(boxes.seen.value(0).icon, QMessageBox::NoIcon);
    EXPECT_EQ(form->StartDir->currentText(), "/tmp");
}

#include "tests/run_fixture.h"

namespace {

using FindBoxDuringARun = RunTest;

TEST_F(FindBoxDuringARun, EnterStartsNothingWhileARunIsInProgress) {
    for (int i = 0; i < 40; ++i) WriteFile(P(QStringLiteral("f%1.txt").arg(i)), "lorem\r\n");
    SetInputs(QStringLiteral("lorem"));
    QSignalSpy finds(form->FindBtn, &QPushButton::clicked);
    int pressed = 0;
    // A zero interval timer fires whenever events are processed, so it gets its turn while the run
    // is going on. Ticks outside a run, and those after the first press, are ignored.
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!form->RunBusy() || pressed > 0) return;
        // Counted before the input is sent, so that a tick arriving while that input is handled
        // does not press again.
        ++pressed;
        EXPECT_FALSE(form->FindBtn->isEnabled());
        ClickToFocus(form->FindText);
        KeyAtFocus(Qt::Key_Return);
    });
    presser.start(0);
    Click(form->FindBtn);
    presser.stop();
    // Guards against an empty success: without a press during the run, the checks below would
    // prove nothing about Enter.
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(finds.count(), 1);  // only the click itself
    EXPECT_EQ(form->ListView1->topLevelItemCount(), 40);
    EXPECT_TRUE(form->FindBtn->isEnabled());
}

}  // namespace
