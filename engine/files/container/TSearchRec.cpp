/*
 * Helpers for container directory searches: converting stored UTC file times into the local DOS
 * date and time a search reports, and matching names against wildcard masks with ASCII case
 * folding.
 */
#include "files/container/TSearchRec.h"

#include "platform/Clock.h"

#include <ctime>

namespace filomark {

namespace {

bool SameLetter(char a, char b)
{
    if (a == b)
        return true;
    // Only ASCII A to Z are folded; every other byte must match exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
}

} // namespace

std::uint32_t LocalDosDateTime(std::uint64_t fileTimeUtc)
{
    constexpr std::uint64_t TicksPerSecond = 10000000;
    constexpr std::uint64_t UnixEpochTicks = 116444736000000000ULL;
    // Times before UnixEpochTicks cannot become a time_t here, so they are converted without any
    // local offset.
    if (fileTimeUtc < UnixEpochTicks)
        return platform::DosDateTimeFromFileTime(fileTimeUtc);
    const auto unixTime = static_cast<std::time_t>((fileTimeUtc - UnixEpochTicks) / TicksPerSecond);
    std::tm local{};
    if (!localtime_r(&unixTime, &local))
        return platform::DosDateTimeFromFileTime(fileTimeUtc);
    // tm_gmtoff is the local offset in seconds east of UTC for that instant; it is scaled to ticks
    // and added.
    const std::int64_t offset = static_cast<std::int64_t>(local.tm_gmtoff) * static_cast<std::int64_t>(TicksPerSecond);
    return platform::DosDateTimeFromFileTime(
        static_cast<std::uint64_t>(static_cast<std::int64_t>(fileTimeUtc) + offset));
}

bool MatchesContainerMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*")
        return true;
    // Greedy match with one backtracking point: linear in practice, never exponential.
    std::size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            // Remembers the latest star and the name position where it began. On a later mismatch
            // the star absorbs one more character and matching resumes after it. For example, mask
            // a*c against abbc retries with the star taking b, then bb.
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so a* matches a.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace filomark
