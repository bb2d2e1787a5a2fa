/*
 * Checks SortListView on a real QTreeWidget: the order the rows take, the text the sorted cells
 * hold afterwards, and whether the list is hidden while cells are written. Fill puts values in one
 * column and a tag such as r0 in another, so a test can compare both the rewritten cells and the
 * rows they came from. An event filter and an itemChanged handler note what happens to the list.
 * The default QLocale and App().SortDateFormat outlive a test, so the date tests set the locale
 * before they fill or sort.
 */
#include "app/app_state.h"
#include "platform/general_date.h"
#include "platform/mod_lv_sort.h"
#include "tests/test_support.h"
#include <QEvent>
#include <QLocale>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// SortListView takes these numbers as they are; Qt counts columns from 0, so cell access below
// uses column - 1.
constexpr int kName = 1, kPath = 2, kMatches = 3, kSize = 4, kModified = 5;  // 1-based columns

// Records the list's hide and show events.
class VisibilityLog : public QObject {
public:
    QStringList events;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) events << "hide";
        if (e->type() == QEvent::Show) events << "show";
        return false;
    }
};

class SortTest : public ::testing::Test {
protected:
    // The window is shown before the filter goes in, so its first show event is not logged. It has
    // to be shown at all because isVisible() is false for a child of a hidden window.
    void SetUp() override {
        list = new QTreeWidget(&window);
        list->setHeaderLabels({"File Name", "Path", "Matches", "File Size", "Modified"});
        window.show();
        list->installEventFilter(&log);
        QObject::connect(list, &QTreeWidget::itemChanged, [this] { visibleWhileChanged << list->isVisible(); });
    }

    // One row per value, the value in `column`; every row gets a tag "r<n>" in another column.
    void Fill(int column, const QStringList& values) {
        list->clear();
        for (int i = 0; i < values.size(); ++i) {
            auto* item = new QTreeWidgetItem(list);
            item->setText(TagCell(column), QStringLiteral("r%1").arg(i));
            item->setText(column - 1, values[i]);
        }
        // The setText calls above emit itemChanged themselves, so both records are emptied after
        // the filling, not before.
        visibleWhileChanged.clear();
        log.events.clear();
    }
    // Gives a 0-based cell: column 1 has its tags in cell 1, other columns in cell 0. The tag
    // stays out of the sorted column, whose text a sort may rewrite.
    static int TagCell(int column) { return column == kName ? 1 : 0; }
    QStringList Cells(int column) const {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column - 1);
        return out;
    }
    QStringList Tags(int column) const { return Cells(TagCell(column) + 1); }

    QWidget window;
    QTreeWidget* list = nullptr;
    VisibilityLog log;
    QList<bool> visibleWhileChanged;
};

// The numbers are positions before the sort: TagsOf({1, 0}) means that the second row filled now
// stands first.
QStringList TagsOf(std::initializer_list<int> rows) {
    QStringList out;
    for (int r : rows) out << QStringLiteral("r%1").arg(r);
    return out;
}

// Sorting compares the full value and rounds when writing. With {"2", "10", "1.5"} in the matches
// column, 1.5 comes before 2, so the tags are r2, r0, r1, yet the first two cells both read "2"
// afterwards. Rounding first would tie them and leave r0 ahead. The first column keeps fractions
// and takes 3000000000, which the size column refuses in the next test.
TEST_F(SortTest, NumbersSortByValueAndAreWrittenBack) {
    struct Case {
        const char* name;
        int column;
        QStringList cells;
        int order;
        QStringList after;
        QStringList tags;
    };
    const Case cases[] = {
        {"matches ascending", kMatches, {"10", "9", "100"}, 0, {"9", "10", "100"}, TagsOf({1, 0, 2})},
        {"matches descending", kMatches, {"10", "9", "100"}, 1, {"100", "10", "9"}, TagsOf({2, 0, 1})},
        {"first column in general form", kName, {"10.50", "007"}, 0, {"7", "10.5"}, TagsOf({1, 0})},
        {"first column fraction", kName, {"20", "1.50"}, 0, {"1.5", "20"}, TagsOf({1, 0})},
        {"other columns rounded half-even", kSize, {"2.5", "3.5", "1"}, 0, {"1", "2", "4"}, TagsOf({2, 0, 1})},
        {"fraction below a whole number", kMatches, {"2", "10", "1.5"}, 0, {"2", "2", "10"}, TagsOf({2, 0, 1})},
        {"empty cell is 0", kMatches, {"5", "", "12"}, 0, {"0", "5", "12"}, TagsOf({1, 0, 2})},
        {"first column beyond 32 bits", kName, {"3000000000", "20"}, 0, {"20", "3000000000"}, TagsOf({1, 0})},
        {"negative number keeps its sign", kSize, {"100", "-5"}, 0, {"-5", "100"}, TagsOf({1, 0})},
    };
    for (const Case& c : cases) {
        Fill(c.column, c.cells);
        BoxAnswerer boxes;
        EXPECT_TRUE(SortListView(list, int16_t(c.column), c.order, LvSortType::Number)) << c.name;
        EXPECT_EQ(Cells(c.column), c.after) << c.name;
        EXPECT_EQ(Tags(c.column), c.tags) << c.name;
        EXPECT_TRUE(boxes.seen.isEmpty()) << c.name;
        EXPECT_TRUE(list->isVisible()) << c.name;
    }
}

