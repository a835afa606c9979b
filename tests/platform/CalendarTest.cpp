/*
 * Tests the calendar conversions between a year-month-day date, a floating calendar value and an
 * integer day number, plus time-of-day encoding. The calendar value's integer part counts days
 * from 30 December 1899, which is 0, and its fraction is the time of day. The day number counts
 * from 1 January 0001, which is 1, so the two differ by 693594 at midnight. Each test checks one
 * conversion against fixed values, or runs a round trip through encode, convert and decode.
 */
#include "platform/Calendar.h"

#include "errors/Exception.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <tuple>

using namespace filomark;
using namespace filomark::platform;

namespace {

// Encodes a date for test tables. A refused date only records a failure, so the test goes on, and
// the helper returns 0.
double Date(int year, int month, int day)
{
    double calendar = 0;
    EXPECT_TRUE(TryEncodeDate(year, month, day, calendar)) << year << "-" << month << "-" << day;
    return calendar;
}

} // namespace

// Each row ties the three representations together, for example 36585 + 693594 = 730179 for 29
// February 2000. The rows also pin the weekday numbering, where Sunday is 1: Saturday is 7 and
// Monday is 2.
TEST(Calendar, AnchorDays)
{
    struct Case {
        int year, month, day;
        double calendar;
        std::int32_t dayNumber;
        int dayOfWeek;
    } cases[] = {
        {1899, 12, 30, 0, 693594, 7},     // a Saturday
        {1, 1, 1, -693593, 1, 2},         // a Monday
        {1900, 1, 1, 2, 693596, 2},
        {2000, 2, 29, 36585, 730179, 3},
        {9999, 12, 31, 2958465, 3652059, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(Date(c.year, c.month, c.day), c.calendar);
        EXPECT_EQ(DayNumberFromCalendar(c.calendar), c.dayNumber);
        EXPECT_EQ(CalendarFromDayNumber(c.dayNumber), c.calendar);
        EXPECT_EQ(DayOfWeek(c.calendar), c.dayOfWeek);
        int y = 0, m = 0, d = 0;
        DecodeDate(c.calendar, y, m, d);
        // Packing into yyyymmdd turns a mismatch into one readable number, such as 20000229.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
    }
}

TEST(Calendar, EveryDayDecodesToWhatEncodedIt)
{
    // Walks the whole range once: cycles of 4, 100 and 400 years all end inside it.
    std::int32_t expected = 1;
    // The expected day number starts at 1 and rises by one for every valid day. ASSERT stops at
    // the first mismatch instead of reporting millions of them.
    for (int year = 1; year <= 9999; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= DaysInMonth(year, month); ++day, ++expected) {
                double calendar = 0;
                ASSERT_TRUE(TryEncodeDate(year, month, day, calendar));
                ASSERT_EQ(DayNumberFromCalendar(calendar), expected);
                int y = 0, m = 0, d = 0;
                DecodeDate(calendar, y, m, d);
                ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
            }
}

TEST(Calendar, LeapYearsAndInvalidDates)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2000, 13), 0);
    // Preset to 123 so the final check proves that every refused encode left its output untouched.
    double calendar = 123;
    // Rejected cases: years 0 and 10000 are out of range, 2023 is not a leap year, and month 0,
    // month 13, 31 April and day 0 are invalid.
    for (auto [y, m, d] : {std::tuple{0, 1, 1}, {10000, 1, 1}, {2023, 2, 29}, {2024, 0, 1},
                           {2024, 13, 1}, {2024, 4, 31}, {2024, 1, 0}})
        EXPECT_FALSE(TryEncodeDate(y, m, d, calendar)) << y << "-" << m << "-" << d;
    for (auto [h, n, s, z] : {std::tuple{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},
                              {0, 0, 0, 1000}, {-1, 0, 0, 0}})
        EXPECT_FALSE(TryEncodeTime(h, n, s, z, calendar));
    EXPECT_EQ(calendar, 123);
}

