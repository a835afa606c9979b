// Record throughput of one catalogue-like table through the data manager:
// insert N records (integer key, a 70-byte and a 200-byte string, a date) with a
// unique index on the key and an index on the first string, read them all back
// in the order of each index, then delete half of them at random. Prints records
// per second for each phase and the peak resident memory against the data size,
// for a folder store and for a container store.
//
// Each repetition runs in a child process of its own so that its peak resident
// set (VmHWM) is its own; the medians of the repetitions are printed.
//
//   bench_storage [--quick] [--records N] [--runs N] [--hint N] [--dir FOLDER] [--store folder|container|both]
//
// --hint is the record count the cursor announces to the data manager (it sizes
// the record cache); the default is a cursor's own default.

#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryPlainFileSystem.h"
#include "files/TPFSManager.h"
#include "storage/ByteIO.h"
#include "storage/IDataManagerClient.h"
#include "storage/TTableFileAccess.h"
#include "storage/TVellDataManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace filomark;
namespace fs = std::filesystem;

namespace {

// Each repetition builds its own table through TVellDataManager on a TTableFileAccess whose first
// store is a disk folder or a container file, with a memory store beside it. RunTable creates,
// inserts, reads in both index orders, deletes and disconnects, timing each phase into a
// RunResult. RunIsolated forks a child that runs RunTable and writes the RunResult raw into a
// pipe. main runs the chosen stores for the requested repetitions, and Report prints per-column
// medians. The field numbers here are the column positions in CreateTable's list and must follow
// that order.
constexpr std::int32_t kKey = 0, kTitle = 1, kUrl = 2, kAdded = 3;
// These widths must match the String sizes given to CreateTable; RecordImage copies at most this
// many bytes of each string.
constexpr std::int32_t kTitleSize = 70, kUrlSize = 200;
// Raw payload of one row: the key, both strings at full width, the date.
constexpr std::int64_t kPayloadBytes = 4 + kTitleSize + kUrlSize + 4;

// Defaults apply when no flag overrides them; ParseOptions writes into one instance.
struct Options {
    std::int32_t records = 100000;
    int runs = 3;
    fs::path dir = fs::temp_directory_path();
    bool folder = true;
    bool container = true;
    std::int32_t hint = 1000;  // what a cursor tells the data manager unless set otherwise
};

// What one repetition reports back to the parent. Plain doubles, so the pipe
// carries it as bytes.
struct RunResult {
    double insertPerSecond = 0;
    double readKeyPerSecond = 0;
    double readTitlePerSecond = 0;
    double deletePerSecond = 0;
    double closeSeconds = 0;
    // The data manager's slot size, which Report multiplies by the record count to get the raw
    // slot data size.
    double slotBytes = 0;
    double baselineKiB = 0;  // VmRSS before the table is created
    double peakKiB = 0;      // VmHWM at the end
    // Set to 1 only when both index reads were complete, the key order held, the count after
    // deletes matched and the checksum is non-zero. A zeroed struct, as returned on any early
    // failure, therefore reads as failed.
    double ok = 0;
};

// The client the table is connected with: persistent, writable and password-less. Its only setting
// is the record count hint.
class BenchClient : public IDataManagerClient {
public:
    explicit BenchClient(std::int32_t hint) : hint_(hint) {}
    bool ClientInMemory() const override { return false; }
    bool ClientTemporary() const override { return false; }
    bool ClientReadOnly() const override { return false; }
    void ClientMakeReadOnly() override {}
    std::string ClientPassword() const override { return {}; }
    std::int32_t ClientRecordCountHint() const override { return hint_; }

private:
    std::int32_t hint_;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Finds the line that starts with the field name followed by a colon and returns its number; atof
// stops at the " kB" suffix, so "VmRSS:   12345 kB" yields 12345. Returns 0 when the field or the
// file is missing.
double StatusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atof(line.c_str() + length + 1);
    return 0;
}

// Catalogue-like text: titles made of words, URLs made of a host and a path.
class RowMaker {
public:
    explicit RowMaker(std::uint32_t seed) : random_(seed) {}

