/*
 * Tests the main form's result list: marking rows, the context menu, opening files, searching
 * marked files only, sorting, and the link between a row and the preview. ListFiles() writes files
 * with a known number of "cat" hits and runs a Find, so the rows come from the program itself;
 * other helpers look a row up by name and send mouse events to its cell or check box. A mark is
 * the row's check state, and the marking tests compare it with the In Marked Files Only box, which
 * has to change along with it. Tests that would open a picker or another program install hooks
 * first and remove them at the end.
 */
#include "app/loaded_forms.h"
#include "platform/file_dialog.h"
#include "platform/rich_text_box.h"
#include "platform/shell.h"
#include "tests/run_fixture.h"
#include "ui/main/pop_up_form.h"
#include "ui/main/result_list.h"
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionViewItem>

namespace {

// A copy of a menu action's caption and visibility, taken while the menu is open so that a test
// can check it after the menu has closed. A name that was not on the menu reads as an empty
// caption and not visible.
struct MenuItem {
    QString text;
    bool visible = false;
};

// Adds list access and simulated input to the run fixture. Positions are worked out from a row's
// current place at the moment of the click, so sorting or a new run between two clicks does no
// harm as long as the row is looked up again.
class ResultListTest : public RunTest {
protected:
    QTreeWidget* List() const { return form->ListView1; }

    // Writes each file with `hits` times "cat" (or with no hit at all when 0) and lists them by a Find.
    void ListFiles(const QList<std::pair<QString, int>>& files) {
        for (const auto& [name, hits] : files) WriteFile(P(name), Cats(hits));
        SetInputs("cat");
        Click(form->FindBtn);
        // Lets events left over from the run be handled before a test reads row positions.
        QCoreApplication::processEvents();
    }
    // Cats(3) gives "cat cat cat " and a line end, three hits on one line; Cats(0) gives a "dog"
    // line that a search for "cat" does not match.
    static QByteArray Cats(int hits) { return hits == 0 ? "dog\n" : QByteArray("cat ").repeated(hits) + "\n"; }

    // Compares the file name column only, so "sub/c.txt" is asked for as "c.txt", and one name in
    // two folders counts as a failure. The failure is recorded without stopping the test: the
    // result is null when no row matches and the first match when there are several.
    QTreeWidgetItem* Row(const QString& name) const {
        const QList<QTreeWidgetItem*> found = List()->findItems(name, Qt::MatchExactly, ResultColumn::FileName);
        if (found.size() != 1) ADD_FAILURE() << "no single row " << name.toStdString();
        return found.value(0);
    }

    // The point is in viewport coordinates, so clicks have to go to List()->viewport() and not to
    // the list itself.
    QPoint CellCenter(QTreeWidgetItem* item, int column) const {
        return List()->visualRect(List()->indexFromItem(item, column)).center();
    }

    // The middle of the row's check box, as the list's style places it.
    QPoint CheckBoxCenter(QTreeWidgetItem* item) const {
        QStyleOptionViewItem opt;
        opt.initFrom(List());
        opt.rect = List()->visualRect(List()->indexFromItem(item, 0));
        // The style lays out check box, icon and text together, so the option has to announce all
        // three and carry the icon size, text and font; otherwise the rectangle could differ from
        // the one on screen.
        opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                       QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = List()->iconSize();
        opt.text = item->text(0);
        opt.font = item->font(0);
        return List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, List()).center();
    }

