/*
 * Checks CheckTableIntegrity on a table "T" built afresh for each test. A sound table, and one
 * edited through deletes and memo changes, give an empty problem list. Each of several byte-level
 * damages to T.dat, T.idx, T.bdf or T.bif gives problems whose first one names the table and the
 * fault. Patch and Bytes rewrite and read raw bytes at offsets that count from the file's end when
 * negative. A last test runs the check on an encrypted table with the right password, with none
 * and with a wrong one.
 */
#include "ToolTestSupport.h"

#include "api/TVellDatabase.h"
#include "api/TVellTable.h"
#include "files/TDiskPlainFileSystem.h"
#include "storage/check/TableIntegrity.h"

#include <functional>

namespace filomark::tools_test {
namespace {

// Table "T" of a folder database: Name String(20), N Integer, Note Memo and
// an index on N; 30 records, each with a BLOB value.
class TableIntegrityTest : public ::testing::Test {
protected:
    static constexpr int kRecords = 30;
    // The cases treat T.dat as a header of kDataOffset bytes followed by kRecords slots of
    // kSlotSize bytes, each holding a 4-byte row identifier kRowIdOffset bytes in; truncation and
    // patching use these positions.
    static constexpr std::int64_t kDataOffset = 284 + 3 * 267;
    static constexpr std::int64_t kSlotSize = 21 + 4 + 32;
    static constexpr std::int64_t kRowIdOffset = 25;

    void SetUp() override
    {
        TVellDatabase database;
        database.SetDatabaseName("integrity");
        database.SetFolderPath(dir_.Path());
        database.Open();
        TVellTable table;
        table.SetDatabaseName("integrity");
        table.SetTableName("T");
        table.FieldDefs().Add("Name", TFieldType::ftString, 20);
        table.FieldDefs().Add("N", TFieldType::ftInteger);
        table.FieldDefs().Add("Note", TFieldType::ftMemo);
        table.IndexDefs().Add("iN", "N");
        table.CreateTable();
        table.Open();
        for (int i = 0; i < kRecords; ++i) {
            table.Append();
            table.FieldByName("Name").SetAsString("name " + std::to_string(i));
            // 7 and 30 share no factor, so N takes every value from 0 to 29 once, out of append
            // order: i = 1 gives 7, i = 5 gives 5, i = 13 gives 1. The order of the index on N
            // therefore differs from record order.
            table.FieldByName("N").SetAsInteger((i * 7) % kRecords);
            table.FieldByName("Note").SetAsString(std::string(300 + i * 40, static_cast<char>('a' + i % 26)));
            table.Post();
        }
        table.Close();
    }

    std::vector<std::string> Check()
    {
        TDiskPlainFileSystem store(dir_.Path());
        // A new file system is built on the folder for each call, so the check reads the files as
        // they stand after each patch.
        return CheckTableIntegrity(store, "T");
    }

    std::string File(const std::string& ext) const { return dir_.File("T" + ext); }

    void Patch(const std::string& ext, std::int64_t offset, const std::string& bytes)
    {
        std::string content = ReadFile(File(ext));
        // A negative offset counts back from the end: -4 on a 1000-byte file writes at byte 996.
        // replace leaves the length unchanged when the bytes fit inside the file.
        content.replace(static_cast<std::size_t>(offset < 0 ? content.size() + offset : offset), bytes.size(),
                        bytes);
        WriteFile(File(ext), content);
    }

    std::string Bytes(const std::string& ext, std::int64_t offset, std::size_t count)
    {
        const std::string content = ReadFile(File(ext));
        return content.substr(static_cast<std::size_t>(offset < 0 ? content.size() + offset : offset), count);
    }

