#pragma once
#include <cstdint>

class QTreeWidget;

// Sorting of a report list by one column's text, with numbers and dates rewritten so that their
// text order is their numeric or chronological order.
//
// The list keeps the state of its last sort in three dynamic properties that later code reads
// and writes: "Sorted" (bool), "SortKey" (int: 0 = first column) and "SortOrder" (int:
// 0 ascending, 1 descending). Rows are sorted once per call and never move afterwards: automatic
// sorting of the widget is never switched on, so changing a cell later leaves the order alone.

// Sort types of SortListView.
namespace LvSortType {
constexpr int32_t Text = 0;
constexpr int32_t Number = 1;
constexpr int32_t Date = 2;
}  // namespace LvSortType

// Sorts `list` by the 1-based `column` (1 or less: the first column) in `order` (0 ascending,
// 1 descending). Numbers and dates are rewritten into sortable texts while the list is hidden
// and written back afterwards: numbers of the first column in general number form, of other
// columns rounded to an integer; dates in App().SortDateFormat. True when the sort ran or the
// sort type is none of the three; false after a failure, which it has reported in a message box.
bool SortListView(QTreeWidget* list, int16_t column, int32_t order, int32_t sortType);

// Sets the list's "SortOrder" to `order` when it is 0 or 1 (otherwise it stays), "SortKey" to
// `key` (a column index), "Sorted" to true, and sorts the rows by the text of that column:
// case-insensitive, rows with equal texts keeping their order. Throws VbError for a key that
// names no column.
void SetSortProperties(QTreeWidget* list, int32_t order, int32_t key);

// Sets App().SortDateFormat to the locale's short date format (its first 24 characters, in Qt's
// format language) followed by " hh:mm:ss" (a 24-hour time, as the format holds no AM/PM).
void LoadShortDateFormat();
