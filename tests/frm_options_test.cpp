/*
 * Drives the options dialog over a real main window, from loading the settings through editing to
 * applying, cancelling and clearing histories. Most tests show it with Open(), which does not
 * block, and then work it by key and mouse; those about modal opening use OpenModally(), which
 * queues the work before the blocking call. The number boxes tidy their text as it changes and
 * Apply turns it into settings in App(), so both the text shown and the values stored are checked.
 * The last test carries one setting through a restart.
 */
#include "app/loaded_forms.h"
#include "platform/control_geometry.h"
#include "platform/reg_api.h"
#include "platform/rich_text_box.h"
#include "platform/vb_color.h"
#include "tests/run_fixture.h"
#include "tests/test_support.h"
#include "ui/tools/frm_options.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The options dialog over the real main window and a small folder tree.
class OptionsTest : public RunTest {
protected:
    void TearDown() override {
        // A failed assertion can leave the dialog open, and the next test would then start with
        // the old one and its old contents.
        if (frmOptions* open = frmOptions::Existing()) open->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Loads the dialog and shows it without waiting on it, so the test can drive it.
    frmOptions* Open() {
        frmOptions* o = frmOptions::Instance();
        o->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(o));
        return o;
    }

    // Opens the dialog modally through `opener`; `drive` works it while it waits.
    void OpenModally(const std::function<void()>& opener, const std::function<void(frmOptions*)>& drive) {
        // Tells whether the timer callback ran. `drive` has to close the dialog, because `opener`
        // returns only after that.
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto* o = qobject_cast<frmOptions*>(QApplication::activeModalWidget());
            EXPECT_NE(o, nullptr);
            if (o) drive(o);
            driven = true;
        });
        opener();
        EXPECT_TRUE(driven);
        EXPECT_EQ(frmOptions::Existing(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Clicks into the box and types `text` over what it holds, key by key, where a user's keys
    // arrive.
    static void Type(QWidget* box, const QString& text) {
        ClickToFocus(box);
        ReplaceTextAtFocus(text);
    }
    static QString TextOf(const QWidget* box) {
        // A box is either a combo box or a line edit; the cast below relies on that.
        if (const auto* combo = qobject_cast<const QComboBox*>(box)) return combo->currentText();
        return static_cast<const QLineEdit*>(box)->text();
    }
};

TEST_F(OptionsTest, OpensFromTheSettingsWithApplyDisabled) {
    AppState& s = App();
    // Values set before opening, since the dialog reads the settings when it is loaded.
    s.LinePrev = 77;
    s.EndPrev = -3;
    s.MidPrev = 0;
    s.ScanSub = false;
    s.Baks = true;
    s.ClrTxt = false;
    s.ShowLineNos = true;
    s.Fname = "Courier New";
    s.Fsize = 13;
    frmOptions* o = Open();
    EXPECT_EQ(o->windowTitle(), "Options");
    EXPECT_FALSE(o->CmdApply->isEnabled());
    EXPECT_EQ(o->HppTxt->text(), "77");
    EXPECT_EQ(o->EndPrevTxt->text(), "-3");
    EXPECT_EQ(o->BetPrevTxt->text(), "0");
    EXPECT_FALSE(o->ScanSubchk->isChecked());
    EXPECT_TRUE(o->createBakChk->isChecked());
    EXPECT_FALSE(o->ClearTxtChk->isChecked());
    EXPECT_TRUE(o->LineNosChk->isChecked());
    EXPECT_EQ(o->Combo1->currentText(), "Courier New");
    // 13 is not in the size list, which goes from 12 to 14, yet the box shows it as stored.
    EXPECT_EQ(o->Combo2->currentText(), "13");

    EXPECT_EQ(ComboItems(o->Combo2).join(' '), "8 9 10 12 14 16 18 20 22 24 26 28 30 32 34 36 38 40");

    // Every edit enables Apply.
    const std::function<void()> edits[] = {
        [&] { QTest::mouseClick(o->ScanSubchk, Qt::LeftButton); },
        [&] { QTest::mouseClick(o->createBakChk, Qt::LeftButton); },
        [&] { QTest::mouseClick(o->ClearTxtChk, Qt::LeftButton); },
        [&] { QTest::mouseClick(o->LineNosChk, Qt::LeftButton); },
        [&] { QTest::keyClicks(o->HppTxt, "1"); },
        [&] { QTest::keyClicks(o->EndPrevTxt, "1"); },
        [&] { QTest::keyClicks(o->BetPrevTxt, "1"); },
        [&] { Type(o->Combo1, "x"); },
        [&] { Type(o->Combo2, "1"); },
        [&] { o->Combo2->activated(3); },
        [&] { o->Combo1->activated(0); },
    };
    // Apply is disabled again before each edit, so that every edit has to enable it by itself. The
    // last two emit activated() directly, which the combo box sends when the user picks an entry.
    for (const auto& edit : edits) {
        o->CmdApply->setEnabled(false);
        edit();
        EXPECT_TRUE(o->CmdApply->isEnabled());
    }
}

TEST_F(OptionsTest, ControlsStandInPlaceInTabOrder) {
    frmOptions* o = Open();
    // Positions and sizes are in twips relative to the parent, so the 300, 360 of ScanSubchk
    // counts from PicFrame. createBakChk is not in the table because its width is only bounded
    // from below.
    ExpectPlaces(o,
                 {
                     {"PicFrame", 180, 840, 6735, 4575},
                     {"Image1", 180, 120, 480, 480},
                     {"ScanSubchk", 300, 360, 2055, 255},
                     {"ClearTxtChk", 300, 600, 3135, 255},

                     {"HppTxt", 300, 2280, 855, 285},
                     {"Label4", 1380, 2280, 3435, 255},
                     {"EndPrevTxt", 300, 2520, 855, 285},
                     {"BetPrevTxt", 300, 2760, 855, 285},
                     {"LineNosChk", 300, 3120, 3015, 315},
                     {"Combo1", 300, 3900, 2415, 315},
                     {"Combo2", 2940, 3900, 975, 315},
                     {"cmdClearFindHist", 4440, 420, 1815, 375},
                     {"cmdClearRepHist", 4440, 840, 1815, 375},
                     {"cmdClearfolderHist", 4440, 1260, 1815, 375},
                     {"CmdOK", 240, 5760, 1335, 375},
                     {"CmdApply", 1680, 5760, 1335, 375},
                     {"CmdCancel", 3180, 5760, 1335, 375},
                 });
    // A caption wider in our fonts than its box widens its box: every caption shows whole.
    for (QCheckBox* box : {o->ScanSubchk, o->ClearTxtChk, o->createBakChk, o->LineNosChk})
        EXPECT_GE(box->width(), box->sizeHint().width()) << qPrintable(box->objectName());
    EXPECT_EQ(TwipsLeft(o->createBakChk), 300);
    EXPECT_EQ(TwipsTop(o->createBakChk), 1440);
    EXPECT_GE(TwipsWidth(o->createBakChk), 3315);
    EXPECT_EQ(o->ScanSubchk->parentWidget(), o->PicFrame);
    EXPECT_EQ(o->CmdOK->parentWidget(), o);
    EXPECT_EQ(o->Label7->font().family(), "Trebuchet MS");
    // VB colour numbers hold blue in the high byte, so 0xFF0000 is blue.
    EXPECT_EQ(o->Label7->palette().color(QPalette::WindowText), VbColor(0xFF0000));
    EXPECT_EQ(o->Label8->palette().color(QPalette::WindowText), VbColor(0x000000));
    EXPECT_TRUE(o->Label9->font().bold());
    EXPECT_EQ(o->cmdClearFindHist->palette().color(QPalette::Button), VbColor(0xC0C0C0));
    // The order does not follow the layout: the three buttons come first, the size box stands
    // before the font box and LineNosChk is last.
    const QList<QWidget*> order = {o->CmdOK,
                                   o->CmdCancel,
                                   o->CmdApply,
                                   o->createBakChk,
                                   o->ScanSubchk,
                                   o->HppTxt,
                                   o->EndPrevTxt,
                                   o->BetPrevTxt,
                                   o->Combo2,
                                   o->Combo1,
                                   o->ClearTxtChk,
                                   o->cmdClearFindHist,
                                   o->cmdClearRepHist,
                                   o->cmdClearfolderHist,
                                   o->LineNosChk};
    ExpectTabOrder(order);
}

TEST_F(OptionsTest, FontListIsBuiltOnceWithEveryFamilyOnce) {
    // The list belongs to the application state and is filled by the first opening, so this test
    // needs it to be empty still.
    ASSERT_TRUE(App().FontList.isEmpty());
    frmOptions* o = Open();
    // A copy, so the entry appended later does not change the count compared against.
    const QStringList fonts = App().FontList;
    ASSERT_FALSE(fonts.isEmpty());
    EXPECT_FALSE(fonts.contains(QString()));
    EXPECT_EQ(QSet<QString>(fonts.begin(), fonts.end()).size(), fonts.size());
    // Each family once, by its own name: no foundry suffix such as " [urw]", and a name the font
    // system finds as it is.
    QSet<QString> expected;
    // Without a suffix indexOf() gives -1 and left(-1) returns the whole name. The set merges a
    // family that several foundries supply.
    for (QString f : QFontDatabase::families()) expected.insert(f.left(f.indexOf(" [")));
    EXPECT_EQ(QSet<QString>(fonts.begin(), fonts.end()), expected);
    for (const QString& f : fonts) {
        EXPECT_FALSE(f.contains('[')) << f.toStdString();
        // Resolved to itself, to one of its foundries' faces, or (an alias such as "Monospace")
        // to another listed family.
        QString resolved = QFontInfo(QFont(f)).family();
        resolved = resolved.left(resolved.indexOf(" ["));
        EXPECT_TRUE(fonts.contains(resolved)) << f.toStdString() << " resolves to " << resolved.toStdString();
    }
    EXPECT_EQ(o->Combo1->count(), fonts.size());
    // The dialog must be gone, or the next Open() would show the same one with its list already
    // filled.
    QTest::mouseClick(o->CmdCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A second opening in the run takes the list as it stands.
    App().FontList << "Installed Later";
    o = Open();
    // One more entry than the first time shows that the stored list is used and not built anew.
    EXPECT_EQ(o->Combo1->count(), fonts.size() + 1);
    EXPECT_EQ(o->Combo1->itemText(o->Combo1->count() - 1), "Installed Later");
}

TEST_F(OptionsTest, NumberBoxesAreNormalisedAsTyped) {
    frmOptions* o = Open();
    struct Case {
        QWidget* box;
        bool pasted;  // set whole, else typed key by key
        const char* text;
        const char* shown;
    };
    QComboBox* size = o->Combo2;
    // Text is normalised after every change, so typing and pasting differ: typed "1.5" loses its
    // point at "1." and ends as "15", while pasted "1.50" becomes "1.5". A text without a number
    // falls back to the box's own value: 1 for HppTxt, 0 for EndPrevTxt and BetPrevTxt, 10 for the
    // size. A lone sign or point stays, as a number may still follow.
    const Case cases[] = {
        {o->HppTxt, false, "0", "1"},
        {o->HppTxt, false, "", "1"},
        {o->HppTxt, false, "12abc", "12"},
        {o->HppTxt, true, "007", "7"},
        {o->HppTxt, true, "0.5", "1"},
        {o->HppTxt, false, "-", "-"},
        {o->EndPrevTxt, false, "", "0"},
        {o->EndPrevTxt, false, "0", "0"},
        {o->EndPrevTxt, true, "-5", "-5"},
        {o->EndPrevTxt, false, "-5", "-5"},
        {o->EndPrevTxt, false, "-", "-"},
        {o->EndPrevTxt, false, "+", "+"},
        {o->EndPrevTxt, true, " - ", " - "},
        {o->EndPrevTxt, false, "-.", "-."},
        {o->EndPrevTxt, false, "-x", "0"},
        {o->BetPrevTxt, true, "1.50", "1.5"},
        {o->BetPrevTxt, true, "x", "0"},
        {o->BetPrevTxt, true, " +2.5e1 chars", "25"},
        {o->BetPrevTxt, false, "1.5", "15"},
        {o->BetPrevTxt, false, ".5", "0.5"},  // "." is kept, then ".5" is normalised
        {size, false, "7x", "7"},
        {size, false, "", "10"},
        {size, false, "0", "10"},
        {size, false, "1 2", "12"},
        {size, false, "3", "3"},  // no completion to "30"
        {size, false, ".", "."},
        {size, true, "-3", "10"},
    };
    for (const Case& c : cases) {
        // A paste is one change; Type() makes one for each key.
        if (c.pasted) {
            if (auto* combo = qobject_cast<QComboBox*>(c.box)) combo->setEditText(c.text);
            else static_cast<QLineEdit*>(c.box)->setText(c.text);
        } else {
            Type(c.box, c.text);
        }
        EXPECT_EQ(TextOf(c.box), c.shown) << c.box->objectName().toStdString() << " " << c.text;
    }
    // The caret keeps its place from the end, so typing goes on: "5", then "-" before it.
    Type(o->EndPrevTxt, "5");
    // Home puts the caret before the 5, so the sign completes "-5" instead of standing alone.
    KeyAtFocus(Qt::Key_Home);
    TypeAtFocus("-");
    EXPECT_EQ(o->EndPrevTxt->text(), "-5");
    // The font name is not normalised.
    o->Combo1->setEditText("12x");
    EXPECT_EQ(o->Combo1->currentText(), "12x");
}

// A box left holding only a sign or a point stores 0 under its rule.
TEST_F(OptionsTest, ApplyTakesAnUnfinishedNumberAsZero) {
    frmOptions* o = Open();
    // All four boxes hold text that normalising leaves alone because more may follow, so Apply is
    // the first to need a number.
    Type(o->HppTxt, "-");
    Type(o->EndPrevTxt, "+");
    Type(o->BetPrevTxt, ".");
    Type(o->Combo2, "-.");
    QTest::mouseClick(o->CmdApply, Qt::LeftButton);
    const AppState& s = App();
    // 0 breaks the rule of this box and of the size, which become 1 and 10; the other two may be
    // 0.
    EXPECT_EQ(s.LinePrev, 1);
    EXPECT_EQ(s.EndPrev, 0);
    EXPECT_EQ(s.MidPrev, 0);
    EXPECT_EQ(s.Fsize, 10);
    // Apply also writes the stored values back into the boxes.
    EXPECT_EQ(o->HppTxt->text(), "1");
    EXPECT_EQ(o->Combo2->currentText(), "10");
}

// Typing in the font boxes completes nothing: a list entry that the typed text begins, or that
// differs from it only in case, leaves the text as typed.
TEST_F(OptionsTest, FontBoxesKeepWhatIsTyped) {
    frmOptions* o = Open();
    const QString family = o->Combo1->itemText(0);
    ASSERT_FALSE(family.isEmpty());
    struct Case {
        QComboBox* box;
        QString typed;
        int32_t AppState::*setting;  // the number setting Apply stores, if any
    };
    // Each text begins a list entry or matches one but for case; "3" begins "30" and "1" begins
    // "10". A name already in lower case is tried in upper case, so that it differs from the
    // entry.
    const Case cases[] = {
        {o->Combo1, family.left(1), nullptr},
        {o->Combo1, family.toLower() == family ? family.toUpper() : family.toLower(), nullptr},
        {o->Combo2, "3", &AppState::Fsize},
        {o->Combo2, "1", &AppState::Fsize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Type(c.box, c.typed);
        EXPECT_EQ(c.box->currentText(), c.typed);
        QTest::mouseClick(o->CmdApply, Qt::LeftButton);
        // A null setting marks the font name, which is stored as text.
        if (c.setting) {
            EXPECT_EQ(App().*c.setting, c.typed.toInt());
        } else {
            EXPECT_EQ(App().Fname, c.typed);
        }
    }
}

TEST_F(OptionsTest, ApplyStoresRoundedNumbersInOrder) {
    frmOptions* o = Open();
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 11.5 gives 12.
    o->HppTxt->setText("2.5");
    o->EndPrevTxt->setText("3.5");
    o->BetPrevTxt->setText("-5");
    o->Combo2->setEditText("11.5");
    // An empty font name is replaced by Arial, both in the setting and in the box.
    o->Combo1->setEditText("");
    QTest::mouseClick(o->ScanSubchk, Qt::LeftButton);
    QTest::mouseClick(o->createBakChk, Qt::LeftButton);
    QTest::mouseClick(o->ClearTxtChk, Qt::LeftButton);
    QTest::mouseClick(o->LineNosChk, Qt::LeftButton);
    ASSERT_TRUE(o->CmdApply->isEnabled());
    QTest::mouseClick(o->CmdApply, Qt::LeftButton);
    const AppState& s = App();
    EXPECT_EQ(s.LinePrev, 2);
    EXPECT_EQ(s.EndPrev, 4);
    EXPECT_EQ(s.MidPrev, -5);
    EXPECT_EQ(s.Fsize, 12);
    EXPECT_EQ(s.Fname, "Arial");
    EXPECT_EQ(o->Combo1->currentText(), "Arial");
    // Each box was clicked once, so these are the opposites of the settings the dialog opened
    // with.
    EXPECT_FALSE(s.ScanSub);
    EXPECT_TRUE(s.Baks);
    EXPECT_FALSE(s.ClrTxt);
    EXPECT_FALSE(s.ShowLineNos);
    EXPECT_FALSE(o->CmdApply->isEnabled());
    EXPECT_EQ(frmOptions::Existing(), o);  // Apply keeps the dialog open
}

TEST_F(OptionsTest, ANumberBeyond32BitsKeepsTheSettingAndSaysSo) {
    App().LinePrev = 100;
    App().Fsize = 10;
    frmOptions* o = Open();
    // 3000000000 is above 2147483647, the largest 32-bit value, while the -2147483648 set below is
    // the smallest and still fits.
    o->HppTxt->setText("3000000000");
    o->Combo2->setEditText("1e999");  // beyond any number: left as typed
    EXPECT_EQ(o->Combo2->currentText(), "1e999");
    o->EndPrevTxt->setText("-2147483648");
    BoxAnswerer boxes;
    QTest::mouseClick(o->CmdApply, Qt::LeftButton);
    EXPECT_EQ(App().LinePrev, 100);
    EXPECT_EQ(App().Fsize, 10);
    // A refused number does not hold up the others: this one is stored. It is written as a
    // difference because 2147483648 by itself does not fit a 32-bit int.
    EXPECT_EQ(App().EndPrev, -2147483647 - 1);
    // The boxes of refused numbers go back to the kept values.
    EXPECT_EQ(o->HppTxt->text(), "100");
    EXPECT_EQ(o->Combo2->currentText(), "10");
    // One box reports both refusals, the font size before the number of hits.
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes.seen[0].text,
              "\"Preview font size\" keeps 10: 1e999 is outside the range -2147483648 to 2147483647.\r\n"
              "\"Max Number of hits per page / per file\" keeps 100: 3000000000 is outside the range "
              "-2147483648 to 2147483647.");
}

TEST_F(OptionsTest, ApplyRedrawsThePreviewOnlyWithoutTheCombinedPreview) {
    WriteFile(P("a.txt"), "one beta\r\ntwo beta\r\n");
    SetInputs("beta");
    // Without the combined preview, Apply draws the preview again with the new settings.
    App().PreviewAll = false;
    App().ShowLineNos = true;
    Click(form->FindBtn);
    const QString numbered = form->RTB1->Text();
    ASSERT_TRUE(numbered.contains("beta"));

    frmOptions* o = Open();
    QTest::mouseClick(o->LineNosChk, Qt::LeftButton);
    o->Combo2->setEditText("14");
    QTest::mouseClick(o->CmdApply, Qt::LeftButton);
    const QString plain = form->RTB1->Text();
    // Line numbers were switched off by the click, so the redrawn text differs from the first.
    EXPECT_NE(plain, numbered);
    EXPECT_EQ(form->RTB1->FormatAt(0).fontSize, 14);

    // With the combined preview, Apply stores the settings but leaves the drawn text alone: the
    // second click turns line numbers on again and the size is set to 20, yet the text and its
    // size 14 remain.
    App().PreviewAll = true;
    QTest::mouseClick(o->LineNosChk, Qt::LeftButton);
    o->Combo2->setEditText("20");
    QTest::mouseClick(o->CmdApply, Qt::LeftButton);
    EXPECT_TRUE(App().ShowLineNos);
    EXPECT_EQ(form->RTB1->Text(), plain);
    EXPECT_EQ(form->RTB1->FormatAt(0).fontSize, 14);
}

TEST_F(OptionsTest, CancelEscAndTheCloseBoxKeepWhatApplyTookOver) {
    const std::function<void(frmOptions*)> ways[] = {
        [](frmOptions* o) { QTest::mouseClick(o->CmdCancel, Qt::LeftButton); },
        [](frmOptions* o) { QTest::keyClick(o, Qt::Key_Escape); },
        [](frmOptions* o) { o->close(); },
    };
    for (const auto& leave : ways) {
        // The previous round left 7 here, which would hide an Apply that does nothing.
        App().LinePrev = 100;
        frmOptions* o = Open();
        o->HppTxt->setText("7");
        QTest::mouseClick(o->CmdApply, Qt::LeftButton);
        // 9 is never applied, so the 7 checked below shows both that Apply's value stays and that
        // leaving stores nothing.
        o->HppTxt->setText("9");
        QPointer<frmOptions> gone = o;
        leave(o);
        EXPECT_EQ(frmOptions::Existing(), nullptr);
        // Deletion is deferred, so Existing() can be null before the object itself is gone.
        ASSERT_TRUE(WaitUntil([&] { return gone.isNull(); }));
        EXPECT_EQ(App().LinePrev, 7);
    }
    // OK applies, also with Apply disabled.
    frmOptions* o = Open();
    // Changed behind the open dialog, whose box still shows 7: OK writes the 7 back although no
    // edit has enabled Apply.
    App().LinePrev = 55;
    QTest::mouseClick(o->CmdOK, Qt::LeftButton);
    EXPECT_EQ(App().LinePrev, 7);
    EXPECT_EQ(frmOptions::Existing(), nullptr);
}

TEST_F(OptionsTest, HistoryButtonsAskAndEmptyTheMainWindowsBoxes) {
    struct Case {
        // A member pointer, because the dialog is a new object in each round.
        QPushButton* frmOptions::*button;
        QComboBox* combo;
        const char* question;
    };
    const Case cases[] = {{&frmOptions::cmdClearFindHist, form->FindText, "Clear Find History - Sure?"},
                          {&frmOptions::cmdClearRepHist, form->RepText, "Clear Replace History - Sure?"},
                          {&frmOptions::cmdClearfolderHist, form->StartDir, "Clear Folder History - Sure?"}};
    for (const Case& c : cases) {
        c.combo->clear();
        c.combo->addItems({"first", "second"});
        c.combo->setEditText("typed");
        frmOptions* o = Open();
        {
            // Each answerer lives in its own block, so its answer is gone before the next click.
            BoxAnswerer no({QMessageBox::No});
            QTest::mouseClick(o->*c.button, Qt::LeftButton);
            ASSERT_EQ(no.seen.size(), 1);
            EXPECT_EQ(no.seen[0].text, c.question);
            EXPECT_EQ(no.seen[0].icon, QMessageBox::Question);
            EXPECT_TRUE(no.seen[0].yesNo);
            EXPECT_EQ(no.seen[0].title, "Scrivelmoor");
        }
        EXPECT_EQ(c.combo->count(), 2);
        EXPECT_EQ(c.combo->currentText(), "typed");
        {
            BoxAnswerer yes({QMessageBox::Yes});
            QTest::mouseClick(o->*c.button, Qt::LeftButton);
        }
        EXPECT_EQ(c.combo->count(), 0);
        EXPECT_EQ(c.combo->currentText(), "");
        // Clearing works on the main window's box at once and is no edit of the dialog, so there
        // is nothing to apply or cancel.
        EXPECT_FALSE(o->CmdApply->isEnabled());
        QTest::mouseClick(o->CmdCancel, Qt::LeftButton);  // Cancel does not bring it back
        EXPECT_EQ(c.combo->count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OptionsTest, OptionsOpensModallyFromTheButtonAndTheMenu) {
    for (const std::function<void()>& opener : {std::function<void()>([this] { form->OptBtn->click(); }),
                                                std::function<void()>([this] { form->mOpts->trigger(); })}) {
        OpenModally(opener, [](frmOptions* o) {
            EXPECT_TRUE(o->isModal());
            EXPECT_TRUE(o->windowFlags() & Qt::Tool);  // not in the task bar
            EXPECT_FALSE(o->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            // Centred over the main window.
            EXPECT_LE((o->frameGeometry().center() - RepForm::Existing()->frameGeometry().center()).manhattanLength(),
                      2);
            EXPECT_FALSE(o->CmdApply->isEnabled());
            QTest::mouseClick(o->CmdCancel, Qt::LeftButton);
        });
    }
}

// Backups switched on in the dialog reach a replace run and the next start.
TEST_F(OptionsTest, BackupsSwitchedOnInTheDialogAreMadeAndRemembered) {
    WriteFile(P("a.txt"), "foo one\r\n");
    WriteFile(P("sub/b.txt"), "two foo\r\n");
    // Backups must be off at first, or the files below would not prove that the dialog switched
    // them on.
    ASSERT_FALSE(App().Baks);
    OpenModally([this] { form->OptBtn->click(); },
                [](frmOptions* o) {
                    EXPECT_FALSE(o->createBakChk->isChecked());
                    QTest::mouseClick(o->createBakChk, Qt::LeftButton);
                    QTest::mouseClick(o->CmdOK, Qt::LeftButton);
                });
    EXPECT_TRUE(App().Baks);
    SetInputs("foo", "bar");
    Click(form->RepBtn, {QMessageBox::Yes});
    EXPECT_EQ(ReadFileBytes(P("a.txt")), "bar one\r\n");
    // Each changed file leaves its old bytes beside it under the extension .bak, also in the
    // subfolder.
    EXPECT_EQ(ReadFileBytes(P("a.bak")), "foo one\r\n");
    EXPECT_EQ(ReadFileBytes(P("sub/b.txt")), "two bar\r\n");
    EXPECT_EQ(ReadFileBytes(P("sub/b.bak")), "two foo\r\n");

    // Exit, and start again as a new process.
    form->mExit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main window has to be gone before Main() builds a new one.
    ASSERT_EQ(LoadedForms::Instance().Count(), 0);
    RegResetForTest();
    // The state starts over, so the ticked box below has to come from what the first run saved.
    ResetAppState();
    Main({});
    // The old pointer refers to the deleted window; the opener below uses the new one.
    form = RepForm::Existing();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(App().Baks);
    OpenModally([this] { form->OptBtn->click(); },
                [](frmOptions* o) {
                    EXPECT_TRUE(o->createBakChk->isChecked());
                    QTest::mouseClick(o->CmdCancel, Qt::LeftButton);
                });
}

}  // namespace
