/*
 * Runs the whole program inside the test process and checks how its settings pass from one run to
 * the next. A test prepares the stored key or a raw hive file, starts the program through the
 * fixture, changes values through the form and App(), ends the run, then reads the hive back or
 * starts again. The fixture keeps the live form between these steps, so Start or Restart must come
 * before code that uses it, and one run must be ended before the next begins. Helpers that watch
 * for message boxes or the About window have to exist before the step that brings the window up.
 */
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "app/settings_store.h"
#include "platform/c_registry.h"
#include "platform/control_geometry.h"
#include "platform/rich_text_box.h"
#include "tests/reg_test_support.h"
#include "tests/test_support.h"
#include "ui/main/frm_about.h"
#include "ui/main/rep_form.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include "platform/safe_write.h"
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order matters: a first run lists the filters like this and takes the first one as the box's
// text. There are seven, so adding one of the user's own makes eight stored filters.
const QStringList kDefaultFilters = {"*.txt", "*.log", "*.htm*;*.css", "*.php*;*.js", "*.csv", "*.ini", "*.c;*.cpp"};
// This is a string of one NUL character, not an empty string, so comparing such a stored value
// with "" would fail.
const QString kStoredEmpty(QChar(0));  // how a value written empty reads back

// The settings key as the hive file on disk holds it (nothing kept in memory is looked at).
class StoredKey {
public:
    // The reset has to come before OpenKey, or the key could be answered from what the running
    // program holds in memory. It affects the whole process, so a StoredKey built while the form
    // is open also drops the program's own registry memory.
    StoredKey() {
        RegResetForTest();
        exists = reg_.OpenKey(kSettingsKey);
    }
    QString operator[](const char* name) { return reg_.ReadString(QLatin1String(name)); }
    bool Has(const QString& name) { return reg_.ValueExists(name); }
    QStringList Names() {
        QStringList names;
        int32_t count = 0;
        reg_.EnumerateValues(names, count);
        return names;
    }
    // Every value, in order, with its text.
    QStringList Dump() {
        // Entries have the form name=text with the text unchanged, so a stored " 100" appears as
        // "LinePrev= 100", space included. Names keep the order of enumeration, which lets a test
        // compare the sequence of the values as well as their content.
        QStringList out;
        for (const QString& name : Names()) out << name + '=' + reg_.ReadString(name);
        return out;
    }
    bool exists = false;

private:
    CRegistry reg_;
};

// Presses OK on the About window whenever it shows, noting how it was shown.
class AboutAnswerer {
public:
    // A modal window runs its own event loop, in which this timer still fires, so the window gets
    // closed while the test's own code is held up. The timer is a member, so the connection that
    // captures this ends together with the object.
    AboutAnswerer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    int shown = 0;
    bool modal = false;
    bool registered = false;
    QString title;

private:
    void Poll() {
        frmAbout* about = frmAbout::Existing();
        // The window object can exist before it is on screen. Such a tick is passed over without
        // counting, and the next one looks again 10 ms later.
        if (!about || !about->isVisible()) return;
        ++shown;
        // The state is noted before the click, because the click closes the window and modality
        // and registration could no longer be seen afterwards.
        modal = about->isModal() && QApplication::activeModalWidget() == about;
        registered = LoadedForms::Instance().Contains(about);
        title = about->windowTitle();
        QTest::mouseClick(about->CmdOK, Qt::LeftButton);
    }
    QTimer timer_;
};

// The settings as loaded.
struct Settings {
    // The tests fill this struct by position, so a field moved or inserted here silently shifts
    // the values in the ExpectSettings calls, above all among the six neighbouring bools.
    int32_t linePrev, endPrev, midPrev;
    bool scanSub, baks, clrTxt, previewAll, showAll, showLineNos;
    const char* fname;
    int32_t fsize;
    const char* lastDir;
    const char* openWithFile;
};

// Checks both ends of the load: the values in App() and the font that the preview box really uses.
// EXPECT is used throughout, so one wrong value does not hide the others.
void ExpectSettings(const Settings& e, const RepForm* form) {
    const AppState& s = App();
    EXPECT_EQ(s.LinePrev, e.linePrev);
    EXPECT_EQ(s.EndPrev, e.endPrev);
    EXPECT_EQ(s.MidPrev, e.midPrev);
    EXPECT_EQ(s.ScanSub, e.scanSub);
    EXPECT_EQ(s.Baks, e.baks);
    EXPECT_EQ(s.ClrTxt, e.clrTxt);
    EXPECT_EQ(s.PreviewAll, e.previewAll);
    EXPECT_EQ(s.ShowAll, e.showAll);
    EXPECT_EQ(s.ShowLineNos, e.showLineNos);
    EXPECT_EQ(s.Fname, e.fname);
    EXPECT_EQ(s.Fsize, e.fsize);
    EXPECT_EQ(s.LastDir, e.lastDir);
    EXPECT_EQ(s.OpenWithFile, e.openWithFile);
    EXPECT_EQ(form->RTB1->font().family(), e.fname);  // the preview's font
    EXPECT_EQ(form->RTB1->font().pointSizeF(), e.fsize);
}

// Positions and sizes are in twips. dragLine is the top of the splitter inside the form, not a
// screen position.
struct Placement {
    double left, top, width, height, dragLine;
};

// A normal placement, and its stored form.
const Placement kPlaced{1200, 900, 11400, 9750, 3600};
// WinTop has to stay first, since one test spoils values[0] to damage the top alone. WinMax is
// left out so that a test can add it, give it a bad value or let it be missing.
const QList<QPair<QString, QString>> kPlacedValues = {
    {"WinTop", "900"}, {"WinLeft", "1200"}, {"WinWidth", "11400"}, {"WinHeight", "9750"}, {"WinDragline", "3600"}};

