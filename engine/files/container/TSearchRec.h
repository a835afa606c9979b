#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// One result of a directory search inside the container, and the search state.
struct TSearchRec {
    std::uint32_t time = 0;  // last write time as DOS date (high word) and time
    std::int32_t size = 0;   // low 32 bits of the file size
    std::uint32_t attr = 0;
    std::string name;
    std::uint64_t creationTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint64_t lastWriteTime = 0;

    std::vector<std::int32_t> matches;
    std::size_t next = 0;
};

// Directory search results.
enum : int {
    srFound = 0,
    srBadPath = -2,
    srNoMoreFiles = -5,
};

// A stored UTC file time as the local DOS date and time a search reports.
std::uint32_t LocalDosDateTime(std::uint64_t fileTimeUtc);

// Container wildcard match: "*.*" matches everything, "*" any run of
// characters, "?" one character; letters match regardless of case.
bool MatchesContainerMask(const std::string& name, const std::string& mask);

} // namespace filomark