    void ClickCheckBox(QTreeWidgetItem* item) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CheckBoxCenter(item));
        QCoreApplication::processEvents();
    }

    // Selects the rows by a click on the first and Ctrl+clicks on the others.
    void Select(const QStringList& names) {
        // The plain first click replaces any earlier selection and the Ctrl+clicks add to it.
        // Clicking the Path cell keeps clear of the check box in column 0, so selecting changes no
        // mark.
        for (int i = 0; i < names.size(); ++i)
            QTest::mouseClick(List()->viewport(),
                              Qt::LeftButton,
                              i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                              CellCenter(Row(names[i]), ResultColumn::Path));
        QCoreApplication::processEvents();
    }

    // Right-clicks the row, reads the menu while it is open, then chooses `choose` in it (or
    // closes it). Returns the items by objectName.
    QMap<QString, MenuItem> RightClick(QTreeWidgetItem* item, const char* choose = nullptr, QPoint* shownAt = nullptr,
                                       QPoint* clickedAt = nullptr) {
        QMap<QString, MenuItem> items;
        bool shown = false;
        // The click that opens the menu may not return until the menu is closed, so the menu is
        // handled from a timer that was started before the click.
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            timer.stop();
            shown = true;
            if (shownAt) *shownAt = menu->pos();
            for (QAction* a : menu->actions()) items[a->objectName()] = {a->text(), a->isVisible()};
            if (choose) {
                QAction* action = menu->findChild<QAction*>(QLatin1String(choose));
                // Chosen by a click at the item's place in the menu, so the item has to be visible
                // in the state the test has set up.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            } else {
                menu->close();
            }
        });
        timer.start();
        const QPoint at = CellCenter(item, ResultColumn::Path);
        if (clickedAt) *clickedAt = List()->viewport()->mapToGlobal(at);
        QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, at);
        // Both conditions are needed: before the menu opens there is no active popup either.
        EXPECT_TRUE(WaitUntil([&] { return shown && !QApplication::activePopupWidget(); }));
        return items;
    }

    // With c.txt and a.txt marked the result is "ac", wherever the rows stand in the list. Files
    // need different first letters to be told apart.
    QString Marks() const {
        QString marks;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (ResultList::IsMarked(List()->topLevelItem(i))) marks += List()->topLevelItem(i)->text(0).at(0);
        std::sort(marks.begin(), marks.end());
        return marks;
    }

    // The start-location inputs are disabled exactly while the box is ticked and enabled.
    void ExpectInputsFollowMarkedChk() const {
        const bool limited = form->MarkedChk->isChecked() && form->MarkedChk->isEnabled();
        for (QWidget* w : std::initializer_list<QWidget*>{
                 form->FilterCombo, form->StartDir, form->FolderButton, form->ffiltLbl, form->StLocLbl})
            EXPECT_EQ(w->isEnabled(), !limited) << w->objectName().toStdString();
    }

    // Cells come in the order of the rows on screen, so comparing them with a list checks the sort
    // order.
    QStringList Column(int column) const {
        QStringList cells;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) cells << List()->topLevelItem(i)->text(column);
        return cells;
    }

    void ClickHeader(int column) {
        QHeaderView* header = List()->header();
        // The middle of the section is used because a press near its edge would start resizing the
        // column instead of sorting.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(ResultListTest, MarkingCommandsSetInMarkedFilesOnlyByTheTable) {
    // Rows a, b, c. Marks are written as the sorted first letters of the marked rows.
    struct Case {
        const char* name;
        QString before;       // rows ticked by their check boxes first
        bool untickBox;       // then "In Marked Files Only" unticked by hand
        QStringList select;   // rows selected before the command
        const char* command;  // "tick": a click on the check box of select[0]; else a menu item on select[0]
        QString after;
        bool enabled, ticked;
    };
    // The cases spell out how the box behaves. With no marks left it is disabled and unticked.
    // Removing some marks keeps the tick as the user left it. Marking a first row ticks it, and
    // Mark all selected does so even after it was unticked by hand. Invert never adds a tick: from
    // no marks it gives "abc" with the box enabled but unticked, while from "a" to "bc" a ticked
    // box stays ticked.
    const Case cases[] = {
        {"ticking a row", "", false, {"a.txt"}, "tick", "a", true, true},
        {"unticking the last marked row", "a", false, {"a.txt"}, "tick", "", false, false},
        {"unticking one of two marked rows", "ab", false, {"a.txt"}, "tick", "b", true, true},
        {"unticking a row with the box unticked by hand", "ab", true, {"a.txt"}, "tick", "b", true, false},
        {"Mark on an unmarked row", "", false, {"b.txt"}, "mmuMark", "b", true, true},
        {"Unmark on the last marked row", "a", false, {"a.txt"}, "mmuMark", "", false, false},
        {"Unmark on one of two marked rows", "ab", false, {"a.txt"}, "mmuMark", "b", true, true},
        {"Mark all selected ticks the box again", "a", true, {"b.txt", "c.txt"}, "MnuMarkAll", "abc", true, true},
        {"Unmark all selected leaving none", "ab", false, {"a.txt", "b.txt"}, "MnuUnmarkAll", "", false, false},
        {"Unmark all selected leaving marks", "abc", true, {"a.txt", "b.txt"}, "MnuUnmarkAll", "c", true, false},
        {"Invert without marks", "", false, {"a.txt"}, "mnuInv", "abc", true, false},
        {"Invert of every mark", "abc", false, {"a.txt"}, "mnuInv", "", false, false},
        {"Invert leaving marks", "a", false, {"a.txt"}, "mnuInv", "bc", true, true},
        {"Invert after the box was unticked by hand", "a", true, {"a.txt"}, "mnuInv", "bc", true, false},
    };
    ListFiles({{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}});
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are cleared before the box because a change of marks can itself change the box.
        // Each case then starts without marks and with the box disabled and unticked.
        for (int i = 0; i < 3; ++i) List()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        form->MarkedChk->setEnabled(false);
        form->MarkedChk->setChecked(false);
        for (QChar row : c.before) ClickCheckBox(Row(QString(row) + ".txt"));
        ASSERT_EQ(Marks(), c.before);
        // Ticking by hand has to enable and tick the box already; the cases build on that state.
        if (!c.before.isEmpty()) {
            EXPECT_TRUE(form->MarkedChk->isEnabled());
            EXPECT_TRUE(form->MarkedChk->isChecked());
        }
        if (c.untickBox) {
            QTest::mouseClick(form->MarkedChk, Qt::LeftButton);
            ASSERT_FALSE(form->MarkedChk->isChecked());
        }
        ExpectInputsFollowMarkedChk();
        Select(c.select);
        // A right click on a row that is already selected keeps the whole selection, so with b and
        // c selected MnuMarkAll marks both and not just the clicked b.
        if (QLatin1String(c.command) == QLatin1String("tick")) ClickCheckBox(Row(c.select[0]));
        else RightClick(Row(c.select[0]), c.command);
        EXPECT_EQ(Marks(), c.after);
        EXPECT_EQ(form->MarkedChk->isEnabled(), c.enabled);
        EXPECT_EQ(form->MarkedChk->isChecked(), c.ticked);
        ExpectInputsFollowMarkedChk();
    }
}