// WinMax, WinTop, WinLeft, WinWidth, WinHeight and WinDragline as stored.
QStringList StoredPlacement() {
    StoredKey key;
    QStringList values;
    // Top comes before left here, while Placement holds left first. For kPlaced with WinMax 0 the
    // result reads "0", "900", "1200", "11400", "9750", "3600".
    for (const char* name : {"WinMax", "WinTop", "WinLeft", "WinWidth", "WinHeight", "WinDragline"})
        values << key[name];
    return values;
}

// The framework builds a new fixture object for a test, so these members start fresh. App() and
// the registry's memory belong to the process instead, which is why Restart clears them
// explicitly.
class SettingsStore : public ::testing::Test {
protected:
    // With an empty hook the end of the program does nothing further, so the test goes on after
    // the form is gone and can read the hive or start again.
    void SetUp() override {
        SetEndProgramHook([] {});
    }

    // Starts the program. The first run's splash is stopped unless the test wants to see it.
    void Start(bool keepSplash = false) {
        Main({});
        form = RepForm::Existing();
        // A failed ASSERT only returns from this method, not from the test. Callers therefore wrap
        // the call in ASSERT_NO_FATAL_FAILURE, without which they would go on with a null form.
        ASSERT_NE(form, nullptr);
        // Must be read before the timer is stopped below. It is how later checks tell a first run,
        // which arms the timer, from a run that found a stored key.
        splashArmed = form->SplashTimer->isActive();
        if (!keepSplash) form->SplashTimer->stop();
        // Showing a window is asynchronous. Geometry and window state are only worth reading once
        // the platform has exposed it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    // Ends the program by File > Exit.
    void Exit() {
        form->mExit->trigger();
        Gone();
    }

    void Gone() {
        // The form is deleted through a deferred event, which ordinary event processing may leave
        // pending at this loop level. Sending it explicitly makes the deletion happen before the
        // checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(RepForm::Existing(), nullptr);
        ASSERT_EQ(LoadedForms::Instance().Count(), 0);
        // The object is deleted by now, so the pointer is cleared to keep a later step from using
        // it.
        form = nullptr;
    }

    // Drops the window without saving anything, as a program that ends abruptly.
    void Discard() {
        // Closing the form would save the settings. Deleting it goes round the close and leaves
        // the hive as it was.
        form->deleteLater();
        Gone();
    }

    // A new process: nothing of the last run is kept in memory.
    void Restart(bool keepSplash = false) {
        // Both resets must precede Start, otherwise the new run could find its values in memory
        // and pass without reading the file. No earlier run is needed, so loops also use this for
        // their first start, but a previous form must already be gone.
        RegResetForTest();
        ResetAppState();
        Start(keepSplash);
    }

    void Place(const Placement& p) {
        SetOuterLeftTwips(form, p.left);
        SetOuterTopTwips(form, p.top);
        SetOuterWidthTwips(form, p.width);
        SetOuterHeightTwips(form, p.height);
        // The window system applies the new size later, so the height, set last, is waited for.
        // The splitter's range depends on the height, and dragging before the resize has arrived
        // could leave it elsewhere.
        ASSERT_TRUE(QTest::qWaitFor([&] { return OuterHeightTwips(form) == p.height; }));
        // The user drags the splitter to its place.
        form->DragLine_MouseDown();
        // The move is relative to where the splitter is now: from 3240, reaching 3600 takes a move
        // of 360.
        form->DragLine_MouseMove(p.dragLine - TwipsTop(form->DragLine));
        form->DragLine_MouseUp();
    }

    // The comparison is exact. It works because the placements in use are multiples of 15, the
    // twips in one pixel at 96 dpi, so nothing is lost in going to pixels and back: 9750 twips are
    // 650 pixels.
    void ExpectPlacement(const Placement& p) {
        EXPECT_EQ(OuterLeftTwips(form), p.left);
        EXPECT_EQ(OuterTopTwips(form), p.top);
        EXPECT_EQ(OuterWidthTwips(form), p.width);
        EXPECT_EQ(OuterHeightTwips(form), p.height);
        EXPECT_EQ(TwipsTop(form->DragLine), p.dragLine);
    }

    RepForm* form = nullptr;
    bool splashArmed = false;
};

// Both answerers are created before Start, because the window opens from a timer and a message box
// could already appear during the load.
TEST_F(SettingsStore, FirstRunAppliesTheDefaultsAndShowsTheAboutWindowOnce) {
    BoxAnswerer boxes;
    AboutAnswerer about;
    ASSERT_NO_FATAL_FAILURE(Start(true));
    EXPECT_EQ(ComboItems(form->FilterCombo), kDefaultFilters);
    EXPECT_EQ(form->FilterCombo->currentIndex(), 0);
    EXPECT_EQ(form->FilterCombo->currentText(), "*.txt");
    for (QComboBox* box : {form->StartDir, form->FindText, form->RepText}) {
        EXPECT_EQ(box->count(), 0);
        EXPECT_EQ(box->currentText(), "");
    }
    for (QCheckBox* box : {form->RegExpFind, form->CaseSensChk, form->WholeWordsChk}) EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(form->Findcaption->text(), "Find:");
    // These are not the values of an existing but empty key: here EndPrev is 25, MidPrev 50 and
    // LastDir "/", while an empty key gives 0, 0 and "".
    ExpectSettings({100, 25, 50, true, false, true, true, false, true, "Arial", 10, "/", ""}, form);

    // The key exists on disk, empty until the first exit.
    {
        StoredKey key;
        EXPECT_TRUE(key.exists);
        EXPECT_EQ(key.Names(), QStringList());
    }

    EXPECT_TRUE(splashArmed);
    EXPECT_EQ(form->SplashTimer->interval(), 577);
    ASSERT_TRUE(WaitUntil([&] { return about.shown > 0; }));
    EXPECT_TRUE(about.modal);
    EXPECT_TRUE(about.registered);
    EXPECT_EQ(about.title, "About Scrivelmoor");
    // The closed About window is also deleted by a deferred event, so that event is sent before
    // checking that the window has gone. The one form still registered after it is the main form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmAbout::Existing(), nullptr);  // unloaded when closed
    EXPECT_EQ(LoadedForms::Instance().Count(), 1);
    // A timer that is no longer active never fires again, so the window cannot come back.
    EXPECT_FALSE(form->SplashTimer->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(about.shown, 1);
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(SettingsStore, ExitStoresEveryValueAndTheNextStartRestoresThem) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // New entries go to the top, so the texts are added in reverse to end up as alpha, beta,
    // gamma.
    for (const char* t : {"gamma", "beta", "alpha"}) AddComboHistory(t, form->FindText);
    for (const char* t : {"r2", "r1"}) AddComboHistory(t, form->RepText);
    for (const char* t : {"/data/b", "/data/a"}) AddComboHistory(t, form->StartDir);
    AddComboHistory("*.md", form->FilterCombo);
    // The typed texts differ from the list entries on purpose. LastDir and LastFilter must come
    // from the edit text, and taking them from the first list entry would fail the comparison.
    form->StartDir->setEditText("/data/current");
    form->FilterCombo->setEditText("*.md;*.txt");
    form->RegExpFind->setChecked(true);
    form->CaseSensChk->setChecked(true);
    AppState& s = App();
    // The values set from here to OpenWithFile all differ from the first-run defaults, so one that
    // is not stored or not restored shows up after the restart.
    s.EndPrev = -5;
    s.MidPrev = 7;
    s.ScanSub = false;
    s.Baks = true;
    s.ClrTxt = false;
    s.PreviewAll = false;
    s.ShowAll = true;
    s.ShowLineNos = false;
    s.Fname = "Courier New";
    s.Fsize = 12;
    s.OpenWithFile = "/usr/bin/kate";
    ASSERT_NO_FATAL_FAILURE(Place(kPlaced));
    ASSERT_NO_FATAL_FAILURE(Exit());

    {
        StoredKey key;
        // The list follows the order in which the values are written, starting with the version. A
        // changed order fails the test even when the content is the same.
        QStringList expected = {"Version=" + QStringLiteral("%1.%2.%3")
                                                 .arg(SCRIVELMOOR_VERSION_MAJOR)
                                                 .arg(SCRIVELMOOR_VERSION_MINOR)
                                                 .arg(SCRIVELMOOR_VERSION_PATCH),
                                "LastFilter=*.md;*.txt",
                                "LastDir=/data/current"};
        const QStringList finds = {"alpha", "beta", "gamma"}, reps = {"r1", "r2"}, dirs = {"/data/a", "/data/b"};
        // value() returns the fallback for an index past the end, so Find0 to Find2 hold texts and
        // Find3 to Find19 are expected as written but empty. The Rep and Dir slots work in the
        // same way.
        for (int i = 0; i < 20; ++i) expected << QStringLiteral("Find%1=").arg(i) + finds.value(i, kStoredEmpty);
        for (int i = 0; i < 20; ++i) expected << QStringLiteral("Rep%1=").arg(i) + reps.value(i, kStoredEmpty);
        for (int i = 0; i < 10; ++i) expected << QStringLiteral("Dir%1=").arg(i) + dirs.value(i, kStoredEmpty);
        const QStringList filters = QStringList{"*.md"} + kDefaultFilters;  // eight: Filt8 and Filt9 unwritten
        for (int i = 0; i < filters.size(); ++i) expected << QStringLiteral("Filt%1=").arg(i) + filters[i];
        // Two number formats are stored. Values such as LinePrev, MidPrev and Fsize carry a
        // leading space when positive, and a negative one has its minus sign there instead, while
        // the window values and the switches have no space.
        expected << "LinePrev= 100"
                 << "EndPrev=-5"
                 << "MidPrev= 7"
                 << "ScanSub=0"
                 << "Baks=1"
                 << "ClrTxt=0"
                 << "REMode=1"
                 << "CaseSens=1"
                 << "WholeWord=0"
                 << "PreviewAll=0"
                 << "ShowAll=1"
                 << "ShowLineNos=0"
                 << "Fsize= 12"
                 << "Fname=Courier New"
                 << "OpenWithFile=/usr/bin/kate"
                 << "WinMax=0"
                 << "WinTop=900"
                 << "WinLeft=1200"
                 << "WinWidth=11400"
                 << "WinHeight=9750"
                 << "WinDragline=3600";
        EXPECT_EQ(key.Dump(), expected);
        // Looks at the raw bytes as well, since the key object would hide a space that was lost in
        // the file and put back on reading.
        EXPECT_TRUE(ReadFileBytes(HiveFilePath()).contains("\"LinePrev\"=\" 100\""));
    }

    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FALSE(splashArmed);
    EXPECT_EQ(ComboItems(form->FindText), QStringList({"alpha", "beta", "gamma"}));
    EXPECT_EQ(ComboItems(form->RepText), QStringList({"r1", "r2"}));
    EXPECT_EQ(ComboItems(form->StartDir), QStringList({"/data/a", "/data/b"}));
    EXPECT_EQ(ComboItems(form->FilterCombo), QStringList{"*.md"} + kDefaultFilters);
    EXPECT_EQ(form->FindText->currentText(), "");  // a list entry does not become the box's text
    EXPECT_EQ(form->RepText->currentText(), "");
    EXPECT_EQ(form->StartDir->currentText(), "/data/current");
    EXPECT_EQ(form->FilterCombo->currentText(), "*.md;*.txt");
    EXPECT_TRUE(form->RegExpFind->isChecked());
    EXPECT_TRUE(form->CaseSensChk->isChecked());
    EXPECT_FALSE(form->WholeWordsChk->isChecked());
    EXPECT_EQ(form->Findcaption->text(), "Reg Ex:");  // the box's handler ran
    // Whole words cannot be combined with a regular expression, so the restored RegExpFind has to
    // disable this box just as a click would.
    EXPECT_FALSE(form->WholeWordsChk->isEnabled());
    ExpectSettings(
        {100, -5, 7, false, true, false, false, true, false, "Courier New", 12, "/data/current", "/usr/bin/kate"},
        form);
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    ExpectPlacement(kPlaced);
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(SettingsStore, AKeyWithoutValuesLoadsByTheLoadRulesNotTheDefaults) {
    // An existing key without values is enough to make this an ordinary start. The presence of the
    // key, not its content, decides whether the defaults are applied.
    SeedSettings({});
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(splashArmed);
    // A missing number loads as 0, which LinePrev turns into 100 because it may not be below 1.
    // Missing switches do not share one value: ScanSub, Baks and ClrTxt load as on, the other
    // three as off.
    ExpectSettings({100, 0, 0, true, true, true, false, false, false, "Arial", 10, "", ""}, form);
    for (QCheckBox* box : {form->RegExpFind, form->CaseSensChk, form->WholeWordsChk}) EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(form->Findcaption->text(), "Reg Ex:");
    for (QComboBox* box : {form->FilterCombo, form->StartDir, form->FindText, form->RepText}) {
        EXPECT_EQ(box->count(), 0);
        EXPECT_EQ(box->currentText(), "");
    }
    EXPECT_EQ(TwipsTop(form->DragLine), 3240);  // its starting place
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(SettingsStore, NumbersAreReadFromTheLeadingDecimalNumber) {
    struct Case {
        const char* stored;
        int32_t endPrev;
    };
    // Spaces are skipped even between digits, so "1 2 3" is 123. Reading stops at the first
    // character that does not fit, and text without a leading number gives 0. Halves round to the
    // even neighbour: 2.5 becomes 2 but 3.5 becomes 4.
    const Case cases[] = {{" 100", 100},
                          {"-5", -5},
                          {"12abc", 12},
                          {"1 2 3", 123},
                          {"- 7", -7},
                          {"2.5", 2},
                          {"3.5", 4},
                          {".75", 1},
                          {"1.5e1", 15},
                          {"1e", 1},
                          {"abc", 0},
                          {"--3", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SeedSettings({{"EndPrev", c.stored}, {"LinePrev", c.stored}});
        BoxAnswerer boxes;
        ASSERT_NO_FATAL_FAILURE(Restart());
        EXPECT_EQ(App().EndPrev, c.endPrev);
        // For "-5" EndPrev keeps -5 while LinePrev becomes 100. For "2.5" both are 2, because the
        // limit applies to the rounded number.
        EXPECT_EQ(App().LinePrev, c.endPrev < 1 ? 100 : c.endPrev);  // below 1 becomes 100
        EXPECT_TRUE(boxes.seen.isEmpty());
        // Discarded rather than exited, so that this run does not write its own full set of values
        // over the seeded ones before the next case.
        ASSERT_NO_FATAL_FAILURE(Discard());
    }
}

TEST_F(SettingsStore, AValueThatCannotBeReadKeepsItsDefaultAndTheLoadGoesOn) {
    struct Case {
        const char* what;
        QList<QPair<QString, QString>> values;
        int32_t linePrev, endPrev, midPrev, fsize;
        bool placed;  // the whole stored placement applies
    };
    // These texts differ from what a missing value would give: without them ScanSub and Baks load
    // as on and Fsize as 10. They prove that the load went on past the bad value.
    const QList<QPair<QString, QString>> later = {{"ScanSub", "0"}, {"Baks", "0"}, {"Fsize", " 12"}};
    // A number that cannot be read leaves the first-run default, whereas a missing one loads as 0.
    // With EndPrev and MidPrev both beyond 32 bits the result is 25 and 50, but in the cases where
    // they are absent it is 0 and 0.
    const Case cases[] = {
        {"a number out of range between the values",
         QList<QPair<QString, QString>>{{"Find0", "f"}, {"EndPrev", " 7"}, {"LinePrev", "1e99"}} + later,
         100,
         7,
         0,
         12,
         false},
        {"two numbers beyond 32 bits, one message",
         QList<QPair<QString, QString>>{{"Find0", "f"}, {"EndPrev", "99999999999"}, {"MidPrev", "-99999999999"}} +
             later,
         100,
         25,
         50,
         12,
         false},
        {"WinMax missing while WinTop is present",
         QList<QPair<QString, QString>>{{"Find0", "f"}} + later + kPlacedValues,
         100,
         0,
         0,
         12,
         true},
        {"WinMax not a number",
         QList<QPair<QString, QString>>{{"Find0", "f"}, {"WinMax", "yes"}} + later + kPlacedValues,
         100,
         0,
         0,
         12,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedSettings(c.values);
        BoxAnswerer boxes;
        ASSERT_NO_FATAL_FAILURE(Restart());
        // One message covers the whole load, even in the case with two unreadable numbers.
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, "Error reading settings from system registry.");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.seen[0].title, "Scrivelmoor");
        EXPECT_EQ(ComboItems(form->FindText), QStringList{"f"});
        EXPECT_EQ(App().LinePrev, c.linePrev);
        EXPECT_EQ(App().EndPrev, c.endPrev);
        EXPECT_EQ(App().MidPrev, c.midPrev);
        // The values after the bad one still load.
        EXPECT_FALSE(App().ScanSub);
        EXPECT_FALSE(App().Baks);
        EXPECT_EQ(App().Fsize, c.fsize);
        if (c.placed) ExpectPlacement(kPlaced);
        EXPECT_EQ(form->windowState(), Qt::WindowNoState);
        ASSERT_NO_FATAL_FAILURE(Discard());
        // Start the next case from no key at all.
        CRegistry reg;
        // Seeding adds to the key and leaves its other values alone, so without this deletion a
        // bad LinePrev would carry over into the next case and spoil its result.
        reg.OpenKey("HKEY_CURRENT_USER\\Software\\Tessavorn");
        reg.DeleteKey("Scrivelmoor");
    }
}

TEST_F(SettingsStore, APlacementValueThatCannotBeReadLeavesOnlyThatOneAtItsStart) {
    QList<QPair<QString, QString>> values = kPlacedValues;
    values[0].second = "1e99";  // WinTop
    // WinMax is given because its absence beside a WinTop is reported as well. Here the single
    // message has to come from the top alone.
    values << QPair<QString, QString>{"WinMax", "0"};
    SeedSettings(values);
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_LT(OuterTopTwips(form), 1000);  // where the platform put the window
    EXPECT_EQ(OuterLeftTwips(form), kPlaced.left);
    EXPECT_EQ(OuterWidthTwips(form), kPlaced.width);
    EXPECT_EQ(OuterHeightTwips(form), kPlaced.height);
    EXPECT_EQ(TwipsTop(form->DragLine), kPlaced.dragLine);
}

TEST_F(SettingsStore, AMaximizedExitBeforeAnyNormalOneRestoresNeitherStateNorSplitter) {
    ASSERT_NO_FATAL_FAILURE(Start());
    form->DragLine_MouseDown();
    form->DragLine_MouseMove(300);
    form->DragLine_MouseUp();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowMaximized; }));
    // Read after the window is maximized, since the resize can move the splitter. This is the
    // position the exit is expected to store.
    const double dragLine = TwipsTop(form->DragLine);
    ASSERT_NO_FATAL_FAILURE(Exit());
    {
        StoredKey key;
        EXPECT_EQ(key["WinMax"], "1");
        // Only an exit from a normal window writes the position and size. The maximized exit
        // stores the state and the splitter and nothing else of the placement.
        EXPECT_FALSE(key.Has("WinTop"));
        EXPECT_EQ(key["WinDragline"], QString::number(dragLine));
    }
    ASSERT_NO_FATAL_FAILURE(Restart());
    // WinMax is "1" and a splitter position is stored, yet with no WinTop beside them neither is
    // applied: the window opens normal with the splitter at 3240.
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_EQ(TwipsTop(form->DragLine), 3240);
}

TEST_F(SettingsStore, MaximizedAndMinimizedExitsKeepTheNormalPlacement) {
    SeedSettings(QList<QPair<QString, QString>>{{"WinMax", "0"}} + kPlacedValues);
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectPlacement(kPlaced);
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowMaximized; }));
    ASSERT_NO_FATAL_FAILURE(Exit());
    // Only WinMax has changed. The four outer values are still the seeded ones, not the size of
    // the maximized window, so a later return to normal has a place to go to.
    EXPECT_EQ(StoredPlacement(), QStringList({"1", "900", "1200", "11400", "9750", "3600"}));

    ASSERT_NO_FATAL_FAILURE(Restart());
    // The flag is tested instead of comparing the whole state, because a window can be minimized
    // and maximized at once.
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    form->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->windowState().testFlag(Qt::WindowMinimized); }));
    form->DragLine_MouseDown();
    form->DragLine_MouseMove(150);
    form->DragLine_MouseUp();
    const double dragLine = TwipsTop(form->DragLine);
    // Guards the check at the end: if the drag had not moved the splitter, an exit that failed to
    // write it would go unnoticed.
    ASSERT_NE(dragLine, 3600);
    SeedSettings({{"WinMax", "stale"}});  // shows that a minimized exit does not write it
    ASSERT_NO_FATAL_FAILURE(Exit());
    // The minimized exit writes the splitter alone. "stale" survives in WinMax, and the outer
    // values are those of the first seeding.
    EXPECT_EQ(StoredPlacement(), QStringList({"stale", "900", "1200", "11400", "9750", QString::number(dragLine)}));
}

