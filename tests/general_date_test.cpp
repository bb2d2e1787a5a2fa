/*
 * Checks how dates are written for display and read back from text, including a round trip that
 * feeds the written forms to the parser. Locale and time zone are process-wide settings, so a test
 * sets the ones it depends on before it formats or parses, and they stay set afterwards. Values to
 * be written are built in local time, while parsed values are compared as UTC date-times with the
 * same clock fields.
 */
#include "app/app_state.h"
#include "platform/general_date.h"
#include "platform/mod_lv_sort.h"
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ctime>

namespace {

// tzset makes the C library read TZ again; changing the variable alone may leave the old zone in
// use.
void UseTimeZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

// The value belongs to the zone in force, so call UseTimeZone before building one.
QDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

}  // namespace

TEST(GeneralDate, ShortDateBlankLongTimeAndDateAloneAtMidnight) {
    UseTimeZone("UTC");
    struct Case {
        const char* locale;
        QDateTime when;
        const char* expected;
    };
    // A time of 00:00:00 is left out and milliseconds do not bring it back, but one second past
    // midnight does.
    const Case cases[] = {
        {"en_US", Local(2024, 3, 5, 13, 4, 5), "3/5/24 1:04:05 PM"},
        {"en_GB", Local(2024, 3, 5, 13, 4, 5), "05/03/2024 13:04:05"},
        {"en_US", Local(2024, 3, 5, 0, 0, 0), "3/5/24"},
        {"en_US", Local(2024, 3, 5, 0, 0, 0, 500), "3/5/24"},  // midnight to the second
        {"en_GB", Local(2024, 3, 5, 0, 0, 1), "05/03/2024 00:00:01"},
        {"de_DE", Local(1999, 12, 31, 0, 0, 0), "31.12.99"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(FormatGeneralDate(c.when), QString::fromUtf8(c.expected)) << c.locale;
    }
}

TEST(GeneralDate, TheLongTimeLeavesItsZoneOut) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // A zone goes together with its brackets and the separator next to it: "h:mm:ss AP, t" loses
    // the comma and the blank too and becomes "h:mm:ss AP".
    const Case cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP tttt", "h:mm:ss AP"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"APh:mm:ss [t]", "APh:mm:ss"},
        {"t APh:mm:ss", "APh:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},
        {"'Klock' H.mm:ss (t)", "'Klock' H.mm:ss"},
        {"HH:mm 'at' ss", "HH:mm 'at' ss"},  // quoted letters stay
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeFormatWithoutZone(c.format), c.expected) << c.format;

    // In every locale the cell is the short date and the time alone, in summer and winter.
    UseTimeZone("Europe/Berlin");
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        QLocale::setDefault(locale);
        // Berlin is one hour ahead of UTC in January and two in July, so both sets of zone names
        // below could appear. Ten o'clock is not midnight, so the time belongs in both cells.
        for (const QDateTime& t : {Local(2024, 1, 15, 10, 0, 0), Local(2024, 7, 15, 10, 0, 0)}) {
            const QString expected =
                locale.toString(t.date(), QLocale::ShortFormat) + u' ' +
                locale.toString(t.time(), TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
            const QString cell = FormatGeneralDate(t);
            EXPECT_EQ(cell, expected) << locale.name().toStdString();
            // Looks for the zone directly, because TimeFormatWithoutZone also shaped the expected
            // text.
            for (const char* zone : {"CET", "CEST", "+01", "+02", "GMT", "Europe/Berlin"})
                EXPECT_FALSE(cell.contains(QLatin1String(zone))) << locale.name().toStdString() << " " << zone;
        }
    }
}

// Every form the sorter meets reads back to the same date and time, in locales of every field
// order, with native digits, AM/PM texts before or after the time and a zone that is an offset.
TEST(GeneralDate, ReadsItsOwnFormsBackInEveryLocale) {
    UseTimeZone("America/Sao_Paulo");  // zone names such as "-03"
    const char* locales[] = {"C",
                             "en_US",
                             "en_GB",
                             "de_DE",
                             "fr_FR",
                             "ja_JP",
                             "ko_KR",
                             "zh_CN",
                             "hu_HU",
                             "bg_BG",
                             "ar_EG",
                             "fa_IR",
                             "fi_FI",
                             "sv_SE",
                             "th_TH",
                             "ru_RU",
                             "hi_IN"};
    // These sit on edges: 1930 and 2029 are the ends of the range that two-digit years stand for,
    // midnight has no time in its cell, and 12:00 and 00:30 are both hour 12 on a 12-hour clock.
    const QDateTime times[] = {Local(2024, 3, 5, 13, 4, 5),
                               Local(1999, 12, 31, 23, 59, 59),
                               Local(2024, 1, 1, 0, 0, 0),
                               Local(2029, 7, 4, 0, 0, 1),
                               Local(2024, 2, 29, 12, 0, 0),
                               Local(1930, 11, 9, 0, 30, 0)};
    for (const char* name : locales) {
        QLocale::setDefault(QLocale(name));
        // Must follow the change of default locale and come before SortDateFormat is read below.
        LoadShortDateFormat();
        for (const QDateTime& t : times) {
            // Parsing keeps the clock fields and labels them UTC. Comparing with t itself would
            // fail, since 13:04:05 in this zone is 16:04:05 UTC.
            const QDateTime stated(t.date(), t.time(), Qt::UTC);
            const QString forms[] = {FormatGeneralDate(t),
                                     QLocale().toString(stated, App().SortDateFormat),
                                     QLocale::c().toString(stated, "yyyy MM dd HH:mm:ss")};
            for (const QString& text : forms) {
                const auto read = ParseDateText(text);
                ASSERT_TRUE(read.has_value()) << name << " " << text.toStdString();
                EXPECT_EQ(*read, stated) << name << " " << text.toStdString();
            }
        }
    }
}

TEST(GeneralDate, ReadsYearFirstTwoDigitYearsAndRejectsNonDates) {
    QLocale::setDefault(QLocale("en_US"));
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // Month comes first in en_US, and 13/5/2024 is not retried as day first. Year 29 reads as 2029
    // and 30 as 1930, 12:15 AM becomes 00:15, and a trailing GMT+05:30 is dropped without shifting
    // 23:00. An expected value of {} is an invalid QDateTime and marks text that must be refused.
    const Case cases[] = {
        {"2024 03 05 13:04:05", QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5), Qt::UTC)},
        {"1/2/29", QDateTime(QDate(2029, 1, 2), QTime(0, 0), Qt::UTC)},
        {"1/2/30 12:15:00 AM", QDateTime(QDate(1930, 1, 2), QTime(0, 15), Qt::UTC)},
        {"12/31/2024 11:00:00 pm GMT+05:30", QDateTime(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC)},
        {"5 Mar 2024 08:00:00", QDateTime(QDate(2024, 3, 5), QTime(8, 0), Qt::UTC)},
        {"", {}},
        {"n/a", {}},
        {"12", {}},
        {"1/2", {}},
        {"13/5/2024", {}},
        {"2/30/2024", {}},
        {"1/2/2024 25:00:00", {}},
    };
    for (const Case& c : cases) {
        const auto read = ParseDateText(QString::fromUtf8(c.text));
        if (c.expected.isValid()) {
            ASSERT_TRUE(read.has_value()) << c.text;
            EXPECT_EQ(*read, c.expected) << c.text;
        } else {
            EXPECT_FALSE(read.has_value()) << c.text;
        }
    }
}