    std::string Title()
    {
        std::string title;
        // Three to ten words, but the loop stops once the title reaches kTitleSize, and the substr
        // below cuts the last word at 70 characters.
        const int words = 3 + static_cast<int>(random_() % 8);
        for (int i = 0; i < words && title.size() < static_cast<std::size_t>(kTitleSize); ++i) {
            if (!title.empty())
                title += ' ';
            title += Word();
        }
        if (!title.empty())
            title[0] = static_cast<char>(title[0] - 'a' + 'A');
        return title.substr(0, kTitleSize);
    }

    std::string Url()
    {
        static const char* const hosts[] = {"www.example.com", "docs.example.org", "news.example.net",
                                            "wiki.example.org", "blog.example.com", "files.example.net"};
        std::string url = "https://";
        url += hosts[random_() % std::size(hosts)];
        // Two to seven path segments, so most URLs stay well under the 200-byte width.
        const int depth = 2 + static_cast<int>(random_() % 6);
        for (int i = 0; i < depth; ++i)
            url += '/' + Word();
        url += "/page-" + std::to_string(random_() % 100000) + ".html";
        return url.substr(0, kUrlSize);
    }

    // Day numbers from 730000 to 738999.
    std::int32_t Day() { return 730000 + static_cast<std::int32_t>(random_() % 9000); }
    // Draws the random delete positions from the same generator that made the rows.
    std::uint32_t Next() { return random_(); }

private:
    std::string Word()
    {
        static const char* const words[] = {
            "the",     "of",      "and",     "guide",  "manual", "notes",   "linux",   "archive", "history",
            "music",   "photo",   "travel",  "recipe", "review", "report",  "project", "design",  "garden",
            "science", "library", "network", "summer", "winter", "journal", "letters", "collection"};
        // Skewed toward the first words, as real titles are.
        const std::size_t a = random_() % std::size(words), b = random_() % std::size(words);
        // The minimum of two uniform picks makes index 0 the likeliest: it is chosen with chance
        // 51/676 (about 7.5%), against 1/676 for the last word.
        return words[std::min(a, b)];
    }

    std::mt19937 random_;
};

// A single slot-sized buffer, laid out by the data manager's own offsets, refilled for each row
// and passed to InsertRecord. It holds a reference to dm and must not outlive it.
class RecordImage {
public:
    explicit RecordImage(const TVellDataManager& dm) : dm_(dm), bytes_(static_cast<std::size_t>(dm.SlotSize()), 0) {}

    void Fill(std::int32_t rowId, std::int32_t key, const std::string& title, const std::string& url, std::int32_t day)
    {
        std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});  // every null flag clear
        storage_bytes::PutI32(At(kKey), key);
        // A shorter string leaves zero bytes after it from the clear above; a longer one is cut at
        // the column width.
        std::memcpy(At(kTitle), title.data(), std::min<std::size_t>(title.size(), kTitleSize));
        std::memcpy(At(kUrl), url.data(), std::min<std::size_t>(url.size(), kUrlSize));
        storage_bytes::PutI32(At(kAdded), day);
        // The row identifier goes at RowIdOffset, apart from the field offsets.
        storage_bytes::PutI32(bytes_.data() + dm_.RowIdOffset(), rowId);
    }
    const std::uint8_t* Data() const { return bytes_.data(); }

private:
    std::uint8_t* At(std::int32_t field) { return bytes_.data() + dm_.FieldOffset(field); }

    const TVellDataManager& dm_;
    std::vector<std::uint8_t> bytes_;
};

