/*
 * Turns dates into text by the default locale's formats and reads such texts back. Formatting
 * joins the short date to the long time, whose zone fields are cut out first, and keeps recent
 * results. Parsing scans the text once, gathers numbers and words, and only then assigns them to
 * day, month and year in the order taken from the short date format. Each direction keeps a static
 * cache that is rebuilt when the default locale changes; neither is locked, so calls must not
 * overlap in different threads.
 */
#include "platform/general_date.h"
#include <QHash>
#include <QLocale>
#include <array>

// Copies the format character by character and drops each run of "t" outside quotes; a "t" inside
// quoted text is literal and stays.
QString TimeFormatWithoutZone(const QString& format) {
    const auto isGap = [](QChar c) { return c.isSpace() || c == u','; };
    QString out;
    bool quoted = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        qsizetype next = i + 1;
        while (next < n && format.at(next) == u't') ++next;
        // The zone goes with the brackets around it and with the blanks or comma that part it
        // from the rest.
        const auto isOpen = [&](QChar open, QChar close) {
            return !out.isEmpty() && out.back() == open && next < n && format.at(next) == close;
        };
        // For "H:mm:ss (t)", out is "H:mm:ss (" here and next is at ")": both brackets go, then
        // the loop below removes the blank.
        if (isOpen(u'(', u')') || isOpen(u'[', u']')) {
            out.chop(1);
            ++next;
        }
        while (!out.isEmpty() && isGap(out.back())) out.chop(1);
        // A leading zone has its gap behind it: "t H:mm" gives "H:mm".
        if (out.isEmpty())
            while (next < n && isGap(format.at(next))) ++next;
        i = next - 1;
    }
    return out;
}

QString FormatGeneralDate(const QDateTime& local) {
    // The result list formats one date per file, and the files of a tree often share their
    // times: the locale's formats are looked up once per default locale, and recent results are
    // kept by the second. The long time's zone is left out, since the result list's cells have no
    // room for it.
    struct Cache {
        QLocale locale;  // compared whole: locales of one name can differ in their script
        QString date;
        QString time;
        QHash<qint64, QString> bySecond;
    };
    static Cache cache;
    const QLocale locale;
    // On the first call the default-constructed cache.locale already equals the default locale, so
    // the empty date format is what marks the cache as unfilled.
    if (cache.date.isEmpty() || cache.locale != locale) {
        cache.locale = locale;
        cache.date = locale.dateFormat(QLocale::ShortFormat);
        cache.time = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
        cache.bySecond.clear();
    }
    const qint64 second = local.toSecsSinceEpoch();
    if (const auto it = cache.bySecond.constFind(second); it != cache.bySecond.cend()) return *it;

    QString text = locale.toString(local.date(), cache.date);
    const QTime time = local.time();
    // Milliseconds are not looked at: half a second past midnight still gives the date alone.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) text += u' ' + locale.toString(time, cache.time);
    // Emptying the whole table at 4096 entries bounds its memory without tracking which entry is
    // oldest.
    if (cache.bySecond.size() >= 4096) cache.bySecond.clear();
    cache.bySecond.insert(second, text);
    return text;
}

namespace {

// The values serve as indexes into the three-element arrays seen and value below.
enum Field { Day = 0, Month = 1, Year = 2 };
using FieldOrder = std::array<Field, 3>;
constexpr FieldOrder kYearFirst{Year, Month, Day};

// The order of day, month and year in a Qt date format (quoted text and weekday names skipped).
FieldOrder OrderOf(const QString& format) {
    // Notes each field where it first appears: "M/d/yy" gives Month, Day, Year.
    FieldOrder order{};
    bool seen[3] = {};
    int count = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c) ++run;
        i += run;
        if (quoted) continue;
        Field f;
        // Three or four "d" stand for a weekday name, so they are no day field.
        if (c == u'd' && run <= 2) f = Day;
        else if (c == u'M') f = Month;
        else if (c == u'y') f = Year;
        else continue;
        // A field that comes twice counts once, which also keeps count within the three places of
        // order.
        if (!seen[f]) {
            seen[f] = true;
            order[count++] = f;
        }
    }
    return count == 3 ? order : kYearFirst;
}

// Makes names comparable: "Sept." becomes "sept". The parser's words hold only letters and marks,
// so a final period in a locale's name would prevent a match.
QString NameKey(QString name) {
    while (name.endsWith(u'.')) name.chop(1);
    return name.toCaseFolded();
}

// What the parser needs of a locale, built once per locale.
struct LocaleWords {
    QLocale locale;
    FieldOrder order = kYearFirst;
    QList<std::pair<QString, int>> months;  // case-folded name, month number
    QStringList am, pm;
};

