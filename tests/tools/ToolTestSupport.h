/*
 * Small helpers for the tool tests: a temporary folder that removes itself, and binary whole-file
 * read and write.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace filomark::tools_test {

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
        // The process id keeps concurrent test processes apart, and the atomic counter separates
        // folders within one process. remove_all first clears any folder left by an earlier
        // process with the same id.
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("filomark-tools-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Not copyable, so no two objects delete the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    // Binary mode writes the bytes unchanged; the temporary stream replaces the file's content and
    // closes it before the function returns.
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace filomark::tools_test
