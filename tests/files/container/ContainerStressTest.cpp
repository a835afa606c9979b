/*
 * Runs a long random sequence of creates, writes, resizes, renames and deletes against one
 * container for each of several layouts, and mirrors each operation in an in-memory map of
 * expected file bytes. Step picks and applies one operation to both sides, and Verify compares the
 * reopened container with the map and runs the integrity check. The test alternates 250 steps with
 * a reopen and verify, four times. For the encrypted layouts it then scans every file in the
 * folder for the marker text and for a file name.
 */
#include "ContainerTestSupport.h"

#include "files/container/ContainerIntegrity.h"
#include "files/container/TDIRManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace filomark {
namespace {

using testing::ContainerOptions;
using testing::TempFolder;

// Planted throughout generated contents so the encrypted cases can search the raw files for a
// known plain-text sequence.
const std::string Marker = "PLAIN-TEXT-MARKER";

// One layout per instance: an empty password leaves the container unencrypted and ends the test
// before the raw-byte scan, and partLimit is passed through to the options unchanged.
struct StressCase {
    const char* label;
    std::int32_t pageSize;
    std::int32_t pagesPerExtent;
    const char* password;
    std::int64_t partLimit;
};

// Random file operations against an in-memory model of every file's bytes.
class ContainerStress : public ::testing::TestWithParam<StressCase> {
protected:
    TempFolder folder;
    std::string name = folder.File("stress.rdb");
    // Expected contents of every live file, keyed by the exact path given to the container, with
    // the "sub\\" prefix where there is one.
    std::map<std::string, std::vector<std::uint8_t>> model;
    // Fixed seed, so each instance replays the same operation sequence.
    std::mt19937 random{12345};
    int nextName = 0;

