/*
 * Case-folds file names and splits and tests their extensions for the stores. LowerFileName sends
 * pure ASCII through a byte-wise lowering and anything else through one shared ICU root-locale
 * case map. It falls back to ASCII lowering when ICU cannot open the map or reports an error.
 * SameFileName, MatchesExtensionMask and AddNameOnce all compare through it, so every
 * case-insensitive test here folds the same way.
 */
#include "files/FileNames.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>

namespace filomark {

namespace {

std::string LowerAscii(std::string_view name)
{
    // Only A to Z change; bytes of 0x80 and above pass through untouched, so UTF-8 sequences stay
    // intact.
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct CaseMapCloser {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One root-locale case map for the process; ICU allows concurrent use of a
// const map, so no lock is needed.
const UCaseMap* RootCaseMap()
{
    // The lambda runs once, on the first call; if ICU cannot open the map, the stored pointer is
    // null and every later call returns null, which sends callers to ASCII lowering.
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* created = ucasemap_open("", 0, &status);
        if (U_FAILURE(status)) {
            ucasemap_close(created);
            created = nullptr;
        }
        return std::unique_ptr<UCaseMap, CaseMapCloser>(created);
    }();
    return map.get();
}

} // namespace

std::string LowerFileName(std::string_view name)
{
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const UCaseMap* map = ascii ? nullptr : RootCaseMap();
    if (!map)
        return LowerAscii(name);

    // Lowering can change the UTF-8 length, so the first buffer has 8 spare bytes. On overflow ICU
    // reports the needed length, and the buffer is resized to that length plus one for the second
    // pass.
    std::string out(name.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), name.data(),
                                 static_cast<int32_t>(name.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status))
            break;
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return LowerAscii(name);
}

bool SameFileName(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    return LowerFileName(a) == LowerFileName(b);
}

std::string ExtractExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string WithoutExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool MatchesExtensionMask(std::string_view name, std::string_view ext)
{
    if (ext.empty())
        return true;
    const std::string lowerName = LowerFileName(name);
    const std::string lowerExt = LowerFileName(ext);
    return lowerName.size() >= lowerExt.size() &&
           lowerName.compare(lowerName.size() - lowerExt.size(), lowerExt.size(), lowerExt) == 0;
}

void AddNameOnce(std::vector<std::string>& list, const std::string& name)
{
    const std::string lowered = LowerFileName(name);
    for (const auto& present : list) {
        if (LowerFileName(present) == lowered)
            return;
    }
    list.push_back(name);
}

} // namespace filomark
