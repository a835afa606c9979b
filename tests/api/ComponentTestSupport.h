#pragma once

#include "api/TVellDatabase.h"
#include "api/TVellDatabaseManager.h"
#include "api/TVellSession.h"
#include "api/TVellTable.h"
#include "errors/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace filomark::api_test {

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("filomark-api-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Table names unique within the test run (the memory database lives as
// long as the process).
inline std::string UniqueName(const std::string& stem)
{
    static std::atomic<int> serial{0};
    return stem + std::to_string(serial++);
}

// Expects fn to raise an engine error whose text is exactly message.
template <typename Fn>
void ExpectMessage(Fn fn, const std::string& message)
{
    try {
        fn();
        ADD_FAILURE() << "no error; expected: " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// A database component on a fresh folder (or the memory database).
struct TestDatabase {
    explicit TestDatabase(bool memory)
    {
        name = UniqueName("Db");
        database.SetDatabaseName(name);
        if (memory) {
            database.SetInMemory(true);
            database.SetDatabaseName("MEMORY");
            name = "MEMORY";
        } else {
            database.SetFolderPath(dir.Path());
        }
        database.SetConnected(true);
    }
    TempDir dir;
    TVellDatabase database{"Db"};
    std::string name;
};

// Points a table at a database.
inline void Bind(TVellTable& table, const TestDatabase& db, const std::string& tableName)
{
    table.SetDatabaseName(db.name);
    table.SetTableName(tableName);
}

} // namespace filomark::api_test
