#pragma once

#include "files/container/ContainerPassword.h"

#include <array>
#include <cstdint>

namespace filomark {

// The 256-byte header at stream offset 0 (page 0 is reserved for it).
struct ContainerHeader {
    static constexpr std::size_t Size = 256;

    std::int32_t pageSize = 0;
    std::int32_t pagesPerExtent = 0;
    std::int32_t firstExtentPage = 1;
    std::int32_t gamPageCount = 0;
    std::int32_t pfsPageCount = 0;
    std::int32_t dirPageCount = 0;
    std::int32_t firstDirPage = 0;
    std::int32_t dirEntryCount = 0;
    std::int32_t pageCount = 1;
    PasswordBlock password;
    bool encrypted = false;

    // The image with magic, version and checksum filled in.
    std::array<std::uint8_t, Size> Serialize() const;
    // False when the magic or the checksum does not match.
    static bool Parse(const std::uint8_t* image, ContainerHeader& header);
};

} // namespace filomark
