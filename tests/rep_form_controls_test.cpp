/*
 * Checks the main window just after it has been loaded and shown: the place and look of its
 * controls, the status bar, the image list and splash timer, the result list's columns, the menus
 * and the tab order. The expected state stands in tables, and the tests walk them, look controls
 * up by object name through the fixture and compare what the live widgets report. Distances in the
 * tables are in twips, 15 to a pixel, so they pass through the twips helpers before they meet Qt's
 * pixels. The figures hold for a first run with nothing resized, because the fixture stops the
 * splash timer and shows the window as it is.
 */
#include "platform/click_label.h"
#include "platform/control_geometry.h"
#include "platform/image_list.h"
#include "platform/progress_strip.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "tests/rep_form_fixture.h"
#include "tests/test_support.h"
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Tries the kinds of widget that carry a caption in turn; check boxes and push buttons both go
// through QAbstractButton. Other widgets, such as frames, the result list and the preview box,
// give a null string, which compares equal to the "" in their table rows.
QString Caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    return {};
}

// How a control's geometry shows once the window is loaded: as placed; sized to its
// caption (right edge and top kept); or with its top or height set by the arrangement to the
// window's height (checked by the layout tests), so only its left and width are as placed.
enum class Fit { AsPlaced, ToCaption, Arranged };

// One row of the table below. The fit comes last and has a default, so a row that leaves it out
// has its whole geometry checked.
struct ControlPlacement {
    const char* name;
    // Compared exactly with the class name in the widget's meta-object, so a subclass goes under
    // its own name: a ClickLabel row would fail as "QLabel".
    const char* kind;  // the Qt class
    const char* container;
    const char* caption;
    // In twips, relative to the container. They are compared without tolerance against whole
    // pixels, so use multiples of 15: a left of 7980 is pixel 532.
    double left, top, width, height;
    // Visible means not hidden itself, whatever its parents do; enabled is the effective state,
    // which a disabled parent would also turn off.
    bool visible, enabled;
    const char* font;
    double points;
    bool bold;
    const char* tooltip;
    // Chooses which of the four distances the test compares; the others in the row only record the
    // design.
    Fit fit = Fit::AsPlaced;
};

// QFont::family() gives back the family that was asked for, so this name matches even on a machine
// where another font is drawn in its place.
const char* const kSans = "MS Sans Serif";

