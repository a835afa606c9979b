#pragma once

#include <cstdint>

namespace filomark::platform {

// Physical memory available to new allocations, in bytes (MemAvailable).
std::uint64_t AvailablePhysicalMemory();

} // namespace filomark::platform
