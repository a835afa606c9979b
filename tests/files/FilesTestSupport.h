/*
 * Helpers shared by the file tests. They give each test its own temporary folder, a repeatable
 * byte pattern to write and compare, and whole-file disk reads and writes that go around the
 * stores under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace filomark::testsupport {

// A fresh folder per test, removed with everything in it afterwards.
class TempFolder {
public:
    // mkdtemp replaces the XXXXXX in place, which is why the mutable buffer of the string is
    // passed. TMPDIR is used only when it is set and not empty.
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/filomark-files-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Owner permissions are added back first, so folders a test made unreadable can still be
        // emptied. Errors are collected in an error_code because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Without the trailing '/', as a user would type it.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The same size and seed always give the same bytes. The 32-bit state starts at seed times a
// constant plus 12345 and advances once per byte. Each byte takes bits 16 to 23 of the new state,
// with the arithmetic wrapping modulo 2^32.
inline std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed = 1)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

inline void WriteDiskFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // trunc replaces any earlier content, so the file holds exactly these bytes afterwards.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadDiskFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator copies raw bytes without skipping whitespace. A file that cannot be
    // opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace filomark::testsupport
