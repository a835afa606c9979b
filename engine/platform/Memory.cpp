#include "platform/Memory.h"

#include "platform/Clock.h"

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace filomark::platform {

namespace {

// MemAvailable in bytes, or 0 when the kernel does not report it.
std::uint64_t MemAvailableFromProc()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kilobytes = 0;
        if (fields >> name >> kilobytes && name == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

std::uint64_t ReadAvailablePhysicalMemory()
{
    if (const std::uint64_t available = MemAvailableFromProc())
        return available;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace

std::uint64_t AvailablePhysicalMemory()
{
    // Every table and query result that opens asks; reading the kernel's
    // figures cost more than the rest of opening a loaded table, and the
    // figure a second old serves as well.
    constexpr std::uint64_t kRefreshMs = 1000;
    static std::mutex lock;
    static std::uint64_t value = 0;
    static std::uint64_t readAt = 0;
    static bool known = false;
    const std::lock_guard<std::mutex> guard(lock);
    const std::uint64_t now = TickCount();
    if (!known || now - readAt >= kRefreshMs) {
        value = ReadAvailablePhysicalMemory();
        readAt = now;
        known = true;
    }
    return value;
}

} // namespace filomark::platform