TEST_F(ResultListTest, SpaceBarTicksTheFocusedRow) {
    ListFiles({{"a.txt", 1}, {"b.txt", 2}});
    Select({"b.txt"});  // the focus stands in the Path cell
    // The current cell is not the one with the check box, so the key has to act on the row's mark
    // rather than on the cell.
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(Marks(), "b");
    EXPECT_TRUE(form->MarkedChk->isEnabled() && form->MarkedChk->isChecked());
    ExpectInputsFollowMarkedChk();
    // The second press removes the only mark, which must also disable and untick the box.
    QTest::keyClick(List(), Qt::Key_Space);
    EXPECT_EQ(Marks(), "");
    EXPECT_FALSE(form->MarkedChk->isEnabled() || form->MarkedChk->isChecked());
}

TEST_F(ResultListTest, ContextMenuCaptionsAndVisibility) {
    struct Case {
        const char* name;
        QStringList select;  // the first one is right-clicked
        bool marked;         // the clicked row is ticked first
        QString openWith;
        bool severalItems;        // Mark all / Unmark all shown
        QString openWithCaption;  // empty: the remembered program's item is hidden
        QString markCaption, runCaption;
    };
    // The first two cases lie on either side of a length limit: "/bin" with four characters hides
    // the remembered program's item, "/a/ed" with five shows it. The caption keeps what follows
    // the last slash, so "/usr/bin/ed" gives "ed", and "viewer" is used whole. An ampersand in a
    // file name is doubled in the caption, because a menu takes a single one as a shortcut mark.
    const Case cases[] = {
        {"one unmarked row, short program",
         {"a.txt"},
         false,
         "/bin",
         false,
         "",
         "Mark a.txt",
         "Open a.txt with associated program"},
        {"several rows, program of five characters",
         {"b&c.txt", "a.txt"},
         false,
         "/a/ed",
         true,
         "Open with ed",
         "Mark b&&c.txt",
         "Open b&&c.txt with associated program"},
        {"marked row, program path",
         {"a.txt", "b&c.txt"},
         true,
         "/usr/bin/ed",
         true,
         "Open with ed",
         "Unmark a.txt",
         "Open a.txt with associated program"},
        {"program without a folder",
         {"a.txt"},
         false,
         "viewer",
         false,
         "Open with viewer",
         "Mark a.txt",
         "Open a.txt with associated program"},
    };
    ListFiles({{"a.txt", 1}, {"b&c.txt", 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < List()->topLevelItemCount(); ++i) List()->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        // The click toggles, so a row still marked from an earlier case would be unticked here;
        // the reset above prevents that.
        if (c.marked) ClickCheckBox(Row(c.select[0]));
        // Set before the right click, since the captions are read from the menu as it stands when
        // it opens.
        App().OpenWithFile = c.openWith;
        Select(c.select);
        QPoint shownAt, clickedAt;
        const QMap<QString, MenuItem> items = RightClick(Row(c.select[0]), nullptr, &shownAt, &clickedAt);
        EXPECT_EQ(shownAt, clickedAt);
        EXPECT_EQ(List()->selectedItems().size(), c.select.size());
        // Supplies the expected number of items. They are collected by object name, so two items
        // sharing a name would count as one and fail the check.
        const QStringList order = {"mmuRun",
                                   "mmuOpenWith",
                                   "mnuOpenWithFN",
                                   "mmuExp",
                                   "mnuDiv1",
                                   "MnuMarkAll",
                                   "MnuUnmarkAll",
                                   "mmuMark",
                                   "mnuInv"};
        EXPECT_EQ(items.keys().size(), order.size());
        EXPECT_EQ(items["mmuRun"].text, c.runCaption);
        EXPECT_EQ(items["mmuOpenWith"].text, "Open with...");
        EXPECT_EQ(items["mnuOpenWithFN"].visible, !c.openWithCaption.isEmpty());
        if (!c.openWithCaption.isEmpty()) {
            EXPECT_EQ(items["mnuOpenWithFN"].text, c.openWithCaption);
        }
        EXPECT_EQ(items["mmuExp"].text, "Open Containing Folder in Explorer");
        EXPECT_TRUE(items["mnuDiv1"].visible);
        EXPECT_EQ(items["MnuMarkAll"].visible, c.severalItems);
        EXPECT_EQ(items["MnuUnmarkAll"].visible, c.severalItems);
        EXPECT_EQ(items["MnuMarkAll"].text, "Mark all selected");
        EXPECT_EQ(items["MnuUnmarkAll"].text, "Unmark all selected");
        EXPECT_EQ(items["mmuMark"].text, c.markCaption);
        EXPECT_EQ(items["mnuInv"].text, "Invert Marked Files");
        // These five have to be visible in every case, whatever is selected or remembered.
        for (const char* always : {"mmuRun", "mmuOpenWith", "mmuExp", "mmuMark", "mnuInv"})
            EXPECT_TRUE(items[always].visible) << always;
    }
    // The menu's window was loaded by the first right click, is never shown, and goes at exit.
    PopUpForm* popup = PopUpForm::Existing();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->objectName(), "PopUpForm");
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(LoadedForms::Instance().Contains(popup));
    // From here on `popup` serves only as the value to look up and must not be dereferenced, as
    // the form may be gone.
    CloseAllForms(false);
    EXPECT_FALSE(LoadedForms::Instance().Contains(popup));
}

