/*
 * Converts between monotonic and wall clock readings, Windows file times and packed DOS
 * date-times. Days since 1970 come from shifted-year calendar arithmetic, and UnixEpochDay and
 * UnixEpochTicks move between that count and file times since 1601. DosDateTimeFromFileTime and
 * FileTimeFromDosDateTime are near inverses that clamp out-of-range input instead of wrapping.
 * ContainerTimestampNow chains them to cut the current local time to two-second steps.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace filomark::platform {

namespace {

constexpr std::uint64_t TicksPerSecond = 10'000'000;
constexpr std::uint64_t SecondsPerDay = 86'400;
// Days from 1 January 1601 to 1 January 1970.
constexpr std::int64_t UnixEpochDay = 134'774;
// 134,774 days times 86,400 seconds times 10^7 gives 116,444,736,000,000,000 ticks.
constexpr std::uint64_t UnixEpochTicks = UnixEpochDay * SecondsPerDay * TicksPerSecond;

struct CivilDate {
    std::int64_t year;
    unsigned month; // 1-12
    unsigned day;   // 1-31
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(CivilDate date)
{
    // Months are shifted so the year starts in March and the leap day falls at its end; January
    // and February count with the year before. Worked check: 1970-01-01 gives y 1969, era 4,
    // dayOfEra 135,080, and 4 * 146,097 + 135,080 - 719,468 = 0.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shiftedMonth = date.month > 2 ? date.month - 3 : date.month + 9;
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

CivilDate CivilFromDays(std::int64_t days)
{
    days += 719'468;
    // Rounds the era toward minus infinity so days before the shifted epoch still land in a
    // 400-year era with a nonnegative day.
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1-12; February gets 29 only in Gregorian leap years.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

constexpr std::int64_t DosFirstYear = 1980;
constexpr std::int64_t DosLastYear = 1980 + 127;
constexpr std::uint32_t DosEarliest = (1u << 5 | 1u) << 16;                    // 1980-01-01 00:00:00
// Seconds are stored halved, so 29 here means 58.
constexpr std::uint32_t DosLatest = ((127u << 9 | 12u << 5 | 31u) << 16) |   // 2107-12-31
                                    (23u << 11 | 59u << 5 | 29u);             // 23:59:58

} // namespace

std::uint64_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMilliseconds(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint64_t FileTimeNowUtc()
{
    using namespace std::chrono;
    const auto sinceUnixEpoch =
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    // A system clock set before 1970 yields the file time of the Unix epoch rather than wrapping.
    return UnixEpochTicks + static_cast<std::uint64_t>(std::max<std::int64_t>(sinceUnixEpoch, 0));
}

// Like the Windows conversion this is calendar arithmetic only; whether the
// file time is local or UTC is the caller's business. Times outside the DOS
// range (1980-2107) are clamped to its ends rather than wrapped.
std::uint32_t DosDateTimeFromFileTime(std::uint64_t fileTime)
{
    const std::uint64_t seconds = fileTime / TicksPerSecond;
    const auto days = static_cast<std::int64_t>(seconds / SecondsPerDay) - UnixEpochDay;
    const std::uint64_t secondOfDay = seconds % SecondsPerDay;
    const CivilDate date = CivilFromDays(days);
    if (date.year < DosFirstYear)
        return DosEarliest;
    if (date.year > DosLastYear)
        return DosLatest;
    const auto dosDate = static_cast<std::uint32_t>((date.year - DosFirstYear) << 9 |
                                                    date.month << 5 | date.day);
    const auto hour = static_cast<std::uint32_t>(secondOfDay / 3600);
    const auto minute = static_cast<std::uint32_t>(secondOfDay / 60 % 60);
    const auto second = static_cast<std::uint32_t>(secondOfDay % 60);
    // Odd seconds are dropped: 2000-01-01 13:45:31 gives date word (20 << 9 | 1 << 5 | 1) = 0x2821
    // and seconds field 15, which reads back as 30.
    return dosDate << 16 | hour << 11 | minute << 5 | second / 2;
}

// Damaged fields (month 0 or 13, day 0 or past the month's end, hour 24 and
// so on) are clamped to the nearest valid value so any stored word converts.
std::uint64_t FileTimeFromDosDateTime(std::uint32_t dosDateTime)
{
    const std::uint32_t dosDate = dosDateTime >> 16;
    const std::uint32_t dosTime = dosDateTime & 0xFFFF;
    // Seven bits of year cover 1980 through 2107, so the year itself never needs clamping.
    const std::int64_t year = DosFirstYear + (dosDate >> 9);
    const unsigned month = std::clamp<unsigned>(dosDate >> 5 & 0x0F, 1, 12);
    // Example: 2001-02-31 becomes 2001-02-28, and a day field of 0 becomes 1.
    const unsigned day = std::clamp<unsigned>(dosDate & 0x1F, 1, DaysInMonth(year, month));
    const std::uint64_t hour = std::min<std::uint32_t>(dosTime >> 11, 23);
    const std::uint64_t minute = std::min<std::uint32_t>(dosTime >> 5 & 0x3F, 59);
    // A seconds field of 30 would mean 60 seconds, so it is held at 58.
    const std::uint64_t second = std::min<std::uint32_t>((dosTime & 0x1F) * 2, 58);
    const auto days = static_cast<std::uint64_t>(DaysFromCivil({year, month, day}) + UnixEpochDay);
    return ((days * SecondsPerDay) + hour * 3600 + minute * 60 + second) * TicksPerSecond;
}

std::uint64_t ContainerTimestampNow()
{
    const std::uint64_t nowUtc = FileTimeNowUtc();
    const std::time_t unixNow = static_cast<std::time_t>((nowUtc - UnixEpochTicks) / TicksPerSecond);
    std::tm local{};
    // tm_gmtoff is seconds east of UTC; if localtime_r fails, the timestamp is taken as if local
    // time were UTC.
    const std::int64_t offsetTicks =
        localtime_r(&unixNow, &local) ? static_cast<std::int64_t>(local.tm_gmtoff) *
                                            static_cast<std::int64_t>(TicksPerSecond)
                                      : 0;
    // A negative offset wraps through unsigned arithmetic, and the subtraction at the end undoes
    // it exactly.
    const std::uint64_t nowLocal = nowUtc + static_cast<std::uint64_t>(offsetTicks);
    // The DOS round trip truncates local time to an even second and clamps it to 1980-2107; the
    // offset is whole seconds, so the UTC result keeps the two-second step.
    const std::uint64_t truncatedLocal = FileTimeFromDosDateTime(DosDateTimeFromFileTime(nowLocal));
    return truncatedLocal - static_cast<std::uint64_t>(offsetTicks);
}

} // namespace filomark::platform
