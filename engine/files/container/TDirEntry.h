#pragma once

#include "files/container/ContainerPassword.h"

#include <cstdint>
#include <string>

namespace filomark {

// One file or folder of the container: a 512-byte directory entry.
struct TDirEntry {
    static constexpr std::size_t Size = 512;
    static constexpr std::size_t NameFieldSize = 288;
    static constexpr std::size_t MaxNameLength = 259;
    static constexpr std::uint32_t FolderAttribute = 16;

    std::int32_t firstMapPageNo = -1;
    std::int64_t size = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t lastWriteTime = 0;
    std::uint64_t lastAccessTime = 0;
    std::uint32_t attributes = 0;
    std::int32_t parent = -1;
    PasswordBlock password;
    bool isFolder = false;
    bool deleted = false;
    bool encrypted = false;
    std::string name;

    void Serialize(std::uint8_t* image) const;
    static TDirEntry Parse(const std::uint8_t* image);
};

// A name longer than 260 bytes is cut to 259, never inside a UTF-8 sequence.
std::string CutEntryName(const std::string& name);

} // namespace filomark