// Reads every record in the order of an index; false when the order is wrong.
bool ReadInIndexOrder(TVellDataManager& dm, std::int32_t indexNo, bool byKey, std::uint64_t& checksum)
{
    // The index is built inside the timed span, so the read rates include building it.
    dm.BuildIndex(indexNo);
    // Iterates over its own copy of the index's record numbers.
    const std::vector<std::int32_t> records = dm.Index(indexNo).Records;
    std::int32_t previousKey = INT32_MIN;
    for (const std::int32_t recordNo : records) {
        const std::uint8_t* slot = dm.GetRecord(recordNo);
        const std::int32_t key = storage_bytes::GetI32(slot + dm.FieldOffset(kKey));
        if (byKey) {
            // The key index is unique, so keys must rise strictly; an equal or lower key fails.
            // Titles repeat, so the title pass only adds to the checksum.
            if (key <= previousKey)
                return false;
            previousKey = key;
        }
        // Mixing the key with the first title byte makes wrong or empty slots likely to change the
        // sum, and the use keeps the reads from being optimised away.
        checksum += static_cast<std::uint32_t>(key) + slot[dm.FieldOffset(kTitle)];
    }
    // The read also fails when the index lists a different number of records than the table holds.
    return static_cast<std::int32_t>(records.size()) == dm.RecordCount();
}

RunResult RunTable(TTableFileAccess& access, std::int32_t records, std::int32_t hint, std::uint32_t seed)
{
    RunResult result;
    // The baseline is taken before the table exists, so Report's growth covers the table and its
    // caches.
    result.baselineKiB = StatusKiB("VmRSS");
    BenchClient client(hint);
    {
        TVellDataManager creator("Catalogue", access);
        creator.CreateTable({TFieldDefinition{"Id", ftInteger, 0, true}, TFieldDefinition{"Title", ftString, kTitleSize},
                             TFieldDefinition{"Url", ftString, kUrlSize}, TFieldDefinition{"Added", ftDate}},
                            {TIndexDefinition{"ById", "Id", ixUnique, "", ""},
                             TIndexDefinition{"ByTitle", "Title", 0, "", ""}});
    }
    TVellDataManager dm("Catalogue", access);
    if (dm.ConnectDataset(&client) != TVellDataManager::kOpenOk)
        return result;
    result.slotBytes = dm.SlotSize();
    const std::int32_t byId = dm.FindIndex("ById"), byTitle = dm.FindIndex("ByTitle");

    // Keys are handed out in a shuffled order so the key index is not just appended to.
    std::vector<std::int32_t> keys(static_cast<std::size_t>(records));
    // Keys run from 1 to records, then are shuffled.
    for (std::int32_t i = 0; i < records; ++i)
        keys[static_cast<std::size_t>(i)] = i + 1;
    RowMaker maker(seed);
    // A separate generator seeded alike shuffles the keys, so the shuffle does not change the row
    // contents RowMaker produces.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));

    // Rows are made as they go (holding them all would count in the peak
    // memory); only the engine's part is timed.
    RecordImage image(dm);
    double insertSeconds = 0;
    // Only InsertRecord is timed; making and filling each row stays outside insertSeconds.
    for (std::int32_t i = 0; i < records; ++i) {
        const std::string title = maker.Title();
        const std::string url = maker.Url();
        const std::int32_t day = maker.Day();
        image.Fill(i + 1, keys[static_cast<std::size_t>(i)], title, url, day);
        const auto start = std::chrono::steady_clock::now();
        dm.InsertRecord(image.Data(), -1);
        insertSeconds += Seconds(start);
    }
    auto start = std::chrono::steady_clock::now();
    // The flush is charged to insertion, so buffered writes count in the insert rate.
    dm.FlushBuffers();
    insertSeconds += Seconds(start);
    // Swapping with an empty vector frees the key storage before the read phases, whereas clear
    // would keep its capacity.
    std::vector<std::int32_t>().swap(keys);
    result.insertPerSecond = records / insertSeconds;

    std::uint64_t checksum = 0;
    start = std::chrono::steady_clock::now();
    bool ok = ReadInIndexOrder(dm, byId, true, checksum);
    result.readKeyPerSecond = records / Seconds(start);
    start = std::chrono::steady_clock::now();
    ok = ReadInIndexOrder(dm, byTitle, false, checksum) && ok;
    result.readTitlePerSecond = records / Seconds(start);

    // With 100000 records, 50000 deletes.
    const std::int32_t toDelete = records / 2;
    start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < toDelete; ++i)
        dm.zkDeleteRecord(-1, static_cast<std::int32_t>(maker.Next() % static_cast<std::uint32_t>(dm.RecordCount())));
    dm.FlushBuffers();
    result.deletePerSecond = toDelete / Seconds(start);
    ok = ok && dm.RecordCount() == records - toDelete;

    start = std::chrono::steady_clock::now();
    // Disconnecting is timed on its own and reported as close seconds.
    dm.DisconnectDataset(&client);
    result.closeSeconds = Seconds(start);
    // VmHWM is read after disconnect, so the peak covers everything the run held.
    result.peakKiB = StatusKiB("VmHWM");
    // && binds tighter than ?:, so ok is 1 only when both hold.
    result.ok = ok && checksum != 0 ? 1 : 0;
    return result;
}

