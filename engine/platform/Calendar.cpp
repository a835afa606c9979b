#include "platform/Calendar.h"

#include "errors/Exception.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace filomark::platform {

namespace {

constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;

// The day numbers a 32-bit field can hold decide which calendar values are
// representable at all; anything beyond (or NaN) is a caller's bad number.
constexpr double kLowestWholeDay =
    static_cast<double>(std::numeric_limits<std::int32_t>::min()) + kDayNumberOf30Dec1899 + 1;
constexpr double kHighestWholeDay =
    static_cast<double>(std::numeric_limits<std::int32_t>::max()) - kDayNumberOf30Dec1899 - 1;

struct DayAndTime {
    std::int32_t day;
    std::int32_t milliseconds;
};

// The whole part is the day; the absolute fraction, rounded to milliseconds, is
// the time. A time that rounds up to a full day carries into the next day away
// from 30 December 1899, which is where the value is heading.
DayAndTime SplitCalendar(double calendar)
{
    if (!std::isfinite(calendar))
        throw EEngineError("Invalid floating point operation");
    const double whole = std::trunc(calendar);
    if (whole < kLowestWholeDay || whole > kHighestWholeDay)
        throw EEngineError("Invalid floating point operation");
    auto day = static_cast<std::int32_t>(whole) + kDayNumberOf30Dec1899;
    auto ms = static_cast<std::int32_t>(std::llround(std::fabs(calendar - whole) * kMillisecondsPerDay));
    if (ms >= kMillisecondsPerDay) {
        ms -= kMillisecondsPerDay;
        day += calendar < 0 ? -1 : 1;
    }
    return {day, ms};
}

int DaysBeforeMonth(int year, int month)
{
    int days = 0;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    return days;
}

} // namespace

std::int32_t DayNumberFromCalendar(double calendar)
{
    return SplitCalendar(calendar).day;
}

std::int32_t MillisecondsOfDay(double calendar)
{
    return SplitCalendar(calendar).milliseconds;
}

double CalendarFromDayNumber(std::int32_t dayNumber, std::int32_t milliseconds)
{
    // One division of exact integers keeps the value as close as a double allows,
    // so splitting it again gives back the same day and milliseconds.
    const double days = static_cast<double>(dayNumber) - kDayNumberOf30Dec1899;
    const double ms = std::fabs(static_cast<double>(milliseconds));
    const double total = days * kMillisecondsPerDay + (days < 0 ? -ms : ms);
    return total / kMillisecondsPerDay;
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, double& calendar)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    const int before = year - 1;
    const int dayNumber = before * 365 + before / 4 - before / 100 + before / 400 +
                          DaysBeforeMonth(year, month) + day;
    calendar = static_cast<double>(dayNumber - kDayNumberOf30Dec1899);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& calendar)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    const int ms = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
    calendar = static_cast<double>(ms) / kMillisecondsPerDay;
    return true;
}

void DecodeDate(double calendar, int& year, int& month, int& day)
{
    std::int32_t rest = DayNumberFromCalendar(calendar);
    if (rest <= 0) {
        year = month = day = 0;
        return;
    }
    --rest;  // days elapsed since 1 January 0001
    int y = 1 + rest / kDaysPer400Years * 400;
    rest %= kDaysPer400Years;
    int centuries = rest / kDaysPer100Years;
    if (centuries == 4)  // the last day of a 400-year cycle
        centuries = 3;
    rest -= centuries * kDaysPer100Years;
    y += centuries * 100 + rest / kDaysPer4Years * 4;
    rest %= kDaysPer4Years;
    int years = rest / 365;
    if (years == 4)  // the last day of a leap cycle
        years = 3;
    rest -= years * 365;
    y += years;
    int m = 1;
    while (rest >= DaysInMonth(y, m)) {
        rest -= DaysInMonth(y, m);
        ++m;
    }
    year = y;
    month = m;
    day = rest + 1;
}

void DecodeTime(double calendar, int& hour, int& minute, int& second, int& millisecond)
{
    std::int32_t ms = MillisecondsOfDay(calendar);
    millisecond = ms % 1000;
    ms /= 1000;
    second = ms % 60;
    ms /= 60;
    minute = ms % 60;
    hour = ms / 60;
}

int DayOfWeek(double calendar)
{
    // Day 1 (1 January 0001) was a Monday.
    const std::int32_t day = DayNumberFromCalendar(calendar);
    const int rest = day % 7;
    return (rest < 0 ? rest + 7 : rest) + 1;
}

double NowCalendar()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    double date = 0;
    double time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    // A leap second (tm_sec 60) is shown as the last second of the minute.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000000), time);
    return CalendarFromDayNumber(DayNumberFromCalendar(date), MillisecondsOfDay(time));
}

} // namespace filomark::platform