TEST_F(ResultListTest, OpenWithAChosenProgramPassesThePathAsOneArgument) {
    ListFiles({{"sub dir/my file.txt", 1}});
    const QString path = P("sub dir/my file.txt");
    QList<DialogRequest> dialogs;
    QString chosen;
    SetDialogHookForTest([&](const DialogRequest& r) {
        dialogs << r;
        return chosen;
    });
    QList<std::pair<QString, QStringList>> started;
    bool startWorks = true;
    // Records the call instead of starting anything. The returned value tells the program whether
    // the start worked, which `startWorks` lets the test decide.
    SetShellHookForTest([&](const QString& program, const QStringList& args) {
        started.append({program, args});
        return startWorks;
    });
    QTreeWidgetItem* row = Row("my file.txt");
    Select({"my file.txt"});

    // Cancelled: nothing starts and the remembered program stays.
    App().OpenWithFile = "/usr/bin/before";
    RightClick(row, "mmuOpenWith");
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].kind, DialogRequest::Kind::Open);
    EXPECT_EQ(dialogs[0].nameFilters, QStringList{"Applications (*)"});
    // The picker receives the remembered program's whole path as its start folder, file name
    // included.
    EXPECT_EQ(dialogs[0].startFolder, "/usr/bin/before");
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(App().OpenWithFile, "/usr/bin/before");

    // Chosen: the program gets the path with its blanks as one argument and is remembered.
    chosen = "/opt/my tools/viewer";
    RightClick(row, "mmuOpenWith");
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].first, chosen);
    EXPECT_EQ(started[0].second, QStringList{path});
    EXPECT_EQ(App().OpenWithFile, chosen);

    // The remembered program's own item.
    const QMap<QString, MenuItem> items = RightClick(row, "mnuOpenWithFN");
    // The caption follows the choice made just before: "/opt/my tools/viewer" gives "viewer".
    EXPECT_EQ(items["mnuOpenWithFN"].text, "Open with viewer");
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1], std::make_pair(chosen, QStringList{path}));

    // A program that does not start is reported, and remembered all the same.
    startWorks = false;
    chosen = "/opt/broken";
    {
        // Has to exist before the click that brings up the box. Each step has its own in a block,
        // so that seen[0] belongs to that step.
        BoxAnswerer boxes;
        RightClick(row, "mmuOpenWith");
        ASSERT_EQ(boxes.seen.size(), 1);
        EXPECT_EQ(boxes.seen[0].text, "Error opening application.");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.seen[0].title, "Scrivelmoor");
    }
    EXPECT_EQ(App().OpenWithFile, "/opt/broken");
    {
        BoxAnswerer boxes;
        RightClick(row, "mnuOpenWithFN");
        ASSERT_EQ(boxes.seen.size(), 1);
        // A remembered program is named with its full path in the message; one just chosen in the
        // picker gets the general text above.
        EXPECT_EQ(boxes.seen[0].text, "Error opening application /opt/broken");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    }
    // Both hooks refer to locals of this test, so they are removed before it returns.
    SetDialogHookForTest({});
    SetShellHookForTest({});
}