RunResult RunFolder(const fs::path& dir, std::int32_t records, std::int32_t hint, std::uint32_t seed)
{
    // The folder store comes first in the access object and the memory store named MEMORY second;
    // RunContainer uses the same layout.
    TDiskPlainFileSystem folder(dir.string());
    TMemoryPlainFileSystem memory("MEMORY");
    TTableFileAccess access(&folder, &memory);
    return RunTable(access, records, hint, seed);
}

RunResult RunContainer(const fs::path& dir, std::int32_t records, std::int32_t hint, std::uint32_t seed)
{
    const std::string container = (dir / "catalogue.vdb").string();
    TPFSManager& manager = TPFSManager::Instance();
    // Any failure to create or open the container returns a zeroed result, which Report shows as
    // failed.
    if (!manager.CreateDatabaseFile(container, "", dfmNormal, false))
        return {};
    bool readOnly = false;
    TAbstractPlainFileSystem* store = manager.GetPFSHandle(container, "", dfmNormal, false, readOnly, fsmContainer);
    // A store that comes back read-only counts as a failure.
    if (store == nullptr || readOnly)
        return {};
    TMemoryPlainFileSystem memory("MEMORY");
    TTableFileAccess access(store, &memory);
    RunResult result = RunTable(access, records, hint, seed);
    // The container is released only after RunTable has disconnected its data manager.
    manager.ReleasePFS(container);
    return result;
}

