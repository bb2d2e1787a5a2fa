#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// A Qt time format without its time-zone fields ("t" to "tttt"), and without the brackets, blanks
// or comma that set the zone apart: "h:mm:ss AP t" gives "h:mm:ss AP", "H:mm:ss (t)" "H:mm:ss".
QString TimeFormatWithoutZone(const QString& format);

// The user's general date: the locale's short date, a blank and its long time without the time
// zone; the date alone when the time is exactly midnight (to the second).
QString FormatGeneralDate(const QDateTime& local);

// Reads a date and time from a text in the general date form, in a form built on the short date
// format (such as SortDateFormat) or in the sortable form "yyyy MM dd HH:mm:ss".
// - Day, month and year are taken in the order of the locale's short date format; a text that
//   starts with a number of three or more digits is read year, month, day.
// - Month names (the locale's and English), the locale's AM/PM texts and its own digits are
//   understood; other words, and zone offsets such as "-03" or "GMT+05:30", are skipped.
// - A two-digit year falls in 1930-2029; a missing time is midnight.
// The result is the date and time as stated, carried as UTC so that no daylight-saving rule moves
// it; none when the text states no valid date.
std::optional<QDateTime> ParseDateText(const QString& text);
