/*
 * Sorts a tree widget's top-level rows by the text of one column. SortListView picks the path:
 * text goes straight to SetSortProperties, while numbers and dates are first rewritten so that
 * text order matches their value, then sorted, then rewritten for display. SetSortProperties
 * records the sort in the list's dynamic properties and SortRows moves the rows. Helpers report
 * failures by throwing; SortListView catches them, shows the list again and displays the message.
 */
#include "platform/mod_lv_sort.h"
#include "app/app_state.h"
#include "platform/general_date.h"
#include "platform/message_box.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include <QLocale>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

// Fields run from largest to smallest with fixed widths, so comparing texts compares times.
const QString kSortableDate = QStringLiteral("yyyy MM dd HH:mm:ss");

[[noreturn]] void InvalidCall() {
    throw VbError(VbErr::InvalidProcedureCall);
}

// The number a cell states, by the locale's rules or in the C locale's form.
double ReadNumber(const QString& text) {
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    // The C form is tried only when the locale refuses the text: under German rules "1.234" is
    // already read as 1234.
    if (!ok) v = QLocale::c().toDouble(text, &ok);
    // Infinity and NaN are refused too, since they have no integer part to measure or pad.
    if (!ok || !std::isfinite(v)) throw VbError(VbErr::TypeMismatch);
    return v;
}

// The integer part of a number, rounded down, as decimal text.
QString IntegerText(double v) {
    // Adding 0.0 turns negative zero into plain zero, which would otherwise print as "-0" and
    // count as two characters.
    return QString::number(std::floor(v) + 0.0, 'f', 0);
}

// Length of a leading sign, so that padding goes after it and the text still states its number.
qsizetype SignLength(const QString& text) {
    // For "-5" the result is 1, so two zeros inserted there give "-005", which still reads as -5.
    const QLocale locale;
    for (const QString& sign : {locale.negativeSign(), locale.positiveSign(), QStringLiteral("-"), QStringLiteral("+")})
        if (!sign.isEmpty() && text.startsWith(sign)) return sign.size();
    return 0;
}

// Keeps up to 15 significant digits and leaves out group separators.
QString GeneralNumber(double v) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(v, 'G', 15);
}

QString RoundedInteger(double v) {
    // The range is checked before the cast, because converting a double outside the int32_t range
    // is undefined behaviour.
    const double r = RoundHalfEven(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        throw VbError(VbErr::Overflow);
    return QString::number(static_cast<int32_t>(r));
}

// Puts the rows in order of the key column's text. The rows are taken out and put back, so the
// items keep their checks and formatting; selection, current row and hidden rows are restored.
void SortRows(QTreeWidget* list, int key, bool descending) {
    // Taking rows out changes the selection and current row; the list sends no signals for these
    // passing states.
    const QSignalBlocker quiet(list);
    QTreeWidgetItem* root = list->invisibleRootItem();
    QTreeWidgetItem* current = list->currentItem();
    const int currentColumn = std::max(0, list->currentColumn());
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    QList<QTreeWidgetItem*> hidden;
    // The hidden state belongs to the view, not the item, so it must be collected before
    // takeChildren and set again once the rows are back.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->isHidden()) hidden << root->child(i);

    std::vector<std::pair<QString, QTreeWidgetItem*>> rows;
    rows.reserve(root->childCount());
    // Each key text is read once here, not at every comparison.
    for (QTreeWidgetItem* item : root->takeChildren()) rows.emplace_back(item->text(key), item);
    std::stable_sort(rows.begin(), rows.end(), [descending](const auto& a, const auto& b) {
        const int c = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        // Descending swaps the test instead of reversing the result, so equal rows keep their
        // order: "b", "a", "B" becomes "b", "B", "a".
        return descending ? c > 0 : c < 0;
    });
    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) ordered << row.second;
    root->addChildren(ordered);

    for (QTreeWidgetItem* item : hidden) item->setHidden(true);
    // NoUpdate moves the current row without selecting it; the selection is restored separately on
    // the next line.
    if (current) list->setCurrentItem(current, currentColumn, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
}

// The key column's cells; column 0 is the first column (the item text).
void SortNumbers(QTreeWidget* list, int32_t order, int cell) {
    // The first pass only reads, so a cell that is no number throws before any text has changed or
    // the list is hidden.
    QString widest;
    int rows = list->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        const QString text = list->topLevelItem(i)->text(cell);
        if (text.isEmpty()) continue;
        const QString integer = IntegerText(ReadNumber(text));
        if (integer.size() > widest.size()) widest = integer;
    }

    list->setVisible(false);
    rows = list->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const QString text = item->text(cell).trimmed();
        if (text.isEmpty()) {
            // The write-back pass must be able to read every cell as a number. "0" sorts ahead of
            // "007", because a text precedes a longer one that it begins.
            item->setText(cell, QStringLiteral("0"));
            continue;
        }
        // Only the integer part is measured: with "120" as the widest, "7.5" has width 1 and
        // becomes "007.5", its fraction untouched.
        const qsizetype width = IntegerText(ReadNumber(text)).size();
        if (width < widest.size()) {
            QString padded = text;
            padded.insert(SignLength(text), QString(widest.size() - width, u'0'));
            item->setText(cell, padded);
        }
    }

    SetSortProperties(list, order, cell);

    // The padding can go now, since rows do not move again when their texts change. The first
    // column keeps its fractions; other columns are rounded.
    rows = list->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const double v = ReadNumber(item->text(cell));
        item->setText(cell, cell == 0 ? GeneralNumber(v) : RoundedInteger(v));
    }
}

