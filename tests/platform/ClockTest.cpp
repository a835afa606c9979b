/*
 * Tests the clock helpers. They convert between FILETIME ticks, which are 100 ns units since 1
 * January 1601 UTC, and packed 32-bit DOS date-time words, clamping out-of-range values and
 * tolerating damaged fields. They also read the UTC clock, produce the container timestamp in a
 * forced time zone, and check the millisecond tick counter against a sleep. ScopedTimeZone changes
 * TZ for one test and restores it afterwards.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

using namespace filomark::platform;

namespace {

// FILETIME counts in 100 ns ticks, so a second is 10^7 ticks.
constexpr std::uint64_t TicksPerSecond = 10'000'000;

constexpr std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour,
                            unsigned minute, unsigned second)
{
    // The high 16 bits are the date: year-1980 from bit 9, month from bit 5 and day in the low 5
    // bits. The low 16 bits are the time: hour from bit 11, minute from bit 5 and seconds/2. For
    // example, 13:45:58 stores 29 in the seconds field.
    return ((year - 1980) << 9 | month << 5 | day) << 16 | hour << 11 | minute << 5 | second / 2;
}

// Runs a piece of code under another time zone and restores the old one.
class ScopedTimeZone {
public:
    // tzset makes the C library reread TZ. Without it, localtime_r could keep the old zone.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset, so the destructor unsets it instead of setting an empty value.
    std::optional<std::string> old_;
};

} // namespace

TEST(Clock, DosDateTimeKnownValues)
{
    const struct {
        std::uint64_t fileTime;
        std::uint32_t dos;
    } cases[] = {
        {119600064000000000, Dos(1980, 1, 1, 0, 0, 0)},
        {125911584000000000, Dos(2000, 1, 1, 0, 0, 0)},
        {133536879580000000, Dos(2024, 2, 29, 13, 45, 58)},
        {159992927980000000, Dos(2107, 12, 31, 23, 59, 58)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileTime);
        EXPECT_EQ(DosDateTimeFromFileTime(c.fileTime), c.dos);
        EXPECT_EQ(FileTimeFromDosDateTime(c.dos), c.fileTime);
    }
}

TEST(Clock, DosDateTimeTruncatesToTwoSeconds)
{
    const std::uint64_t at58 = 133536879580000000;
    // Anything from 1 tick up to 2 s minus 1 tick after :58 truncates back to :58.
    for (std::uint64_t extra : {std::uint64_t{1}, TicksPerSecond, 2 * TicksPerSecond - 1}) {
        SCOPED_TRACE(extra);
        EXPECT_EQ(FileTimeFromDosDateTime(DosDateTimeFromFileTime(at58 + extra)), at58);
    }
    EXPECT_EQ(DosDateTimeFromFileTime(at58 + 2 * TicksPerSecond), Dos(2024, 2, 29, 13, 46, 0));
}

TEST(Clock, DosDateTimeClampsOutsideItsRange)
{
    // The range runs from 1980-01-01 00:00:00 to 2107-12-31 23:59:58. Earlier times clamp to the
    // first value and later ones to the last.
    const std::uint32_t earliest = Dos(1980, 1, 1, 0, 0, 0);
    EXPECT_EQ(DosDateTimeFromFileTime(0), earliest);
    EXPECT_EQ(DosDateTimeFromFileTime(119600063990000000), earliest); // 1979-12-31 23:59:59
    EXPECT_EQ(DosDateTimeFromFileTime(UINT64_MAX), Dos(2107, 12, 31, 23, 59, 58));

    // Damaged words (all zero, month 15, day 31 in February, hour 31) still convert.
    EXPECT_EQ(FileTimeFromDosDateTime(0), FileTimeFromDosDateTime(earliest));
    // Day 31 in February converts like the last valid day, the 28th in 2001.
    EXPECT_EQ(FileTimeFromDosDateTime(Dos(2001, 2, 31, 0, 0, 0)),
              FileTimeFromDosDateTime(Dos(2001, 2, 28, 0, 0, 0)));
    EXPECT_EQ(FileTimeFromDosDateTime(0xFFFFFFFF), FileTimeFromDosDateTime(Dos(2107, 12, 31, 23, 59, 58)));
}

TEST(Clock, FileTimeNowCountsFrom1601)
{
    const std::uint64_t now = FileTimeNowUtc();
    const auto unixNow = static_cast<std::uint64_t>(std::time(nullptr));
    // 11644473600 is the number of seconds from 1601-01-01 to 1970-01-01.
    EXPECT_NEAR(static_cast<double>(now / TicksPerSecond - 11644473600ull),
                static_cast<double>(unixNow), 5.0);
}

TEST(Clock, ContainerTimestampIsLocalEvenSecondsInUtc)
{
    // A zone 5 h 45 min ahead of UTC: only a correct round trip through local
    // time lands near the UTC clock.
    ScopedTimeZone zone("XST-5:45");
    const std::uint64_t stamp = ContainerTimestampNow();
    const std::uint64_t now = FileTimeNowUtc();
    // The stamp is a multiple of 2 s, is not in the future, and is within 10 s of the UTC clock.
    EXPECT_EQ(stamp % (2 * TicksPerSecond), 0u);
    EXPECT_LE(stamp, now);
    EXPECT_LT(now - stamp, 10 * TicksPerSecond);

    const std::time_t stampSeconds = static_cast<std::time_t>(stamp / TicksPerSecond - 11644473600ull);
    std::tm local{};
    ASSERT_NE(localtime_r(&stampSeconds, &local), nullptr);
    // Reading the stamp back as local time confirms that the forced zone was in effect, with an
    // offset of 20700 s.
    EXPECT_EQ(local.tm_gmtoff, 5 * 3600 + 45 * 60);
    EXPECT_EQ(local.tm_sec % 2, 0);
}

TEST(Clock, TickCountFollowsSleep)
{
    const std::uint64_t before = TickCount();
    SleepMilliseconds(20);
    // 19 rather than 20 allows for millisecond rounding of the tick counter.
    EXPECT_GE(TickCount() - before, 19u);
}
