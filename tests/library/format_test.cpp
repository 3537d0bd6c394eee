/*
 * Pins down the text made from seconds and dates by feeding tables of input and expected output to
 * the Format functions. Time zone, locale and the current moment are passed in, so the date
 * results do not depend on the machine's clock or settings. The tables lean on values just beside
 * a rounding or day boundary.
 */
#include "library/format.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qs;

TEST(Format, Durations)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Seconds are rounded before they are split: 3599.4 gives 59:59, but 3599.5 becomes 3600 and
    // so 1:00:00, not 59:60. Negative, non-finite and huge values such as 1e300 fall back to 0:00.
    const Case cases[] = {{0, "0:00"},         {0.4, "0:00"},       {59.49, "0:59"},      {59.5, "1:00"},
                          {65, "1:05"},        {3599, "59:59"},     {3599.4, "59:59"},    {3599.5, "1:00:00"},
                          {3600, "1:00:00"},   {3725, "1:02:05"},   {36000, "10:00:00"},  {360000, "100:00:00"},
                          {-5, "0:00"},        {std::nan(""), "0:00"}, {INFINITY, "0:00"}, {1e300, "0:00"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Format::duration(c.seconds), c.text);
    }
}

TEST(Format, Savings)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Rounding comes first here too, so 59.5 is 1 min. A zero remainder is dropped, and minutes do
    // not roll into hours: 6000 s is 100 min.
    const Case cases[] = {{0, "0 s"},        {45, "45 s"},     {59.4, "59 s"},          {59.5, "1 min"},
                          {60, "1 min"},     {90, "1 min 30 s"}, {120, "2 min"},        {125, "2 min 5 s"},
                          {-1, "0 s"},       {std::nan(""), "0 s"}, {-INFINITY, "0 s"}, {6000, "100 min"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Format::savings(c.seconds), c.text);
    }
}

TEST(Format, RecordedDateRelativeDays)
{
    const QTimeZone zone("Asia/Kolkata");
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    // This makes 23:59 of the day before a mere six minutes old, yet it must read as yesterday:
    // calendar days count, not elapsed hours.
    const QDateTime now(QDate(2026, 12, 16), QTime(0, 5), zone); // a Wednesday, just after midnight
    struct Case {
        QDateTime date;
        const char *prefix;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(0, 1), zone), "Today, 00:01"},
        {QDateTime(QDate(2026, 12, 16), QTime(22, 0), zone), "Today, 22:00"}, // later the same day
        {QDateTime(QDate(2026, 12, 15), QTime(23, 59), zone), "Yesterday, 23:59"},
        {QDateTime(QDate(2026, 12, 15), QTime(0, 0), zone), "Yesterday, 00:00"},
        {QDateTime(QDate(2026, 12, 14), QTime(23, 59), zone), "Mon, 14 Dec, 23:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(Format::recordedDate(c.date, now, zone, locale), QString::fromUtf8(c.prefix));
    }
    // Days begin where the zone says: 23:30 in Kolkata on the 15th is the 15th there, not in UTC.
    const QDateTime lateUtc(QDate(2026, 12, 15), QTime(18, 0), QTimeZone::utc());
    // Kolkata is 5 h 30 min ahead of UTC, so now is 18:35 UTC on the 15th. The same moment is
    // therefore yesterday in Kolkata and today in UTC.
    EXPECT_TRUE(Format::recordedDate(lateUtc, now, zone, locale).startsWith("Yesterday, 23:30"));
    EXPECT_TRUE(Format::recordedDate(lateUtc, now, QTimeZone::utc(), locale).startsWith("Today, 18:00"));

    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QString usText = Format::recordedDate(cases[4].date, now, zone, us);
    // The check stops at the minutes, leaving open how the locale data spaces and writes the PM
    // mark.
    EXPECT_TRUE(usText.startsWith("Mon, Dec 14, 11:59")) << usText.toStdString();
}

TEST(Format, LongDate)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime date(QDate(2026, 12, 14), QTime(12, 0), zone);
    EXPECT_EQ(Format::longDate(date, QLocale(QLocale::English, QLocale::UnitedKingdom), zone), "14 December 2026");
    EXPECT_EQ(Format::longDate(date, QLocale(QLocale::English, QLocale::UnitedStates), zone), "December 14, 2026");
}