TEST_F(ResultListTest, OpeningTheFileAndItsFolder) {
    ListFiles({{"sub/a.txt", 1}});
    QList<QStringList> opened;
    bool works = true;
    // An empty program name asks for the associated program. The hook checks this for the double
    // click, the open command and the folder command alike.
    SetShellHookForTest([&](const QString& program, const QStringList& args) {
        EXPECT_TRUE(program.isEmpty());
        opened << args;
        return works;
    });
    QTreeWidgetItem* row = Row("a.txt");
    Select({"a.txt"});

    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, CellCenter(row, ResultColumn::Path));
    // Waits because the file may be opened only after the double click has been handled; for the
    // menu commands RightClick() does the waiting.
    ASSERT_TRUE(WaitUntil([&] { return !opened.isEmpty(); }));
    // Taking the entry out leaves the list empty, so each later check sees the opening of its own
    // step.
    EXPECT_EQ(opened.takeFirst(), QStringList{P("sub/a.txt")});

    RightClick(row, "mmuRun");
    EXPECT_EQ(opened.takeFirst(), QStringList{P("sub/a.txt")});

    RightClick(row, "mmuExp");
    // The folder keeps its trailing slash, in the form the Path column shows it.
    EXPECT_EQ(opened.takeFirst(), QStringList{P("sub/")});

    works = false;
    BoxAnswerer boxes;
    RightClick(row, "mmuExp");
    ASSERT_EQ(boxes.seen.size(), 1);
    EXPECT_EQ(boxes.seen[0].text, "Error Opening Folder.");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Warning);
    // The associated program's failure is not reported.
    RightClick(row, "mmuRun");
    // The single box is still the one from the folder command.
    EXPECT_EQ(boxes.seen.size(), 1);
    SetShellHookForTest({});
}