// A failed sort returns false and shows one message box with an error number and its description.
// Number sorts hide the list, so the way out through an error has to show it again.
TEST_F(SortTest, AFailureIsReportedWithTheListVisibleAgain) {
    struct Case {
        const char* name;
        int column;
        int type;
        QStringList cells;
        const char* message;
        QStringList after;
    };
    const Case cases[] = {
        {"not a number",
         kMatches,
         LvSortType::Number,
         {"10", "abc", "5"},
         "ERROR IN SORT ROUTINE:\r\n13\tType mismatch",
         {"10", "abc", "5"}},
        {"beyond 32 bits", kSize, LvSortType::Number, {"3000000000", "1"}, "ERROR IN SORT ROUTINE:\r\n6\tOverflow", {}},
        {"no such column",
         9,
         LvSortType::Text,
         {"a"},
         "ERROR IN SORT ROUTINE:\r\n5\tInvalid procedure call or argument",
         {}},
    };
    for (const Case& c : cases) {
        // Column 9 does not exist in the five-column list, so its value goes to the first column
        // and the bad number reaches the sort alone.
        Fill(c.column < 6 ? c.column : kName, c.cells);
        BoxAnswerer boxes;
        EXPECT_FALSE(SortListView(list, int16_t(c.column), 0, c.type)) << c.name;
        ASSERT_EQ(boxes.seen.size(), 1) << c.name;
        EXPECT_EQ(boxes.seen[0].text, c.message) << c.name;
        EXPECT_EQ(boxes.seen[0].title, "Scrivelmoor");
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::NoIcon);
        EXPECT_FALSE(boxes.seen[0].yesNo);
        EXPECT_TRUE(list->isVisible()) << c.name;
        if (!c.after.isEmpty()) {
            EXPECT_EQ(Cells(c.column), c.after) << c.name;
        }
    }
}

TEST_F(SortTest, NumberAndDateSortsRewriteOnlyWhileHidden) {
    // With en_US the month comes first: "3/5/24 1:00:00 PM" is 5 March and is written back as
    // "3/5/24 13:00:00". "1/5/24" has no time and gets 00:00:00.
    QLocale::setDefault(QLocale("en_US"));
    Fill(kMatches, {"3", "10", "2"});
    ASSERT_TRUE(SortListView(list, kMatches, 0, LvSortType::Number));
    EXPECT_EQ(log.events, QStringList({"hide", "show"}));
    // Needed before the next check, which an empty record would pass without a single write.
    EXPECT_FALSE(visibleWhileChanged.isEmpty());
    EXPECT_FALSE(visibleWhileChanged.contains(true));

    Fill(kModified, {"3/5/24 1:00:00 PM", "1/5/24"});
    ASSERT_TRUE(SortListView(list, kModified, 0, LvSortType::Date));
    EXPECT_EQ(log.events, QStringList({"hide", "show"}));
    EXPECT_FALSE(visibleWhileChanged.isEmpty());
    EXPECT_FALSE(visibleWhileChanged.contains(true));
    EXPECT_EQ(Cells(kModified), QStringList({"1/5/24 00:00:00", "3/5/24 13:00:00"}));
}