TEST_F(SettingsStore, AStoredSplitterBelowTheWindowIsHeldInRange) {
    // WinHeight and WinDragline occur twice in this list, and the later pair wins: 9000 replaces
    // 9750 and 7000 replaces 3600.
    SeedSettings(QList<QPair<QString, QString>>{{"WinMax", "0"}} + kPlacedValues +
                 QList<QPair<QString, QString>>{{"WinHeight", "9000"}, {"WinDragline", "7000"}});
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(OuterHeightTwips(form), 9000);
    // The splitter may go no lower than 5000 twips above the window's height, so the stored 7000
    // is pulled back to 4000. The tolerance is half of a 15-twip pixel.
    EXPECT_NEAR(TwipsTop(form->DragLine), 9000 - 5000, 7.5);  // the window's resize rules ran
    EXPECT_EQ(TwipsTop(form->PrevFrame), TwipsTop(form->DragLine) + TwipsHeight(form->DragLine));
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(SettingsStore, TwentyFiveFindTextsKeepTheNewestTwenty) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The newest text is on top, so "find 25" goes into Find0 and "find 6" into Find19. The slots
    // are then used up, and "find 1" to "find 5" are lost at the exit.
    for (int i = 1; i <= 25; ++i) AddComboHistory(QStringLiteral("find %1").arg(i), form->FindText);
    EXPECT_EQ(form->FindText->count(), 25);  // no limit in memory
    ASSERT_NO_FATAL_FAILURE(Exit());
    ASSERT_NO_FATAL_FAILURE(Restart());
    QStringList newest;
    for (int i = 25; i > 5; --i) newest << QStringLiteral("find %1").arg(i);
    EXPECT_EQ(ComboItems(form->FindText), newest);
}