TEST_F(ResultListTest, FindInMarkedFilesOnlySearchesTheMarkedFilesAndMarksEveryRow) {
    ListFiles({{"a.txt", 1}, {"b.txt", 2}, {"sub/c.txt", 3}, {"d.txt", 4}});
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    ClickCheckBox(Row("a.txt"));
    ClickCheckBox(Row("c.txt"));
    ASSERT_TRUE(form->MarkedChk->isEnabled() && form->MarkedChk->isChecked());
    // Files left out would now add hits, and a new file matches too; a marked file lost its hits.
    WriteFile(P("a.txt"), Cats(5));
    WriteFile(P("b.txt"), Cats(6));
    WriteFile(P("d.txt"), Cats(7));
    WriteFile(P("e.txt"), Cats(8));
    WriteFile(P("sub/c.txt"), Cats(0));

    // Runs with the search text left over from ListFiles(); only the marks now limit the files.
    Click(form->FindBtn);
    QStringList rows;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = List()->topLevelItem(i);
        rows << item->text(0) + ":" + item->text(ResultColumn::Matches);
        EXPECT_TRUE(ResultList::IsMarked(item)) << item->text(0).toStdString();
    }
    rows.sort();
    // a.txt shows 5 instead of 1, so the file was read again. c.txt stays listed with 0 although
    // it no longer matches, and b.txt, d.txt and e.txt are absent although they do.
    EXPECT_EQ(rows, (QStringList{"a.txt:5", "c.txt:0"}));
    EXPECT_EQ(Row("c.txt")->text(ResultColumn::Path), P("sub/"));
    EXPECT_TRUE(form->MarkedChk->isEnabled());
    EXPECT_TRUE(form->MarkedChk->isChecked());
    ExpectInputsFollowMarkedChk();

    // With the marked files gone, nothing is listed: the box stays disabled and the inputs work.
    QFile::remove(P("a.txt"));
    QFile::remove(P("sub/c.txt"));
    Click(form->FindBtn);
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_FALSE(form->MarkedChk->isEnabled());
    ExpectInputsFollowMarkedChk();
    EXPECT_TRUE(form->StartDir->isEnabled());

    // The next run searches the folder again.
    Click(form->FindBtn);
    // The rows are b.txt, d.txt and e.txt, the matching files still on disk.
    EXPECT_EQ(List()->topLevelItemCount(), 3);
}

TEST_F(ResultListTest, MatchesSortNumericallyAndEachColumnKeepsItsDirection) {
    ListFiles({{"m.txt", 10}, {"z.txt", 9}, {"a.txt", 100}});
    ClickHeader(ResultColumn::Matches);
    // Sorted as text these would stand as 10, 100, 9. The first click sorts ascending and the
    // second reverses it.
    EXPECT_EQ(Column(ResultColumn::Matches), (QStringList{"9", "10", "100"}));
    ClickHeader(ResultColumn::Matches);
    EXPECT_EQ(Column(ResultColumn::Matches), (QStringList{"100", "10", "9"}));
    EXPECT_EQ(List()->cursor().shape(), Qt::ArrowCursor);
    ClickHeader(ResultColumn::FileName);
    // The file names start ascending although Matches was left descending, so the direction is
    // kept per column.
    EXPECT_EQ(Column(ResultColumn::FileName), (QStringList{"a.txt", "m.txt", "z.txt"}));
    ClickHeader(ResultColumn::FileName);
    EXPECT_EQ(Column(ResultColumn::FileName), (QStringList{"z.txt", "m.txt", "a.txt"}));
}