    std::vector<std::uint8_t> Content(std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // The marker goes in only where all 17 of its bytes fit: a 1500-byte buffer gets it at 0,
        // 700 and 1400, and a buffer under 17 bytes gets none.
        for (std::size_t at = 0; at + Marker.size() <= size; at += 700)
            std::copy(Marker.begin(), Marker.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    }

    std::string AnyName()
    {
        auto it = model.begin();
        // Requires a non-empty model; Step only calls this once the model holds at least ten
        // files.
        std::advance(it, static_cast<std::ptrdiff_t>(random() % model.size()));
        return it->first;
    }

    // One draw in four gives a size up to 59999 bytes, the rest stay under 3000.
    std::size_t Size() { return random() % 4 == 0 ? random() % 60000 : random() % 3000; }

    void Step(TVSingleFileSystem& c)
    {
        // Creations outweigh deletions until a few hundred files exist.
        const unsigned draw = random() % 10;
        static const unsigned others[] = {1, 2, 3, 4, 1, 5};
        // With 10 to 399 files, draws 0-3 create and draws 4-9 map through others to write,
        // delete, write, write, resize, rename. From 400 files on, draws 0-3 become write, write,
        // resize, rename, so creation stops. Below ten files every step creates, so deletes never
        // empty the model.
        const unsigned op = model.size() < 10 || (draw < 4 && model.size() < 400) ? 0 : others[draw % 6];
        if (op == 0) {
            const std::string file = (random() % 3 == 0 ? "sub\\f" : "f") + std::to_string(nextName++) + ".dat";
            auto bytes = Content(Size());
            testing::PutFile(c, file, bytes);
            model[file] = std::move(bytes);
            return;
        }
        const std::string file = AnyName();
        auto& bytes = model[file];
        if (op == 1 || op == 2) {  // write somewhere, perhaps past the end
            // The offset can lie up to 4999 bytes past the current end, so some writes leave a
            // gap.
            const std::size_t at = random() % (bytes.size() + 5000);
            const auto data = Content(Size() / 2 + 1);
            const int h = c.FileOpen(file, 2);
            ASSERT_GT(h, 0) << file;
            c.FileSeek(h, 0, static_cast<std::int64_t>(at));
            ASSERT_EQ(c.FileWrite(h, data.data(), static_cast<std::int64_t>(data.size())),
                      static_cast<std::int64_t>(data.size()));
            c.FileClose(h);
            // The model zero-fills any gap, so the container must read those bytes back as zeros.
            if (bytes.size() < at + data.size())
                bytes.resize(at + data.size(), 0);
            std::copy(data.begin(), data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 3) {  // resize
            // Half the resizes shrink to any size from zero up to the current one, and the rest
            // grow by up to 8999 bytes.
            const std::size_t size = random() % 2 ? random() % (bytes.size() + 1) : bytes.size() + random() % 9000;
            const int h = c.FileOpen(file, 2);
            ASSERT_EQ(c.FileSetSize(h, static_cast<std::int64_t>(size)), static_cast<std::int64_t>(size));
            c.FileClose(h);
            bytes.resize(size, 0);
        } else if (op == 4) {  // rename
            const std::string target = "r" + std::to_string(nextName++) + ".dat";
            ASSERT_TRUE(c.FileRename(file, target)) << file;
            // The std::map insertion leaves the bytes reference valid, so the contents are moved
            // before the old key is erased.
            model[target] = std::move(bytes);
            model.erase(file);
        } else {
            ASSERT_TRUE(c.FileDelete(file)) << file;
            model.erase(file);
        }
    }

    void Verify(TVSingleFileSystem& c)
    {
        EXPECT_EQ(CheckContainerIntegrity(c), std::vector<std::string>{});
        for (const auto& [file, bytes] : model)
            ASSERT_EQ(testing::GetFile(c, file), bytes) << file;
        // The extra live entry is the "sub" folder created before the first step.
        EXPECT_EQ(c.Directory().Array().LiveCount(), static_cast<std::int32_t>(model.size()) + 1);
    }
};

TEST_P(ContainerStress, RandomOperationsMatchTheModelAcrossReopens)
{
    const StressCase& p = GetParam();
    ContainerOptions options;
    options.pageSize = p.pageSize;
    options.pagesPerExtent = p.pagesPerExtent;
    options.password = p.password;
    options.partLimit = p.partLimit;
    auto c = testing::NewContainer(name, options);
    ASSERT_TRUE(c->ForceDirectories("sub"));
    // Each round ends with a reopen, so Verify checks what was stored rather than what the open
    // instance kept in memory.
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 250; ++i) {
            Step(*c);
            // A failed ASSERT inside Step only returns from Step, so the test has to stop here
            // itself.
            if (HasFatalFailure())
                return;
        }
        c.reset();
        c = testing::OpenContainer(name, p.password);
        Verify(*c);
        if (HasFatalFailure())
            return;
    }
    c.reset();
    EXPECT_EQ(CheckContainerIntegrity(name, p.password), std::vector<std::string>{});
    if (std::string(p.password).empty())
        return;
    // Nothing written in plain text reaches the disk: neither contents nor names.
    std::vector<std::uint8_t> raw;
    // With a part limit the container may span several files in the folder, so all of them are
    // joined before searching.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        const auto part = testing::ReadFileBytes(entry.path().string());
        raw.insert(raw.end(), part.begin(), part.end());
    }
    EXPECT_EQ(std::search(raw.begin(), raw.end(), Marker.begin(), Marker.end()), raw.end());
    // Deletes only happen with ten or more files, so the model is never empty here.
    const std::string someName = model.begin()->first;
    EXPECT_EQ(std::search(raw.begin(), raw.end(), someName.begin(), someName.end()), raw.end());
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContainerStress,
                         ::testing::Values(StressCase{"Normal", 4096, 8, "", -1},
                                           StressCase{"Compact", 600, 2, "", -1},
                                           StressCase{"SinglePageExtents", 600, 1, "", -1},
                                           StressCase{"OddGeometry", 700, 3, "", -1},
                                           StressCase{"Encrypted", 4096, 8, "stress-password", -1},
                                           StressCase{"EncryptedCompactParts", 600, 2, "pw", 1 << 20}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace filomark
