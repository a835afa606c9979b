/*
 * Test helpers for the container suites: a per-test scratch folder, whole-file byte reads and
 * writes on disk, seeded random buffers, and wrappers that create or reopen a TVSingleFileSystem
 * and move whole files in and out through handles. NewContainer takes its geometry, password and
 * part limit from ContainerOptions, while OpenContainer always passes 4096-byte pages and eight
 * pages per extent. PutFile and GetFile each open, transfer and close a handle of their own.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace filomark::testing {

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // Outside a running test there is no test info, and the name falls back to fixed
        // placeholders.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("filomark-container-") + (info ? info->test_suite_name() : "x") + "-" +
                           (info ? info->name() : "y") + "-" + std::to_string(std::random_device{}());
        // Parameterized suite and test names contain '/', which would otherwise add path levels to
        // the folder name.
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The random suffix keeps repeated or concurrent runs of one test from sharing a folder.
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Removal errors are swallowed so the destructor never throws.
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

} // namespace filomark::testing

#include "files/container/TVSingleFileSystem.h"

#include <memory>

namespace filomark::testing {

struct ContainerOptions {
    std::int32_t pageSize = 4096;
    std::int32_t pagesPerExtent = 8;
    std::string password;
    std::int64_t partLimit = -1;
    bool inMemory = false;
};

inline std::unique_ptr<TVSingleFileSystem> NewContainer(const std::string& path, const ContainerOptions& o = {})
{
    // Every field of the options is passed through, and CreateAccess asks for a new container at
    // that path.
    return std::make_unique<TVSingleFileSystem>(path, o.partLimit, o.pagesPerExtent, o.pageSize, o.inMemory,
                                                o.password, TVSingleFileSystem::CreateAccess);
}

inline std::unique_ptr<TVSingleFileSystem> OpenContainer(const std::string& path, const std::string& password = {},
                                                         std::uint16_t access = 0x22)
{
    // The geometry arguments here are fixed at 4096 and 8, whatever the file was created with.
    return std::make_unique<TVSingleFileSystem>(path, -1, 8, 4096, false, password, access);
}

// Writes a whole file through a fresh handle.
inline void PutFile(TVSingleFileSystem& c, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const int h = c.FileOpen(name, TVSingleFileSystem::CreateAccess);
    // A failure returns from PutFile only, and the caller must check HasFatalFailure to stop.
    ASSERT_GT(h, 0);
    ASSERT_EQ(c.FileWrite(h, bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(bytes.size()));
    c.FileClose(h);
}

inline std::vector<std::uint8_t> GetFile(TVSingleFileSystem& c, const std::string& name)
{
    const int h = c.FileOpen(name, 0x40);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return a value; a failed open
    // gives an empty vector.
    EXPECT_GT(h, 0);
    if (h <= 0)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.FileGetSize(h)));
    EXPECT_EQ(c.FileRead(h, bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(bytes.size()));
    c.FileClose(h);
    return bytes;
}

inline std::int32_t ReadLE32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to unsigned before the 24-bit shift, so a byte of 0x80 or more sets
    // the sign bit without undefined behaviour. Bytes 01 00 00 80 read as INT32_MIN + 1.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(b[at + 3]) << 24));
}

} // namespace filomark::testing