// Equal texts keep their order in both directions. Descending gives c, then b, B and A, a, which
// are rows 0, 3, 1, 2; turning the ascending result round would put B before b.
TEST_F(SortTest, TextSortIsCaseInsensitiveStableAndNeverHidesTheList) {
    const QStringList names = {"b", "A", "a", "B", "c"};
    struct Case {
        int order;
        QStringList names;
        QStringList tags;
    };
    const Case cases[] = {
        {0, {"A", "a", "b", "B", "c"}, TagsOf({1, 2, 0, 3, 4})},
        {1, {"c", "b", "B", "A", "a"}, TagsOf({4, 0, 3, 1, 2})},
    };
    for (const Case& c : cases) {
        Fill(kName, names);
        EXPECT_TRUE(SortListView(list, kName, c.order, LvSortType::Text));
        EXPECT_EQ(Cells(kName), c.names);
        EXPECT_EQ(Tags(kName), c.tags);
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_TRUE(visibleWhileChanged.isEmpty());  // no cell written
        EXPECT_EQ(list->property("Sorted").toBool(), true);
        EXPECT_EQ(list->property("SortKey").toInt(), 0);
        EXPECT_EQ(list->property("SortOrder").toInt(), c.order);
        // With Qt's own sorting on, rows could move again whenever a cell changes.
        EXPECT_FALSE(list->isSortingEnabled());
    }
    // Many rows of equal texts keep their order either way.
    QStringList same;
    // Sixty rows, since an unstable algorithm can still look stable on a handful.
    for (int i = 0; i < 60; ++i) same << (i % 3 ? "Same" : "sAME");
    for (int order : {0, 1}) {
        Fill(kName, same);
        const QStringList before = Tags(kName);
        ASSERT_TRUE(SortListView(list, kName, order, LvSortType::Text));
        EXPECT_EQ(Tags(kName), before) << order;
    }
    // An order other than 0 or 1 keeps the last one.
    Fill(kName, names);
    list->setProperty("SortOrder", 1);
    // 7 is the order and 0 the key. The rows come out descending because of the 1 set just above,
    // and this call sorts them without SortListView.
    SetSortProperties(list, 7, 0);
    EXPECT_EQ(Cells(kName), QStringList({"c", "b", "B", "A", "a"}));
    EXPECT_EQ(list->property("SortOrder").toInt(), 1);
}

// Type 3 reports success but leaves the rows, the visibility and the Sorted property alone. The
// list is new for this test, so an invalid property means that it was never set.
TEST_F(SortTest, SortTypeThreeDoesNothing) {
    Fill(kMatches, {"10", "9"});
    // Emptied first, so that the last check can tell a fresh load from a value left by an earlier
    // test.
    App().SortDateFormat.clear();
    BoxAnswerer boxes;
    EXPECT_TRUE(SortListView(list, kMatches, 0, 3));
    EXPECT_EQ(Cells(kMatches), QStringList({"10", "9"}));
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_TRUE(boxes.seen.isEmpty());
    EXPECT_FALSE(list->property("Sorted").isValid());
    EXPECT_FALSE(App().SortDateFormat.isEmpty());  // the short date format is loaded for every sort
}

// The sort happens once, at the call. It gives 9, 10, 100; the edits turn that into 1000, 10, 1
// and the new row goes to the end. A list still sorting by itself would show 0, 1, 10, 1000.
TEST_F(SortTest, RowsStayPutWhenTheirTextsChangeAfterASort) {
    Fill(kMatches, {"10", "9", "100"});
    ASSERT_TRUE(SortListView(list, kMatches, 0, LvSortType::Number));
    list->topLevelItem(0)->setText(kMatches - 1, "1000");
    list->topLevelItem(2)->setText(kMatches - 1, "1");
    list->topLevelItem(1)->setText(0, "zzz");
    auto* added = new QTreeWidgetItem(list);
    added->setText(kMatches - 1, "0");
    EXPECT_EQ(Cells(kMatches), QStringList({"1000", "10", "1", "0"}));
    EXPECT_EQ(list->topLevelItem(3), added);
}