TEST_F(ResultListTest, ModifiedSortsChronologicallyWhateverTheDateOrder) {
    // The dates are picked so that sorting them as text fails. Day first, 05/03/2023, 11/01/2023,
    // 25/12/2021 would put the newest file first and the oldest last; month first, 1/11/2023,
    // 12/25/2021, 3/5/2023 would put the oldest in the middle. The order of the names is not
    // chronological either.
    const QList<std::pair<QString, QDateTime>> files = {
        {"a_mid.txt", QDateTime(QDate(2023, 1, 11), QTime(9, 30, 0))},
        {"m_new.txt", QDateTime(QDate(2023, 3, 5), QTime(23, 15, 7))},
        {"z_old.txt", QDateTime(QDate(2021, 12, 25), QTime(10, 0, 0))},
    };
    for (const char* locale : {"", "en_GB"}) {
        SCOPED_TRACE(locale);
        // Switched before the Find, because that run writes the Modified cells in the default
        // locale's format.
        if (*locale) QLocale::setDefault(QLocale(QLatin1String(locale)));
        for (const auto& [name, when] : files) {
            WriteFile(P(name), Cats(1));
            QFile f(P(name));
            // setFileTime() needs an open file, and the time is set after writing because writing
            // would move it to the present.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        SetInputs("cat");
        Click(form->FindBtn);
        ASSERT_EQ(List()->topLevelItemCount(), 3);
        // Sorted by name first, so that the rows do not start in the order of their dates.
        const int nameDir = form->ColumnSortDir[1];
        ClickHeader(ResultColumn::FileName);
        // With a stored 0 the first click sorted descending, so a second one is needed to reach
        // ascending order.
        if (nameDir == 0) ClickHeader(ResultColumn::FileName);
        ASSERT_EQ(Column(ResultColumn::FileName), (QStringList{"a_mid.txt", "m_new.txt", "z_old.txt"}));

        const int dateDir = form->ColumnSortDir[5];
        ClickHeader(ResultColumn::Modified);
        const QStringList ascending = {"z_old.txt", "a_mid.txt", "m_new.txt"};
        const QStringList descending = {"m_new.txt", "a_mid.txt", "z_old.txt"};
        EXPECT_EQ(Column(ResultColumn::FileName), dateDir == 0 ? descending : ascending);
        ClickHeader(ResultColumn::Modified);
        EXPECT_EQ(Column(ResultColumn::FileName), dateDir == 0 ? ascending : descending);
        EXPECT_EQ(Row("m_new.txt")->text(ResultColumn::Modified),
                  QLocale().toString(files[1].second, App().SortDateFormat));
    }
}

TEST_F(ResultListTest, KeysSelectAllOrShowTheFirstPage) {
    ListFiles({{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}});
    // Above the hit counts of 1 to 3, so that it does not shorten a file's first page.
    App().LinePrev = 42;
    Select({"a.txt"});
    List()->setFocus();
    const auto pages = [this] { return std::make_pair(form->PageFirstHit, form->PageLastHit); };

    // Marker values that a first page, which starts at hit 1, cannot have. If the pair is
    // unchanged, the key drew no new page.
    form->PageFirstHit = 7;
    form->PageLastHit = 8;
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(List()->selectedItems().size(), 1);
    EXPECT_EQ(pages(), std::make_pair(7, 8));
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(List()->selectedItems().size(), 3);
    EXPECT_EQ(pages(), std::make_pair(7, 8));

    // Moving with the arrow keys shows the first page, unless the combined preview is on. The
    // drawing lowers the page's end to the file's hits.
    QTest::keyClick(List(), Qt::Key_Down);
    // The expected end comes from the current row, so the check does not depend on which file the
    // key reached.
    EXPECT_EQ(pages(), std::make_pair(1, List()->currentItem()->text(ResultColumn::Matches).toInt()));
    EXPECT_TRUE(form->PreviewTitle.endsWith(List()->currentItem()->text(ResultColumn::FileName)));
    form->PageFirstHit = 7;
    // With Shift the arrow key extends the selection, and the preview has to stay on its page.
    QTest::keyClick(List(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(form->PageFirstHit, 7);
    App().PreviewAll = true;
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(form->PageFirstHit, 7);
}

TEST_F(ResultListTest, LeftClickMovesTheCombinedPreviewOrShowsTheFirstPage) {
    // Set before the Find, as a file without hits is listed only while ShowAll is on.
    App().ShowAll = true;
    ListFiles({{"a.txt", 1}, {"b.txt", 2}, {"none.txt", 0}});
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    // Tags written by hand stand for the ends of the blocks, so the expected caret positions are
    // known without building a combined preview.
    Row("a.txt")->setData(0, kResultTagRole, 10);
    Row("b.txt")->setData(0, kResultTagRole, 500);
    Row("none.txt")->setData(0, kResultTagRole, 20);
    form->RTB1->SetText(QString(100, u'x'));
    // Turned on only after the run, so that the run does not write a combined text and tags of its
    // own.
    App().PreviewAll = true;
    const auto click = [this](const char* name) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, CellCenter(Row(name), ResultColumn::Matches));
        QCoreApplication::processEvents();
    };
    // The caret goes to the start of the row's block: where the next smaller tag ends one.
    click("a.txt");
    EXPECT_EQ(form->RTB1->SelStart(), 0);
    click("none.txt");
    EXPECT_EQ(form->RTB1->SelStart(), 0);
    click("b.txt");
    // The largest tag below b.txt's 500 is 20, so its block starts there and not at a.txt's 10.
    EXPECT_EQ(form->RTB1->SelStart(), 20);

    App().PreviewAll = false;
    App().LinePrev = 42;
    form->PageFirstHit = 7;
    click("a.txt");
    // a.txt has one hit, so its first page runs from 1 to 1 although LinePrev would allow 42.
    EXPECT_EQ(std::make_pair(form->PageFirstHit, form->PageLastHit), std::make_pair(1, 1));
    EXPECT_TRUE(form->PreviewTitle.endsWith("a.txt"));
}

// After a run with the combined preview, each row's tag ends that file's block, and a click on the
// row shows the block: its header in view, and all of it when it fits, whichever way the view
// scrolls to get there.
TEST_F(ResultListTest, AClickShowsTheRowsOwnCombinedBlock) {
    // Set before the Find this time, so that the run itself builds the combined text and the tags.
    App().PreviewAll = true;
    App().ShowLineNos = true;
    for (const auto& [name, hits] : QList<std::pair<QString, int>>{
             {"a.txt", 2}, {"b.txt", 40}, {"c.txt", 3}, {"d.txt", 1}, {"e.txt", 30}, {"f.txt", 2}}) {
        QByteArray lines;
        // One hit per line, so that a block's height grows with its hits and the files with 30 and
        // 40 become taller than the view.
        for (int i = 0; i < hits; ++i) lines += "a cat\n";
        WriteFile(P(name), lines);
    }
    SetInputs("cat");
    Click(form->FindBtn);
    QCoreApplication::processEvents();
    QTreeWidget* list = List();
    ASSERT_EQ(list->topLevelItemCount(), 6);
    RichTextBox* box = form->RTB1;
    const QString text = box->Text();
    const auto tagOf = [](QTreeWidgetItem* row) { return row->data(0, kResultTagRole).toInt(); };

    // The rows stand in the order of their blocks; each block runs from the previous tag to its own.
    int start = 0;
    QList<int> starts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const QString block = text.mid(start, tagOf(row) - start);
        const QString header = ResultList::FullPath(row) + "  (" + row->text(ResultColumn::Matches) + " Found)\r\n";
        EXPECT_TRUE(block.startsWith(header)) << i;
        EXPECT_TRUE(block.endsWith("\r\n\r\n")) << i;
        // Exactly one header per block shows that no block reaches into its neighbour.
        EXPECT_EQ(block.count(" Found)\r\n"), 1) << i;
        starts << start;
        start = tagOf(row);
    }
    // The last tag is the length of the text, so the blocks cover it without a gap or a remainder.
    EXPECT_EQ(start, text.size());

    // The scroll bar is read in lines: its page step is the number of lines in view and its value
    // the first of them.
    const int rows = box->verticalScrollBar()->pageStep();
    ASSERT_LT(rows, 30);  // the long blocks do not fit in the view
    // The last row, then the first (the view scrolls up), a middle one, a long one from below and
    // from above, and the first again.
    for (const int index : {5, 0, 2, 4, 1, 0}) {
        QTreeWidgetItem* row = list->topLevelItem(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCenter(row, ResultColumn::Matches));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->SelStart(), starts[index]) << index;
        const int top = box->verticalScrollBar()->value();
        const int headerLine = box->GetLineFromChar(starts[index]);
        // The tag is one past the block's last character, hence the minus 1; the tag itself would
        // give the next block's line.
        const int lastLine = box->GetLineFromChar(tagOf(row) - 1);
        EXPECT_GE(headerLine, top) << index;
        EXPECT_LT(headerLine, top + rows) << index;
        if (lastLine - headerLine < rows) EXPECT_LT(lastLine, top + rows) << index;
        else EXPECT_EQ(headerLine, top) << index;
    }
}

TEST_F(ResultListTest, ShowAllSwitchShowsItsCheckMarkWhileOff) {
    App().ShowAll = false;
    form->mShowAll->trigger();
    EXPECT_TRUE(App().ShowAll);
    // The check mark is the opposite of the setting, so after each trigger it has to be set from
    // ShowAll and not follow it.
    EXPECT_FALSE(form->mShowAll->isChecked());
    form->mShowAll->trigger();
    EXPECT_FALSE(App().ShowAll);
    EXPECT_TRUE(form->mShowAll->isChecked());
}

}  // namespace