    TempDir dir_;
};

TEST_F(TableIntegrityTest, ASoundTableHasNoProblems)
{
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(TableIntegrityTest, DeletionsAndReplacedValuesLeaveTheTableSound)
{
    {
        TVellDatabase database;
        database.SetDatabaseName("integrity");
        database.SetFolderPath(dir_.Path());
        database.Open();
        TVellTable table;
        table.SetDatabaseName("integrity");
        table.SetTableName("T");
        table.Open();
        // Five deletes from the front leave 25 records. The loop below then clears every third
        // memo, gives the rest 50 or 2000 characters, and sets N from 100 down to 76.
        for (int i = 0; i < 5; ++i) {
            table.First();
            table.Delete();
        }
        table.First();
        for (int i = 0; !table.Eof(); ++i, table.Next()) {
            table.Edit();
            if (i % 3 == 0)
                table.FieldByName("Note").Clear();
            else
                table.FieldByName("Note").SetAsString(std::string(i % 2 ? 50 : 2000, 'z'));
            table.FieldByName("N").SetAsInteger(100 - i);
            table.Post();
        }
        table.Close();
    }
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST_F(TableIntegrityTest, DamageIsReported)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* expected;  // a part of the one problem reported first
    };
    // Each case damages the files in one way. The truncation stops ten bytes short of where the
    // last slot ends, and the duplicate case copies the first slot's row identifier into the
    // second slot.
    const std::vector<Case> cases = {
        {"truncated table file",
         [&] { std::filesystem::resize_file(File(".dat"), kDataOffset + kSlotSize * kRecords - 10); },
         "records need"},
        {"table file cut inside the field headers", [&] { std::filesystem::resize_file(File(".dat"), 300); },
         "too few for its 3 field headers"},
        {"two records with one row identifier",
         [&] { Patch(".dat", kDataOffset + kSlotSize + kRowIdOffset, Bytes(".dat", kDataOffset + kRowIdOffset, 4)); },
         "both hold the row identifier"},
        {"index entries swapped",
         [&] {
             // The last array belongs to the index on N; its first two entries trade places.
             const std::int64_t at = -4 * kRecords;
             // -4 * 30 = -120 bytes from the end, which is 30 entries of 4 bytes; the first 8 of
             // those bytes are read so that their halves can trade places.
             const std::string pair = Bytes(".idx", at, 8);
             Patch(".idx", at, pair.substr(4, 4) + pair.substr(0, 4));
         },
         "index \"iN\" is out of key order"},
        {"index entry outside the table", [&] { Patch(".idx", -4, std::string("\x40\0\0\0", 4)); },
         "index \"iN\" is not a permutation"},
        {"BLOB data file emptied", [&] { std::filesystem::resize_file(File(".bdf"), 0); },
         "lies outside the BLOB data file"},
        {"BLOB directory missing", [&] { std::filesystem::remove(File(".bif")); },
         "the BLOB directory file \"T.bif\" is missing."},
        {"format version overwritten", [&] { Patch(".dat", 268, std::string(8, '\x7F')); },
         "the header carries no known format version."},
        {"table file missing", [&] { std::filesystem::remove(File(".dat")); },
         "the table file \"T.dat\" is missing."},
    };
    TempDir backup;
    constexpr auto replace = std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive;
    // A copy of the sound folder is taken once and copied back after each case, so a removed file
    // returns and every case starts from the same bytes.
    std::filesystem::copy(dir_.Path(), backup.Path(), replace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        const std::vector<std::string> problems = Check();
        ASSERT_FALSE(problems.empty());
        // rfind at 0 requires the first problem to begin with the table's name.
        EXPECT_EQ(problems.front().rfind("Table \"T\": ", 0), 0u) << problems.front();
        EXPECT_NE(problems.front().find(c.expected), std::string::npos) << problems.front();
        std::filesystem::copy(backup.Path(), dir_.Path(), replace);
    }
}

TEST_F(TableIntegrityTest, AStaleIndexFileIsNoProblem)
{
    // An index file whose counter lags behind the table is rebuilt at open.
    Patch(".idx", 0, std::string("\x01\x02\x03\x04", 4));
    // Also overwrites the last 4 bytes of the index file; neither this change nor, below, the
    // file's absence counts as a problem.
    Patch(".idx", -4, std::string("\x40\0\0\0", 4));
    EXPECT_EQ(Check(), std::vector<std::string>{});
    std::filesystem::remove(File(".idx"));
    EXPECT_EQ(Check(), std::vector<std::string>{});
}

TEST(TableIntegrityEncryptedTest, KeysAreComparedWithThePassword)
{
    TempDir dir;
    {
        TVellDatabase database;
        database.SetDatabaseName("encrypted");
        database.SetFolderPath(dir.Path());
        database.Open();
        TVellTable table;
        table.SetDatabaseName("encrypted");
        table.SetTableName("E");
        // Encrypted with the password "pw"; the check is later given that password, no password,
        // and a wrong one.
        table.Encrypted = true;
        table.Password = "pw";
        table.FieldDefs().Add("Name", TFieldType::ftString, 20);
        table.IndexDefs().Add("iName", "Name");
        table.CreateTable();
        table.Open();
        for (const char* name : {"pear", "apple", "fig"})
            table.AppendRecord({TVariant(std::string(name))});
        table.Close();
    }
    TDiskPlainFileSystem store(dir.Path());
    EXPECT_EQ(CheckTableIntegrity(store, "E", "pw"), std::vector<std::string>{});
    EXPECT_EQ(CheckTableIntegrity(store, "E"), std::vector<std::string>{});
    const std::vector<std::string> wrong = CheckTableIntegrity(store, "E", "wrong");
    ASSERT_FALSE(wrong.empty());
    EXPECT_EQ(wrong.front(), "Table \"E\": record 0 does not match its check string.");
}

} // namespace
} // namespace filomark::tools_test