TEST_F(SortTest, ChecksSelectionAndFormattingSurviveASort) {
    Fill(kMatches, {"1", "2", "3"});
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        item->setCheckState(0, i == 1 ? Qt::Checked : Qt::Unchecked);
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
        item->setForeground(kMatches - 1, QColor(Qt::blue));
    }
    // Two rows are selected below, which the default single selection does not allow.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Pointers, not row numbers: the checks below hold only if the sort moves the same items and
    // does not build new ones.
    QTreeWidgetItem* checked = list->topLevelItem(1);
    QTreeWidgetItem* current = list->topLevelItem(2);
    list->setCurrentItem(current);
    checked->setSelected(true);

    ASSERT_TRUE(SortListView(list, kMatches, 1, LvSortType::Number));
    EXPECT_EQ(Tags(kMatches), TagsOf({2, 1, 0}));
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        EXPECT_EQ(item->checkState(0), item == checked ? Qt::Checked : Qt::Unchecked);
        EXPECT_TRUE(item->font(0).bold());
        EXPECT_EQ(item->foreground(kMatches - 1).color(), QColor(Qt::blue));
    }
    EXPECT_EQ(list->currentItem(), current);
    EXPECT_EQ(list->selectedItems().size(), 2);
    EXPECT_TRUE(checked->isSelected());
    EXPECT_TRUE(current->isSelected());
}

// Dates across months and years sort by time whatever the order of day, month and year, and
// read in SortDateFormat afterwards; a second sort reads that form back.
TEST_F(SortTest, DatesSortChronologicallyInEveryLocale) {
    // first is the text of the oldest date and midnight that of 1 Jan 2024, which shows that a
    // zero time is written out.
    struct Case {
        const char* locale;
        const char* format;
        const char* first;
        const char* midnight;
    };
    const Case cases[] = {
        {nullptr, "d MMM yyyy hh:mm:ss", "4 Jul 1999 12:00:00", "1 Jan 2024 00:00:00"},  // the system locale
        {"en_US", "M/d/yy hh:mm:ss", "7/4/99 12:00:00", "1/1/24 00:00:00"},
        {"en_GB", "dd/MM/yyyy hh:mm:ss", "04/07/1999 12:00:00", "01/01/2024 00:00:00"},
        {"de_DE", "dd.MM.yy hh:mm:ss", "04.07.99 12:00:00", "01.01.24 00:00:00"},
    };
    // 3 May and 5 March 2024 change places if day and month are confused, and 31 December 2023
    // comes before 1 January 2024 only if the year counts first.
    const QDateTime times[] = {
        QDateTime(QDate(2024, 5, 3), QTime(13, 4, 5)),
        QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)),
        QDateTime(QDate(2024, 12, 1), QTime(0, 30, 0)),
        QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)),
        QDateTime(QDate(1999, 7, 4), QTime(12, 0, 0)),
        QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6)),
    };
    const QStringList ascending = TagsOf({4, 1, 3, 5, 0, 2});
    for (const Case& c : cases) {
        QLocale::setDefault(c.locale ? QLocale(c.locale) : QLocale::system());
        QStringList cells;
        for (const QDateTime& t : times) cells << FormatGeneralDate(t);
        Fill(kModified, cells);

        ASSERT_TRUE(SortListView(list, kModified, 0, LvSortType::Date)) << c.locale;
        EXPECT_EQ(App().SortDateFormat, c.format);
        EXPECT_EQ(Tags(kModified), ascending) << c.locale;
        EXPECT_EQ(Cells(kModified).at(0), c.first) << c.locale;
        EXPECT_EQ(Cells(kModified).at(2), c.midnight) << c.locale;

        ASSERT_TRUE(SortListView(list, kModified, 1, LvSortType::Date)) << c.locale;
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        // This also depends on how two-digit years are read back: "7/4/99" taken as 2099 would
        // come first here instead of last.
        EXPECT_EQ(Tags(kModified), descending) << c.locale;
        EXPECT_EQ(Cells(kModified).at(5), c.first) << c.locale;
    }
}

// In en_GB 04/03/2024 is 4 March, a day before 05/03/2024. Ascending, the empty cell comes before
// the dates and "n/a" after them, both with their text kept, while the date without a time is
// rewritten with 00:00:00.
TEST_F(SortTest, CellsThatAreNoDatesStayAsTheyAre) {
    QLocale::setDefault(QLocale("en_GB"));
    Fill(kModified, {"n/a", "05/03/2024 10:00:00", "", "04/03/2024"});
    ASSERT_TRUE(SortListView(list, kModified, 0, LvSortType::Date));
    EXPECT_EQ(Cells(kModified), QStringList({"", "04/03/2024 00:00:00", "05/03/2024 10:00:00", "n/a"}));
}

}  // namespace
