/*
 * Checks that AvailablePhysicalMemory is nonzero and no larger than the total physical memory,
 * taken as the sysconf page count times the page size.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

using filomark::platform::AvailablePhysicalMemory;

TEST(Memory, AvailableMemoryIsPlausible)
{
    const std::uint64_t available = AvailablePhysicalMemory();
    const auto total = static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) *
                       static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
}