LocaleWords Build(const QLocale& locale) {
    LocaleWords w;
    w.locale = locale;
    w.order = OrderOf(locale.dateFormat(QLocale::ShortFormat));
    // The locale comes before English, so its own meaning wins in MonthNamed when a name occurs in
    // both.
    for (const QLocale& l : {locale, QLocale::c()}) {
        for (int m = 1; m <= 12; ++m) {
            for (QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
                w.months.append({NameKey(l.monthName(m, type)), m});
                // Some languages spell a month differently when it stands without a day, so both
                // spellings are listed.
                w.months.append({NameKey(l.standaloneMonthName(m, type)), m});
            }
        }
        w.am << NameKey(l.amText());
        w.pm << NameKey(l.pmText());
    }
    return w;
}

// The reference stays valid, but a later call with another locale replaces the contents behind it.
const LocaleWords& WordsFor(const QLocale& locale) {
    static LocaleWords cache = Build(locale);
    if (!(cache.locale == locale)) cache = Build(locale);
    return cache;
}

// Gives 0 for an unknown word, which ParseDateText treats as no month named.
int MonthNamed(const LocaleWords& w, const QString& key) {
    for (const auto& [name, month] : w.months)
        if (!name.isEmpty() && name == key) return month;
    return 0;
}

bool IsSign(QChar c) {
    return c == u'+' || c == u'-' || c == QChar(0x2212);
}
// Marks count as part of a word, so a combining accent does not cut a month name in two.
bool IsWordChar(QChar c) {
    return c.isLetter() || c.isMark();
}

}  // namespace

// The first three fields make the date and later numbers the time. With the order month, day,
// year, "3/9/2024 2:05:00 PM" fills dateValue with 3, 9, 2024 and timeValue with 2, 5, 0, and pm
// turns hour 2 into 14.
std::optional<QDateTime> ParseDateText(const QString& text) {
    const LocaleWords& words = WordsFor(QLocale());
    int dateValue[3] = {};
    qsizetype dateDigits[3] = {};
    int dateNumbers = 0;
    int namedMonth = 0;
    bool startsWithNumber = false;
    int timeValue[3] = {};
    int timeNumbers = 0;
    bool am = false, pm = false, inZone = false;

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // A named month takes one of the three places: in "9 March 2024 14:05" the date is
        // complete after 2024, so 14 is the hour.
        const int dateFields = dateNumbers + (namedMonth ? 1 : 0);
        if (c.isDigit()) {
            const QChar before = i > 0 ? text.at(i - 1) : QChar();
            const qsizetype start = i;
            int value = 0;
            // No digit is added once value reaches 100000000, so it stays at or below 999999999
            // and cannot overflow; the remaining digits are still consumed and counted.
            for (; i < n && text.at(i).isDigit(); ++i)
                if (value < 100000000) value = value * 10 + text.at(i).digitValue();
            if (dateFields < 3) {
                if (dateFields == 0) startsWithNumber = true;
                dateValue[dateNumbers] = value;
                dateDigits[dateNumbers++] = i - start;
                continue;
            }
            // After the date, a signed number starts a zone offset, and ":mm" continues it.
            if (IsSign(before)) {
                inZone = true;
                continue;
            }
            if (inZone && before == u':') continue;
            inZone = false;
            if (timeNumbers < 3) timeValue[timeNumbers++] = value;
            continue;
        }
        if (IsWordChar(c)) {
            const qsizetype start = i;
            while (i < n && IsWordChar(text.at(i))) ++i;
            const QString key = NameKey(text.mid(start, i - start));
            inZone = false;
            if (words.am.contains(key)) am = true;
            else if (words.pm.contains(key)) pm = true;
            else if (dateFields < 3 && !namedMonth) namedMonth = MonthNamed(words, key);
            continue;
        }
        ++i;
    }

    if (dateNumbers + (namedMonth ? 1 : 0) < 3) return std::nullopt;
    const FieldOrder& order = startsWithNumber && dateDigits[0] >= 3 ? kYearFirst : words.order;
    int value[3] = {0, namedMonth, 0};
    qsizetype yearDigits = 4;
    int next = 0;
    // Numbers fill the fields in order, passing over a named month: "9 March 2024" in day, month,
    // year order gives Day 9 and Year 2024. Exactly as many numbers as open fields were stored, so
    // next stays in range.
    for (Field f : order) {
        if (f == Month && namedMonth) continue;
        value[f] = dateValue[next];
        if (f == Year) yearDigits = dateDigits[next];
        ++next;
    }
    // The count of digits decides, not the value: "29" becomes 2029 and "30" becomes 1930, but
    // "0029" stays year 29.
    if (yearDigits <= 2) value[Year] += value[Year] < 30 ? 2000 : 1900;

    int hour = timeValue[0];
    // 12 PM stays 12 and 12 AM becomes 0.
    if (pm && hour < 12) hour += 12;
    else if (am && hour == 12) hour = 0;
    const QDate date(value[Year], value[Month], value[Day]);
    const QTime time(hour, timeValue[1], timeValue[2]);
    // Impossible values such as month 13 or hour 25 end here, since the scan does not check
    // ranges.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}
