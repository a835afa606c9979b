#include "platform/Memory.h"

#include <unistd.h>

#include <fstream>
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

} // namespace

std::uint64_t AvailablePhysicalMemory()
{
    if (const std::uint64_t available = MemAvailableFromProc())
        return available;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

} // namespace filomark::platform