TEST_F(SettingsStore, HistoryAddsAtTheTopOnlyWhatIsNotListedExactly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    QComboBox* box = form->FindText;
    // The box holds a typed text throughout, which shows that adding to the history leaves the
    // edit text alone.
    box->setEditText("typed");
    struct Step {
        const char* value;
        QStringList list;
    };
    // The steps build on one another, each starting from the list the previous one left. The
    // comparison is exact in letter case and spaces, so "beta " joins "beta", while an empty text
    // adds nothing.
    const Step steps[] = {
        {"Alpha", {"Alpha"}},  // the first entry of an empty list does not become the text
        {"beta", {"beta", "Alpha"}},
        {"alpha", {"alpha", "beta", "Alpha"}},  // differs only in letter case
        {"Alpha", {"alpha", "beta", "Alpha"}},  // listed: not moved to the top
        {"", {"alpha", "beta", "Alpha"}},
        {"beta ", {"beta ", "alpha", "beta", "Alpha"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        AddComboHistory(step.value, box);
        EXPECT_EQ(ComboItems(box), step.list);
        EXPECT_EQ(box->currentText(), "typed");
    }
}

TEST_F(SettingsStore, ExitAndTheCloseBoxLeaveTheSameValues) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AddComboHistory("needle", form->FindText);
    AddComboHistory("thread", form->RepText);
    AddComboHistory("/srv/www", form->StartDir);
    form->StartDir->setEditText("/srv/www");
    form->WholeWordsChk->setChecked(true);
    App().MidPrev = 80;
    ASSERT_NO_FATAL_FAILURE(Place({600, 450, 12000, 9000, 3900}));
    ASSERT_NO_FATAL_FAILURE(Exit());
    // Taken from disk between the two runs, as the reference for the second exit.
    const QStringList afterExit = StoredKey().Dump();
    EXPECT_TRUE(afterExit.contains("WholeWord=1"));
    EXPECT_TRUE(afterExit.contains("MidPrev= 80"));

    ASSERT_NO_FATAL_FAILURE(Restart());
    // Nothing was changed in this run, so equal dumps prove two things: closing saves the same as
    // File > Exit, and loading followed by saving alters no value.
    form->close();
    ASSERT_NO_FATAL_FAILURE(Gone());
    EXPECT_EQ(StoredKey().Dump(), afterExit);
}

TEST_F(SettingsStore, HistoryEntriesWithAnyCharacterSurviveExitAndANewStart) {
    // The two texts cover different ranges: an accented letter and an arrow here, and in the
    // folder East Asian characters and one beyond 16 bits, which a QString holds as a surrogate
    // pair.
    const QString naive = QStringLiteral("na\u00efve \u2192 ok");
    const QString folder = QStringLiteral("/tmp/\u65e5\u672c \U0001F600");
    ASSERT_NO_FATAL_FAILURE(Start());
    AddComboHistory("old", form->FindText);
    AddComboHistory(naive, form->FindText);
    AddComboHistory(naive, form->RepText);
    form->StartDir->setEditText(folder);
    ASSERT_NO_FATAL_FAILURE(Exit());
    {
        StoredKey key;
        EXPECT_EQ(key["Find0"], naive);
        EXPECT_EQ(key["LastDir"], folder);
    }
    // The hive file shows the texts as their characters.
    const QString hive = QString::fromUtf8(ReadFileBytes(HiveFilePath()));
    // Decoding the file as UTF-8 has to give the text itself between the quotes, so an escaped or
    // hex form in the file would fail here.
    EXPECT_TRUE(hive.contains(QStringLiteral("\"Find0\"=\"") + naive + '"'));
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_EQ(ComboItems(form->FindText), QStringList({naive, "old"}));
    EXPECT_EQ(ComboItems(form->RepText), QStringList{naive});
    EXPECT_EQ(form->StartDir->currentText(), folder);
}

TEST_F(SettingsStore, AHiveWrittenWithAnsiTextStillLoads) {
    // Text values were Windows-1252 bytes, written to the file as the characters they stand for;
    // a value stored as bytes that are not UTF-8 reads as Windows-1252.
    WriteFile(HiveFilePath(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n"
              "\"Find0\"=\"caf\xc3\xa9 \xe2\x82\xac\"\n"
              "\"Find1\"=hex(1):4d,fc,6c,6c,65,72,00\n"
              "\"LinePrev\"=\" 40\"\n");
    // The file was written without going through the registry, so its memory is dropped to make
    // the start read the new content.
    RegResetForTest();
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(splashArmed);
    EXPECT_EQ(ComboItems(form->FindText),
              QStringList({QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("M\u00fcller")}));
    EXPECT_EQ(App().LinePrev, 40);
    EXPECT_TRUE(boxes.seen.isEmpty());
}

TEST_F(SettingsStore, AHiveThatIsNoRegularFileOrTooLargeIsMovedAsideWithoutHanging) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // A careless read would not come back from the first two: opening a FIFO for reading waits for
    // a writer, and /dev/zero has no end. The third is an ordinary file that is merely over the
    // size limit.
    const Case cases[] = {
        {"a FIFO", [](const QString& f) { ASSERT_EQ(mkfifo(QFile::encodeName(f).constData(), 0600), 0); }},
        {"a link to /dev/zero", [](const QString& f) { ASSERT_TRUE(QFile::link("/dev/zero", f)); }},
        {"a file above 16 MiB",
         [](const QString& f) {
             // Rows of about a thousand bytes are added until the size passes 16777216 bytes, so
             // the file ends just above the limit.
             QByteArray big = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n";
             while (big.size() <= 16 * 1024 * 1024) big += "\"x\"=\"" + QByteArray(1000, 'a') + "\"\n";
             WriteFile(f, big);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFileInfo hive(HiveFilePath());
        // Clears the folder, including the hive and the moved file of the previous case. Otherwise
        // the count of moved files below would grow from case to case.
        QDir(hive.absolutePath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(hive.absolutePath()));
        // An ASSERT inside the lambda leaves only the lambda, so the failure has to be picked up
        // here to stop the test.
        ASSERT_NO_FATAL_FAILURE(c.make(hive.filePath()));
        BoxAnswerer boxes;
        ASSERT_NO_FATAL_FAILURE(Restart());
        EXPECT_TRUE(splashArmed);  // a first run
        EXPECT_EQ(ComboItems(form->FilterCombo), kDefaultFilters);
        AddComboHistory("kept", form->FindText);
        ASSERT_NO_FATAL_FAILURE(Exit());
        // QDir::System is needed because a FIFO or a link to a device is not listed among ordinary
        // files.
        const QStringList aside =
            hive.dir().entryList({hive.fileName() + ".corrupt*"}, QDir::AllEntries | QDir::System);
        EXPECT_EQ(aside.size(), 1);
        EXPECT_EQ(StoredKey()["Find0"], "kept");
        EXPECT_TRUE(boxes.seen.isEmpty());
    }
}

TEST_F(SettingsStore, AFailedWriteToDiskIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A folder in place of the hive file: the hive cannot be written, whoever runs the test.
    QFile::remove(HiveFilePath());
    // The inner folder makes the hive's path a directory with content, so neither opening it for
    // writing nor replacing it with a new file can succeed, even for root.
    ASSERT_TRUE(QDir().mkpath(HiveFilePath() + "/blocked"));
    BoxAnswerer boxes;
    form->close();
    // The failed save must not keep the program open. The form still has to be gone once the
    // message has been answered.
    ASSERT_NO_FATAL_FAILURE(Gone());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, "Error writing settings to system registry.");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
}

TEST_F(SettingsStore, ACorruptHiveIsKeptAsideAndTheProgramStartsAfresh) {
    // The key line lacks its closing bracket and the value name its closing quote, so the text
    // cannot be read as a hive.
    const QByteArray garbage("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\n\"broken\n\x01\x02");
    WriteFile(HiveFilePath(), garbage);
    RegResetForTest();
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(splashArmed);  // a first run
    EXPECT_EQ(ComboItems(form->FilterCombo), kDefaultFilters);
    const QFileInfo hive(HiveFilePath());
    const QStringList aside = hive.dir().entryList({hive.fileName() + ".corrupt*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    // The moved file must match byte for byte, so that whatever it still holds can be recovered by
    // hand.
    EXPECT_EQ(ReadFileBytes(hive.dir().filePath(aside[0])), garbage);

    AddComboHistory("kept", form->FindText);
    ASSERT_NO_FATAL_FAILURE(Exit());
    EXPECT_EQ(StoredKey()["Find0"], "kept");
    ASSERT_NO_FATAL_FAILURE(Restart());
    EXPECT_FALSE(splashArmed);
    EXPECT_EQ(ComboItems(form->FindText), QStringList{"kept"});
    EXPECT_TRUE(boxes.seen.isEmpty());
}

// The files in the hive's folder, hidden ones (a temporary file left behind) included.
QStringList RegistryFolderEntries() {
    // Sorting by name makes the result independent of the order in which the file system returns
    // entries, so tests can compare it with a fixed list.
    return QDir(QFileInfo(HiveFilePath()).absolutePath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A run that saved settings, and a second one that has changed one and cannot write it: the
// message says so and the hive stays as the first run left it.
TEST_F(SettingsStore, AHiveWriteFailingAtTheFlushKeepsTheOldHiveWhole) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AddComboHistory("first", form->FindText);
    ASSERT_NO_FATAL_FAILURE(Exit());
    const QByteArray before = ReadFileBytes(HiveFilePath());
    ASSERT_TRUE(before.contains("first"));

    ASSERT_NO_FATAL_FAILURE(Restart());
    AddComboHistory("second", form->FindText);
    // Installed only after the first run has saved, so just the second save fails, and it does so
    // at the flush stage.
    SetWriteFaultForTest([](WriteStage stage) { return stage == WriteStage::Flush; });
    BoxAnswerer boxes;
    form->close();
    // The fault applies to the process. It is removed before the next ASSERT, which could leave
    // the test early and let the fault break later ones.
    SetWriteFaultForTest({});
    ASSERT_NO_FATAL_FAILURE(Gone());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, "Error writing settings to system registry.");
    EXPECT_EQ(ReadFileBytes(HiveFilePath()), before);
    // Only the hive may be left: a temporary file from the failed write would appear as a second
    // entry.
    EXPECT_EQ(RegistryFolderEntries(), QStringList{"HKEY_CURRENT_USER.reg"});
}

// The same on a real full disk: the hive's folder is a small tmpfs, filled to the last byte.
TEST_F(SettingsStore, AFullDiskKeepsTheOldHiveWhole) {
    const QString folder = QFileInfo(HiveFilePath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    // Mounting needs privileges that many test environments lack, so failing here skips the test
    // instead of failing it. It happens before Start, so that the first hive is already written on
    // the small disk.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the write seam covers this";
    // The destructor runs on whatever way the test ends, including a failed ASSERT. MNT_DETACH
    // takes the mount out of the tree even while something on it is still open.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    ASSERT_NO_FATAL_FAILURE(Start());
    AddComboHistory("first", form->FindText);
    ASSERT_NO_FATAL_FAILURE(Exit());
    const QByteArray before = ReadFileBytes(HiveFilePath());
    ASSERT_TRUE(before.contains("first"));
    {
        QFile filler(folder + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // QFile buffers its writes, so a full disk may show only at the flush. Checking both makes
        // the loop stop at the first block that does not fit.
        while (filler.write(block) == block.size() && filler.flush()) {}
    }

    ASSERT_NO_FATAL_FAILURE(Restart());
    // Five thousand characters make the new hive longer than one 4096-byte block, so it cannot fit
    // into the unused rest of a block.
    AddComboHistory(QString(5000, u'n'), form->FindText);
    BoxAnswerer boxes;
    form->close();
    ASSERT_NO_FATAL_FAILURE(Gone());
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, "Error writing settings to system registry.");
    EXPECT_EQ(ReadFileBytes(HiveFilePath()), before);
    // The sort is case-sensitive, which puts the capital H before the f of "filler".
    EXPECT_EQ(RegistryFolderEntries(), (QStringList{"HKEY_CURRENT_USER.reg", "filler"}));
}

TEST_F(SettingsStore, AWindows1252ByteReadsAsThatValueAloneAndIsWrittenBackAsUtf8) {
    // Two encodings share one file: the lone e9 in Fname is not valid UTF-8, while c3 a9 in Find0
    // is. Reading the whole file as Windows-1252 would turn Find0 into two wrong characters after
    // "caf", so the choice has to be made value by value.
    WriteFile(HiveFilePath(),
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n"
              "\"Fname\"=\"Caf\xe9\"\n"
              "\"Find0\"=\"caf\xc3\xa9\"\n"
              "\"LinePrev\"=\" 40\"\n"
              "\"WinTop\"=\"\"\n");
    RegResetForTest();
    BoxAnswerer boxes;
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(splashArmed) << "no first run: nothing was reset";
    EXPECT_EQ(App().Fname, QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(ComboItems(form->FindText), QStringList{QStringLiteral("caf\u00e9")});
    EXPECT_EQ(App().LinePrev, 40);
    ASSERT_NO_FATAL_FAILURE(Exit());
    // WinTop is present but empty and WinMax is missing, yet nothing is reported. The message for
    // a missing WinMax appears when WinTop holds a position.
    EXPECT_TRUE(boxes.seen.isEmpty());
    EXPECT_EQ(RegistryFolderEntries(), QStringList{"HKEY_CURRENT_USER.reg"}) << "nothing was moved aside";
    EXPECT_TRUE(ReadFileBytes(HiveFilePath()).contains("\"Fname\"=\"Caf\xc3\xa9\""));
}

// Names the environment variable that carries the folder to the copy of this test running as
// another user. Unset or empty, it marks the first process.
constexpr char kUnreadableConfig[] = "SCRIVELMOOR_UNREADABLE_CONFIG";

// A hive the user may not read is no first run: the read error is shown, the defaults hold for
// the session, and neither the start nor the exit moves or writes the file. Root reads every file,
// so as root the test runs itself again as another user over a hive of root's.
TEST_F(SettingsStore, AnUnreadableHiveIsReportedAndLeftAsItIs) {
    // Shared by both ways of running. An ASSERT in here leaves only the lambda, and the checks
    // that follow it still run.
    const auto startAndExit = [this] {
        BoxAnswerer boxes;
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, "Error reading settings from system registry.");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        EXPECT_FALSE(splashArmed);
        EXPECT_EQ(ComboItems(form->FilterCombo), kDefaultFilters);
        EXPECT_EQ(App().LinePrev, 100);
        // Gives the exit something to save, so a write that did take place would change the file.
        AddComboHistory("not written", form->FindText);
        ASSERT_NO_FATAL_FAILURE(Exit());
        EXPECT_EQ(boxes.seen.size(), 1) << "the exit writes nothing and says nothing";
    };
    const QString childConfig = qEnvironmentVariable(kUnreadableConfig);
    if (!childConfig.isEmpty()) {  // the copy running as the other user
        // The hive's path follows from this variable, so it must be set before the registry is
        // reset and the program starts.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(childConfig));
        RegResetForTest();
        startAndExit();
        return;
    }

    // The file says 40 while the run must show 100, so even a partial read of its content would be
    // noticed.
    const QByteArray hive = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavorn\\Scrivelmoor]\n\"LinePrev\"=\" 40\"\n";
    if (geteuid() != 0) {
        WriteFile(HiveFilePath(), hive);
        // Mode 0 shuts out the owner too, as long as the owner is not root. It is lifted again
        // after the run so that the content can be compared.
        ASSERT_EQ(::chmod(QFile::encodeName(HiveFilePath()).constData(), 0), 0);
        RegResetForTest();
        startAndExit();
        ::chmod(QFile::encodeName(HiveFilePath()).constData(), 0600);
        EXPECT_EQ(ReadFileBytes(HiveFilePath()), hive);
        EXPECT_EQ(RegistryFolderEntries(), QStringList{"HKEY_CURRENT_USER.reg"});
        return;
    }
    QTemporaryDir config;
    // QTemporaryDir creates its folder for the owner alone. Without this mode the other user could
    // not reach the hive's path, and the test would meet a different error.
    ASSERT_EQ(::chmod(QFile::encodeName(config.path()).constData(), 0755), 0);
    // Must match the layout the program builds below XDG_CONFIG_HOME, otherwise the copy would
    // find no file and behave as on a first run.
    const QString file = config.path() + "/Scrivelmoor/registry/HKEY_CURRENT_USER.reg";
    WriteFile(file, hive);
    for (const QString& folder : {config.path() + "/Scrivelmoor", config.path() + "/Scrivelmoor/registry"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);  // writable: only the file refuses
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    // The name selects the test in the second process and has to be changed together with the name
    // of this test.
    const OtherUserRun run =
        RunTestAsNobody("SettingsStore.AnUnreadableHiveIsReportedAndLeftAsItIs", {{kUnreadableConfig, config.path()}});
    if (!run.skip.isEmpty()) GTEST_SKIP() << run.skip.toStdString();
    EXPECT_TRUE(run.passed) << run.output.constData();
    EXPECT_EQ(ReadFileBytes(file), hive);
    // The mode is checked as well as the content, since a file replaced by a new one with the same
    // text could come back with other permissions.
    EXPECT_EQ(FileMode(file), 0600u);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"HKEY_CURRENT_USER.reg"});
}

}  // namespace