// Runs one repetition in a child process and collects its result.
RunResult RunIsolated(bool container, const Options& options, int run)
{
    // The parent's pid, the run number and a store letter make the directory unique per bench
    // process and repetition; it is removed before and after the run.
    const fs::path dir = options.dir / ("filomark-storage-bench-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(run) + (container ? "-c" : "-f"));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    // Each child starts from the parent's memory image, so its VmHWM and baseline measure only
    // that child's process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        RunResult result;
        try {
            // The seed depends only on the run number, so folder and container runs with the same
            // number get identical rows and keys.
            const std::uint32_t seed = 20240 + static_cast<std::uint32_t>(run);
            result = container ? RunContainer(dir, options.records, options.hint, seed)
                               : RunFolder(dir, options.records, options.hint, seed);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "run failed: %s\n", e.what());
        }
        // The struct is sent as raw bytes; an exception or early return leaves it zeroed and
        // therefore failed.
        const ssize_t written = ::write(channel[1], &result, sizeof result);
        ::_exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    ::close(channel[1]);
    RunResult result;
    // A failed fork or a short read (the child died or failed to write) yields a zeroed, failed
    // result. The write end was closed just above, so a dead child gives end-of-file instead of a
    // hang.
    if (child < 0 || ::read(channel[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
        result = {};
    ::close(channel[0]);
    // Reaps the child so that no zombie processes pile up across repetitions.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    fs::remove_all(dir);
    return result;
}

// Sorts in place by one field and takes the upper middle: index 1 of 3 runs, index 2 of 4. Each
// call re-sorts, so the medians of different fields can come from different runs.
double Median(std::vector<RunResult>& runs, double RunResult::*field)
{
    std::sort(runs.begin(), runs.end(), [field](const RunResult& a, const RunResult& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
}

void Report(const char* storeName, std::vector<RunResult> runs, std::int32_t records)
{
    // One failed run fails the whole store's line.
    const bool ok = std::all_of(runs.begin(), runs.end(), [](const RunResult& r) { return r.ok != 0; });
    if (!ok) {
        std::printf("%-10s  FAILED (a run did not complete or read back wrongly)\n", storeName);
        return;
    }
    const double insert = Median(runs, &RunResult::insertPerSecond);
    const double readKey = Median(runs, &RunResult::readKeyPerSecond);
    const double readTitle = Median(runs, &RunResult::readTitlePerSecond);
    const double remove = Median(runs, &RunResult::deletePerSecond);
    const double close = Median(runs, &RunResult::closeSeconds);
    const double peak = Median(runs, &RunResult::peakKiB) / 1024.0;
    // Peak and baseline medians are taken separately, so growth is the difference of two medians,
    // not the median of the differences.
    const double growth = (Median(runs, &RunResult::peakKiB) - Median(runs, &RunResult::baselineKiB)) / 1024.0;
    // Taken from the first run's slot size: 300-byte slots × 100000 records gives about 28.61 MiB,
    // and grow/x divides growth by that.
    const double slotData = runs[0].slotBytes * records / (1024.0 * 1024.0);
    std::printf("%-10s %11.0f %11.0f %11.0f %11.0f %8.3f %9.1f %9.1f %9.1f %7.2f\n", storeName, insert, readKey,
                readTitle, remove, close, peak, growth, slotData, growth / slotData);
}

// Returns false on an unknown flag or on a flag whose value is missing; main then prints the usage
// text.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--quick") {
            options.records = 10000;
        } else if (arg == "--records" && hasValue) {
            // Values below 2, including text that atoi reads as 0, become 2.
            options.records = std::max(2, std::atoi(argv[++i]));
        } else if (arg == "--runs" && hasValue) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--hint" && hasValue) {
            // The hint is passed through unclamped.
            options.hint = std::atoi(argv[++i]);
        } else if (arg == "--dir" && hasValue) {
            options.dir = argv[++i];
        } else if (arg == "--store" && hasValue) {
            const std::string store = argv[++i];
            // Both flags are set from the one value; anything other than folder, container or both
            // is rejected.
            options.folder = store == "folder" || store == "both";
            options.container = store == "container" || store == "both";
            if (!options.folder && !options.container)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--quick] [--records N] [--runs N] [--hint N] [--dir FOLDER]\n"
                     "       [--store folder|container|both]\n",
                     argv[0]);
        return 2;
    }
    std::printf("%d records of %lld payload bytes (key, String(%d), String(%d), Date); unique index on the key,\n"
                "index on the title; record count hint %d; median of %d runs, each in its own process.\n"
                "Rates in records/s. "
                "read: every record in index order; delete: half the records, chosen at random.\n"
                "peak: VmHWM; growth: peak - RSS before the table; slots: record count x slot size.\n\n",
                options.records, static_cast<long long>(kPayloadBytes), kTitleSize, kUrlSize, options.hint, options.runs);
    std::printf("%-10s %11s %11s %11s %11s %8s %9s %9s %9s %7s\n", "store", "insert", "read(key)", "read(title)",
                "delete", "close s", "peak MiB", "grow MiB", "slots MiB", "grow/x");
    // Flushing before any fork keeps the children from inheriting the buffered header.
    std::fflush(stdout);

    bool allOk = true;
    // The folder store runs first, then the container; each is skipped unless selected.
    for (const bool container : {false, true}) {
        if (container ? !options.container : !options.folder)
            continue;
        std::vector<RunResult> runs;
        for (int run = 0; run < options.runs; ++run)
            runs.push_back(RunIsolated(container, options, run));
        allOk = allOk && std::all_of(runs.begin(), runs.end(), [](const RunResult& r) { return r.ok != 0; });
        Report(container ? "container" : "folder", runs, options.records);
        std::fflush(stdout);
    }
    // Exit status 1 when any run of any store failed; bad usage already returned 2.
    return allOk ? 0 : 1;
}