// Every control of the main window as placed; "" container means the window's client area.
// Each test process starts as a first run: the filter box then holds its seven patterns with
// "*.txt" chosen, and the preview has the first run's font, Arial 10.
const ControlPlacement kControls[] = {
    {"UpperFrame", "QFrame", "", "", 1680, 120, 8535, 675, true, true, kSans, 8.25, false, ""},
    {"ffiltLbl",
     "QLabel",
     "UpperFrame",
     "Filename/Filter:",
     60,
     180,
     1095,
     255,
     true,
     true,
     kSans,
     8.25,
     false,
     "",
     Fit::ToCaption},
    {"FilterCombo", "QComboBox", "UpperFrame", "*.txt", 1200, 120, 2235, 315, true, true, kSans, 8.25, false, ""},
    {"StLocLbl",
     "QLabel",
     "UpperFrame",
     "Start Location:",
     3600,
     180,
     1035,
     195,
     true,
     true,
     kSans,
     8.25,
     false,
     "",
     Fit::ToCaption},
    {"StartDir", "QComboBox", "UpperFrame", "", 4680, 120, 3255, 315, true, true, kSans, 8.25, false, ""},
    {"FolderButton", "QPushButton", "UpperFrame", "", 7980, 60, 375, 375, true, true, kSans, 8.25, false, ""},
    {"MidFrame", "QFrame", "", "", 1680, 900, 8535, 1035, true, true, kSans, 8.25, false, ""},
    {"Findcaption",
     "QLabel",
     "MidFrame",
     "Find:",
     525,
     180,
     435,
     195,
     true,
     true,
     kSans,
     8.25,
     true,
     "",
     Fit::ToCaption},
    {"FindText", "QComboBox", "MidFrame", "", 1020, 60, 4695, 315, true, true, kSans, 8.25, false, ""},
    {"Label4", "QLabel", "MidFrame", "Replace:", 180, 540, 780, 195, true, true, kSans, 8.25, true, "", Fit::ToCaption},
    {"RepText", "QComboBox", "MidFrame", "", 1020, 420, 4695, 315, true, true, kSans, 8.25, false, ""},
    {"ShowLibBtn",
     "QPushButton",
     "MidFrame",
     "",
     5760,
     60,
     375,
     375,
     true,
     true,
     kSans,
     8.25,
     false,
     "Regular Expression Library"},
    {"RegExpFind",
     "QCheckBox",
     "MidFrame",
     "Use Regular Expressions",
     6240,
     60,
     2175,
     255,
     true,
     true,
     kSans,
     8.25,
     false,
     ""},
    {"CaseSensChk",
     "QCheckBox",
     "MidFrame",
     "Case Sensitive",
     6240,
     300,
     1755,
     255,
     true,
     true,
     kSans,
     8.25,
     false,
     ""},
    {"WholeWordsChk",
     "QCheckBox",
     "MidFrame",
     "Whole words only",
     6240,
     540,
     1815,
     255,
     true,
     true,
     kSans,
     8.25,
     false,
     ""},
    {"BatchLbl",
     "QLabel",
     "MidFrame",
     "Batch Commands Queued",
     120,
     120,
     5415,
     375,
     false,
     true,
     "Trebuchet MS",
     9.75,
     false,
     ""},
    {"BatchCancelBtn",
     "QPushButton",
     "MidFrame",
     "Cancel Queue",
     120,
     480,
     1515,
     315,
     false,
     true,
     kSans,
     8.25,
     false,
     ""},
    {"LowerFrame", "QGroupBox", "", "", 60, 1980, 10215, 6735, true, true, kSans, 8.25, false, "", Fit::Arranged},
    {"ButtonsPic", "QWidget", "LowerFrame", "", 120, 120, 10035, 495, true, true, kSans, 8.25, false, ""},
    {"FindBtn", "QPushButton", "ButtonsPic", "Find", 60, 60, 1695, 375, true, true, "Arial", 8.25, true, ""},
    {"RepBtn", "QPushButton", "ButtonsPic", "Replace", 1500, 60, 1575, 375, true, true, "Arial", 8.25, false, ""},
    {"StopBtn", "QPushButton", "ButtonsPic", "Stop", 60, 60, 3015, 375, false, true, kSans, 8.25, false, ""},
    {"ExtrBtn", "QPushButton", "ButtonsPic", "Extract", 3180, 60, 1335, 375, true, false, "Arial", 8.25, false, ""},
    {"MarkedChk",
     "QCheckBox",
     "ButtonsPic",
     "In Marked Files Only",
     4680,
     120,
     1815,
     255,
     true,
     false,
     kSans,
     8.25,
     false,
     ""},
    {"lvButtons_H1",
     "QPushButton",
     "ButtonsPic",
     "Reg Ex Tester...",
     6840,
     60,
     1635,
     375,
     true,
     true,
     kSans,
     8.25,
     false,
     ""},
    {"OptBtn", "QPushButton", "ButtonsPic", "Options...", 8580, 60, 1335, 375, true, true, "Arial", 8.25, false, ""},
    {"ListView1",
     "QTreeWidget",
     "LowerFrame",
     "",
     120,
     660,
     9975,
     2415,
     true,
     true,
     "Arial",
     8.25,
     false,
     "",
     Fit::Arranged},
    {"ProgressBar",
     "ProgressStrip",
     "LowerFrame",
     "",
     120,
     3120,
     9975,
     135,
     true,
     true,
     kSans,
     8.25,
     false,
     "",
     Fit::Arranged},
    {"DragLine", "QWidget", "LowerFrame", "", 120, 3240, 9975, 135, true, true, kSans, 8.25, false, ""},
    {"PrevFrame", "QFrame", "LowerFrame", "", 120, 3360, 9975, 2895, true, true, kSans, 8.25, false, "", Fit::Arranged},
    {"LineBackButton",
     "ClickLabel",
     "PrevFrame",
     "<",
     0,
     0,
     375,
     375,
     true,
     false,
     "Arial",
     12,
     true,
     "Previous Matches"},
    {"LineFwdButton", "ClickLabel", "PrevFrame", ">", 360, 0, 375, 375, true, false, "Arial", 12, true, "Next Matches"},
    {"PreviewLbl", "QLabel", "PrevFrame", "", 720, 0, 9135, 375, true, true, kSans, 8.25, false, ""},
    {"RTB1", "RichTextBox", "PrevFrame", "", 0, 360, 9855, 2415, true, true, "Arial", 10, false, "", Fit::Arranged},
    {"Picture2", "ClickLabel", "", "", 120, 120, 1455, 1815, true, true, kSans, 8.25, false, "Visit Web Site"},
    {"VLabel", "QLabel", "Picture2", "Version 1.1.2", 0, 1440, 1455, 255, true, true, kSans, 8.25, false, ""},
};

using RepFormControls = RepFormTest;