// Rewrites every cell that states a date with `write`; other cells stay as they are.
template <class Write>
void RewriteDates(QTreeWidget* list, int cell, Write write) {
    const int rows = list->topLevelItemCount();
    for (int i = 0; i < rows; ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // ParseDateText gives nothing for a text without a valid date, so such a cell takes part
        // in the sort with its own text.
        if (const auto when = ParseDateText(item->text(cell))) item->setText(cell, write(*when));
    }
}

void SortDates(QTreeWidget* list, int32_t order, int cell) {
    list->setVisible(false);
    // The C locale writes plain ASCII digits. The four-digit year in front makes ParseDateText
    // read the text year first in the second pass, whatever the locale's order.
    RewriteDates(list, cell, [](const QDateTime& t) { return QLocale::c().toString(t, kSortableDate); });
    SetSortProperties(list, order, cell);
    const QString format = App().SortDateFormat;
    RewriteDates(list, cell, [&format](const QDateTime& t) { return QLocale().toString(t, format); });
}

// Gives the number shown in the failure message; an exception of any other type is reported as an
// invalid procedure call.
int ErrorNumber(const std::exception& e) {
    if (auto* vb = dynamic_cast<const VbError*>(&e)) return vb->Number;
    if (dynamic_cast<const std::bad_alloc*>(&e)) return VbErr::OutOfMemory;
    return VbErr::InvalidProcedureCall;
}

}  // namespace

void SetSortProperties(QTreeWidget* list, int32_t order, int32_t key) {
    // Another value keeps the stored order: 7 after a descending sort sorts descending again. With
    // no property set yet, toInt() below gives 0, ascending.
    if (order == 0 || order == 1) list->setProperty("SortOrder", order);
    // A key outside 16 bits, such as 40000, gives Overflow; a smaller one that names no column
    // gives InvalidProcedureCall.
    if (key < std::numeric_limits<int16_t>::min() || key > std::numeric_limits<int16_t>::max())
        throw VbError(VbErr::Overflow);
    if (key < 0 || key >= list->columnCount()) InvalidCall();
    list->setProperty("SortKey", key);
    list->setProperty("Sorted", true);
    SortRows(list, key, list->property("SortOrder").toInt() == 1);
}

void LoadShortDateFormat() {
    App().SortDateFormat = QLocale().dateFormat(QLocale::ShortFormat).left(24) + QStringLiteral(" hh:mm:ss");
}

bool SortListView(QTreeWidget* list, int16_t column, int32_t order, int32_t sortType) {
    // A hidden list stays hidden; a shown one is shown again after the passes, also after a failure.
    const bool wasHidden = list->isHidden();
    // Hiding a widget takes its keyboard focus away, so it is noted now and given back by
    // showAgain.
    const bool hadFocus = list->hasFocus();
    const auto showAgain = [&] {
        if (wasHidden || !list->isHidden()) return;
        list->setVisible(true);
        if (hadFocus) list->setFocus();
    };
    try {
        // Comes first because SortDates takes its display format from App(); it also runs for an
        // unknown sort type.
        LoadShortDateFormat();
        if (sortType != LvSortType::Text && sortType != LvSortType::Number && sortType != LvSortType::Date) return true;
        // Column 3 becomes key 2. A key outside the list's columns throws and ends in the message
        // below.
        const int key = column - 1;
        if (key < 0 || key >= list->columnCount()) InvalidCall();
        if (sortType == LvSortType::Text) SetSortProperties(list, order, key);
        else if (sortType == LvSortType::Number) SortNumbers(list, order, key);
        else SortDates(list, order, key);
        showAgain();
        return true;
    } catch (const std::exception& e) {
        // The list is shown before the message box opens, so it is not missing while the box
        // waits.
        showAgain();
        MsgBox(QStringLiteral("ERROR IN SORT ROUTINE:\r\n") + QString::number(ErrorNumber(e)) + u'\t' +
               ErrorDescription(e));
        return false;
    }
}
