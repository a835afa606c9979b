#pragma once

#include <cstdint>

namespace filomark::platform {

// Milliseconds from a monotonic clock; only differences are meaningful.
std::uint64_t TickCount();

// Sleeps the calling thread for the given milliseconds.
void SleepMilliseconds(std::uint32_t milliseconds);

// Windows file time: 100 ns ticks since 1 January 1601 UTC.
std::uint64_t FileTimeNowUtc();

// DOS date (high 16 bits) and time (low 16 bits), two-second resolution.
std::uint32_t DosDateTimeFromFileTime(std::uint64_t fileTime);
std::uint64_t FileTimeFromDosDateTime(std::uint32_t dosDateTime);

// The local clock at two-second resolution, as the container stores times:
// now in local time, truncated through DOS date-time, converted to UTC.
std::uint64_t ContainerTimestampNow();

} // namespace filomark::platform