// Checks the window's own frame first, then each table row, then colours, cursors, icons and
// starting states that the table has no column for.
TEST_F(RepFormControls, EveryControlStandsInPlace) {
    // The window itself: the client area below the menu bar, the caption, the icon.
    EXPECT_EQ(form->objectName(), "RepForm");
    EXPECT_EQ(form->windowTitle(), "Scrivelmoor");
    EXPECT_FALSE(form->windowIcon().isNull());
    // QMainWindow lays the menu bar above the central widget and the status bar below it, so the
    // central widget alone is shorter than the client area that the figures describe.
    const QWidget* client = form->centralWidget();
    // The status bar's height is added back: 581 pixels of central widget and 17 of status bar
    // make 598, which is 8970 twips.
    const QRect area(client->mapTo(form, QPoint(0, 0)),
                     QSize(client->width(), client->height() + form->StatusBar1->height()));
    EXPECT_EQ(PxToTwips(area.width()), 10335);
    EXPECT_EQ(PxToTwips(area.height()), 8970);
    // geometry() leaves out the window manager's frame, and the area's offset adds the menu bar's
    // height, so these two give the client area's corner on the screen: pixel 11 across and 37
    // down.
    EXPECT_EQ(PxToTwips(form->geometry().x() + area.x()), 165);
    EXPECT_EQ(PxToTwips(form->geometry().y() + area.y()), 555);

    for (const ControlPlacement& c : kControls) {
        SCOPED_TRACE(c.name);
        QWidget* w = Find(c.name);
        // The checks below dereference the pointer, so a missing control ends the whole test here
        // and later rows are not reached.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.kind);
        // The parent must be the container itself; a control nested one level deeper fails even if
        // it appears in the right spot.
        const QWidget* container = *c.container ? Find(c.container) : client;
        EXPECT_EQ(w->parentWidget(), container);
        EXPECT_EQ(Caption(w), QString::fromUtf8(c.caption));
        // isHidden() rather than isVisible(), so that a control's own setting is tested and not
        // that of its parents.
        EXPECT_EQ(!w->isHidden(), c.visible);
        EXPECT_EQ(w->isEnabled(), c.enabled);
        EXPECT_EQ(w->font().family(), c.font);
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), c.points);
        EXPECT_EQ(w->font().bold(), c.bold);
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
        // A label sized to its caption has a left and width that depend on the fonts installed, so
        // only its right edge can be compared, further down.
        if (c.fit != Fit::ToCaption) {
            EXPECT_EQ(TwipsLeft(w), c.left);
            EXPECT_EQ(TwipsWidth(w), c.width);
        }
        // Arranged controls match neither branch: their top and height depend on the window's
        // height and are left to the layout tests.
        if (c.fit == Fit::AsPlaced) {
            EXPECT_EQ(TwipsTop(w), c.top);
            EXPECT_EQ(TwipsHeight(w), c.height);
        } else if (c.fit == Fit::ToCaption) {
            EXPECT_EQ(TwipsTop(w), c.top);
            // Sized to its caption in our fonts, right edge kept, whole caption shown.
            auto* label = static_cast<QLabel*>(w);
            // The right edge is what stays put: ffiltLbl is placed at 60 with width 1095, so it
            // must still end at 1155 however wide its text turns out.
            EXPECT_EQ(TwipsLeft(w) + TwipsWidth(w), c.left + c.width);
            // Both sides are in pixels here. The contents rectangle leaves out any frame and
            // margin, so the text needs to fit in what remains.
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()));
            // With the right edge fixed a label grows to the left, and a wide font could push it
            // past its container's edge. Label4 ends at 960 twips, which leaves "Replace:" 64
            // pixels in bold.
            EXPECT_GE(TwipsLeft(w), 0);
        }
    }

    // Looks that tell the controls apart.
    EXPECT_EQ(form->FindBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 128, 0));
    EXPECT_EQ(form->RepBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0, 0, 255));
    // ExtrBtn starts disabled, and a colour read without a group would come from the disabled set.
    // Naming the Active group reads the colour the button has once it is enabled.
    EXPECT_EQ(form->ExtrBtn->palette().color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(form->StopBtn->palette().color(QPalette::Button), QColor(255, 192, 192));
    EXPECT_EQ(form->BatchLbl->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(form->PreviewLbl->palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(form->PreviewLbl->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(form->LineBackButton->palette().color(QPalette::Window), QColor(128, 128, 255));
    EXPECT_EQ(form->VLabel->palette().color(QPalette::Active, QPalette::WindowText), QColor(128, 128, 128));
    // The label paints no background of its own, so the white of Picture2, its parent, shows
    // behind the version text.
    EXPECT_FALSE(form->VLabel->autoFillBackground());
    EXPECT_EQ(form->Picture2->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Picture2->pixmap().size(), QSize(93, 98));
    EXPECT_EQ(form->Picture2->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->DragLine->cursor().shape(), Qt::SizeVerCursor);
    // Alignment is a set of flags that also holds the vertical part, so single bits are tested
    // instead of the whole value.
    EXPECT_TRUE(form->PreviewLbl->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(form->LineFwdButton->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form->VLabel->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(form->ffiltLbl->alignment() & Qt::AlignRight);
    // FolderButton and ShowLibBtn have empty captions in the table, so without an icon they would
    // be blank buttons.
    for (QPushButton* b : {form->FolderButton,
                           form->ShowLibBtn,
                           form->FindBtn,
                           form->RepBtn,
                           form->ExtrBtn,
                           form->lvButtons_H1,
                           form->OptBtn}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    }
    for (QCheckBox* c : {form->RegExpFind, form->CaseSensChk, form->WholeWordsChk, form->MarkedChk})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    for (QComboBox* c : {form->FilterCombo, form->StartDir, form->FindText, form->RepText}) {
        EXPECT_TRUE(c->isEditable());
        // The seven entries are the filter patterns of a first run; the other three boxes have no
        // history yet.
        EXPECT_EQ(c->count(), c == form->FilterCombo ? 7 : 0);
        // With NoInsert, pressing Enter in the edit field does not make Qt add the typed text to
        // the list; entries come only from the program's own code.
        EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert);
    }
}

// Covers the parts that the control table leaves out: the status bar and two objects that are not
// widgets.
TEST_F(RepFormControls, StatusBarImageListAndTimer) {
    QStatusBar* bar = form->findChild<QStatusBar*>("StatusBar1");
    // The lookup by name comes first on purpose of order: statusBar() creates an empty bar when
    // the window has none, while findChild() then gives null and the test stops here.
    ASSERT_EQ(bar, form->statusBar());
    EXPECT_EQ(form->StatusText(), "Ready.");
    form->SetStatusText("Searching: a.txt");
    EXPECT_EQ(form->StatusText(), "Searching: a.txt");
    EXPECT_EQ(bar->font().family(), kSans);
    EXPECT_TRUE(bar->font().bold());
    // Docked at the bottom of the client area, 255 twips high.
    const QWidget* client = form->centralWidget();
    EXPECT_EQ(TwipsHeight(bar), 255);
    // QRect::bottom() is the last row inside the rectangle (y + height - 1), so the bar begins one
    // pixel below it, with no gap or overlap.
    EXPECT_EQ(bar->y(), client->geometry().bottom() + 1);
    EXPECT_EQ(bar->width(), form->width());

    ASSERT_EQ(form->findChild<ImageList*>("ImageList1"), form->ImageList1);
    EXPECT_EQ(form->ImageList1->Count(), 1);
    // The images count from 1: with a count of one, the only valid index is 1.
    EXPECT_FALSE(form->ImageList1->ListImage(1).pixmap(16, 16).isNull());
    EXPECT_EQ(form->ListView1->iconSize(), QSize(16, 16));

    QTimer* timer = form->findChild<QTimer*>("SplashTimer");
    ASSERT_EQ(timer, form->SplashTimer);
    // The fixture has already stopped this timer, but stopping changes neither the interval nor
    // the single-shot setting, so both can still be read.
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 577);
}

TEST_F(RepFormControls, ResultListIsAReportWithFiveColumns) {
    QTreeWidget* list = form->ListView1;
    const QStringList captions = {"File Name", "Path", "Matches", "File Size", "Modified"};
    const double widths[] = {3000, 2500, 1000, 1000, 2000};
    // The loop below indexes five captions and widths, so a different column count must stop the
    // test first.
    ASSERT_EQ(list->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->headerItem()->text(i), captions[i]);
        // The expected width goes through the same conversion as the twips elsewhere, so a width
        // such as 2500, which is no whole number of pixels (166.67), is rounded before the
        // comparison.
        EXPECT_EQ(list->columnWidth(i), TwipsToPx(widths[i]));
    }
    EXPECT_TRUE(list->header()->defaultAlignment() & Qt::AlignLeft);
    // The list holds six entries for five columns, a 0 followed by five 1s. Code that indexes it
    // by column has to allow for the extra entry.
    EXPECT_EQ(form->ColumnSortDir, (QList<int32_t>{0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Qt's own sorting stays off although the header takes clicks, so a click by itself does not
    // reorder the rows.
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_TRUE(list->header()->sectionsClickable());
    EXPECT_FALSE(list->rootIsDecorated());

    // Setting the columns up again starts afresh.
    form->ColumnSortDir[3] = 0;
    // The call must put the changed entry back to 1 and must not add five more columns to those
    // already there.
    form->SetUpResultColumns();
    EXPECT_EQ(list->columnCount(), 5);
    EXPECT_EQ(form->ColumnSortDir, (QList<int32_t>{0, 1, 1, 1, 1, 1}));
}

// Compares the menus by position, so a menu entry added, removed or moved in the window needs the
// same change in this table.
TEST_F(RepFormControls, MenuBarInItsOrder) {
    struct Item {
        const char* name;
        const char* caption;  // "-" for a separator
    };
    // The & in a menu's caption marks the letter used with Alt and is part of the title compared
    // below; the entries have none.
    struct Menu {
        const char* name;
        const char* caption;
        QList<Item> items;
    };
    const Menu menus[] = {
        {"mnuFile",
         "&File",
         {{"mExportMatch", "Export Match List..."},
          {"mExportDetail", "Export Match Details..."},
          {"mdiv0", "-"},
          {"mOpts", "Options..."},
          {"mDiv2", "-"},
          {"mExit", "Exit"}}},
        {"mView",
         "&View",
         {{"mViewExtrWin", "Extract Window"},
          {"mDiv3", "-"},
          {"mShowAll", "Only List Files with Matches"},
          {"mAllFound", "Preview all matches together"}}},
        {"mTools", "&Tools", {{"mRETest", "Regular Expression Tester"}, {"mDiv4", "-"}, {"mBatch", "Batch Commands"}}},
        {"mnuHelp",
         "&Help",
         {{"mInstructions", "Show Help"},
          {"mweb", "Visit Tessavorn on the web"},
          {"mweb2", "Scrivelmoor Home"},
          {"mDiv1", "-"},
          {"mAbout", "About..."}}},
    };
    const QList<QAction*> bar = form->menuBar()->actions();
    // The loop runs over four menus and indexes the bar by position, so the size has to be right
    // before it starts.
    ASSERT_EQ(bar.size(), 4);
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(menus[m].name);
        // menu() is null for an action that opens no submenu, hence the check before it is used.
        QMenu* menu = bar[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), menus[m].name);
        EXPECT_EQ(menu->title(), menus[m].caption);
        const QList<QAction*> actions = menu->actions();
        // Separators are actions too and count here: the File menu has six entries, two of them
        // separators.
        ASSERT_EQ(actions.size(), menus[m].items.size());
        for (int i = 0; i < actions.size(); ++i) {
            const Item& item = menus[m].items[i];
            SCOPED_TRACE(item.name);
            EXPECT_EQ(actions[i]->objectName(), item.name);
            // Finding the same action by name shows that no other action with that name comes
            // first in the window's search.
            EXPECT_EQ(form->findChild<QAction*>(item.name), actions[i]);
            const bool separator = QString(item.caption) == "-";
            EXPECT_EQ(actions[i]->isSeparator(), separator);
            // A separator has no caption to compare; the "-" is only this table's mark for one.
            if (!separator) {
                EXPECT_EQ(actions[i]->text(), item.caption);
            }
            EXPECT_TRUE(actions[i]->isEnabled());
            EXPECT_TRUE(actions[i]->shortcut().isEmpty());
        }
    }
    // Ties the window's members to the bar: mnuFile is the first menu and mnuHelp the last.
    EXPECT_EQ(form->mnuFile->menuAction(), bar[0]);
    EXPECT_EQ(form->mnuHelp->menuAction(), bar[3]);
}

// The order starts at the result list and ends at the filter box, so it does not follow the window
// from top to bottom. StopBtn and BatchCancelBtn belong to it though they start hidden, as do
// ExtrBtn and MarkedChk, which start disabled.
TEST_F(RepFormControls, TabOrderFollowsTheControlList) {
    // The controls that take the focus, in their tab order.
    const QList<QWidget*> expected = {form->ListView1,
                                      form->RTB1,
                                      form->lvButtons_H1,
                                      form->StopBtn,
                                      form->MarkedChk,
                                      form->ExtrBtn,
                                      form->OptBtn,
                                      form->FindBtn,
                                      form->RepBtn,
                                      form->BatchCancelBtn,
                                      form->RegExpFind,
                                      form->FindText,
                                      form->RepText,
                                      form->CaseSensChk,
                                      form->WholeWordsChk,
                                      form->ShowLibBtn,
                                      form->FolderButton,
                                      form->StartDir,
                                      form->FilterCombo};
    ExpectTabOrder(expected);
}

}  // namespace