// For a negative value the integer part picks the day and the absolute fraction gives the time.
// For example, -1.25 is 29 December and 0.25 of a day, which is 21600000 ms. Milliseconds are
// rounded to the nearest: 0.4 ms gives 0 and 0.6 ms gives 1.
TEST(Calendar, TimeOfDayIsTheAbsoluteFraction)
{
    struct Case {
        double calendar;
        std::int32_t dayNumber;
        std::int32_t milliseconds;
    } cases[] = {
        {0.5, 693594, 43200000},
        {-0.5, 693594, 43200000},     // still 30 December, noon
        {-1.25, 693593, 21600000},    // 29 December, 06:00
        {-693593.75, 1, 64800000},    // 1 January 0001, 18:00
        {1.0 / 86400000 * 0.4, 693594, 0},
        {1.0 / 86400000 * 0.6, 693594, 1},
        // A time that rounds to a whole day carries over to the next day, away from day 0.
        {2 - 0.1 / 86400000, 693596, 0},
        {-2 + 0.1 / 86400000, 693592, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calendar);
        EXPECT_EQ(DayNumberFromCalendar(c.calendar), c.dayNumber);
        EXPECT_EQ(MillisecondsOfDay(c.calendar), c.milliseconds);
    }
}

TEST(Calendar, DayAndMillisecondsRoundTrip)
{
    // Milliseconds from 0 to 86399999 cover both ends of a day. Days on both sides of day 693594
    // exercise the sign handling.
    for (std::int32_t day : {1, 2, 693593, 693594, 693595, 730000, 3652059})
        for (std::int32_t ms : {0, 1, 999, 43200000, 86399000, 86399999}) {
            const double calendar = CalendarFromDayNumber(day, ms);
            ASSERT_EQ(DayNumberFromCalendar(calendar), day) << day << " " << ms;
            ASSERT_EQ(MillisecondsOfDay(calendar), ms) << day << " " << ms;
        }
    // Day 693593 lies before calendar 0, so it maps to -1, and the 6 hours are applied as a
    // fraction of magnitude 0.25.
    EXPECT_EQ(CalendarFromDayNumber(693593, 21600000), -1.25);
}

TEST(Calendar, EncodeAndDecodeTime)
{
    double time = 0;
    ASSERT_TRUE(TryEncodeTime(23, 59, 59, 999, time));
    int h = 0, n = 0, s = 0, z = 0;
    DecodeTime(time, h, n, s, z);
    EXPECT_EQ((std::array{h, n, s, z}), (std::array{23, 59, 59, 999}));
    ASSERT_TRUE(TryEncodeTime(12, 0, 0, 0, time));
    EXPECT_EQ(time, 0.5);
    // Date(2024, 3, 1) - 0.75 is a positive value with fraction 0.25, which is 06:00.
    DecodeTime(Date(2024, 3, 1) - 0.75, h, n, s, z);  // negative side is not involved
    EXPECT_EQ(h, 6);
}

TEST(Calendar, DaysBeforeYearOneDecodeAsZeros)
{
    int y = 1, m = 1, d = 1;
    // -693594 is day number 0, one day before 1 January 0001. Decoding it writes zeros to all
    // three outputs.
    DecodeDate(-693594, y, m, d);  // day number 0
    EXPECT_EQ(y + m + d, 0);
}

TEST(Calendar, ValuesBeyondAnyDayNumberAreRefused)
{
    // Values whose day number cannot fit the 32-bit result, as well as NaN and infinity, throw
    // EEngineError.
    for (double bad : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()})
        EXPECT_THROW(DayNumberFromCalendar(bad), EEngineError) << bad;
}

TEST(Calendar, NowIsInRange)
{
    // Only a plausibility window, so a wall-clock reading cannot make the test flaky.
    const double now = NowCalendar();
    EXPECT_GT(now, Date(2020, 1, 1));
    EXPECT_LT(now, Date(2200, 1, 1));
}
