// Sequential write then read of one large file inside a container, against the
// same through a plain disk file, in one run. Prints MiB/s and the ratio
// container / plain (higher is better for the container). The pair is run
// several times, alternating, and the medians are reported, since one run on
// a busy machine says little.
//
//   bench_container_throughput [--mib N] [--password TEXT] [--dir FOLDER] [--runs N]

#include "files/TAbstractFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TPFSManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

using namespace filomark;
namespace fs = std::filesystem;

namespace {

struct Result {
    double writeSeconds = 0;
    double readSeconds = 0;
    double flushSeconds = 0;  // the part of writeSeconds spent in the final flush
    // Processor time of this thread (user and system) for the same phases:
    // unlike wall time it barely moves when other work shares the machine.
    double writeCpu = 0;
    double readCpu = 0;
};

// Processor time used by the calling thread so far, read from the POSIX per-thread clock; only the
// difference between two readings is used.
double ThreadCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall-clock seconds since from, on the monotonic steady clock, so changes to the system time
// during a run do not distort it.
double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Both callers pass a file they have just opened, so the write pass starts at its beginning; the
// same chunking is used for writing and reading.
Result WriteThenRead(TAbstractFile& file, std::int64_t total)
{
    // The final call carries the remainder: total = 100 KiB gives one 64 KiB call and one 36 KiB
    // call, both when writing and when reading.
    constexpr std::int64_t chunk = 64 * 1024;
    std::vector<std::uint8_t> buffer(chunk);
    // A fixed byte pattern (i * 31 + 7, cut to one byte), so every run writes the same non-uniform
    // data.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 31 + 7);

    Result result;
    double cpuStart = ThreadCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    for (std::int64_t written = 0; written < total; written += chunk)
        file.WriteBuffer(buffer.data(), std::min(chunk, total - written));
    // The flush is timed on its own but still falls inside writeSeconds, so write throughput
    // includes the final flush.
    const auto flushStart = std::chrono::steady_clock::now();
    file.Flush();
    result.flushSeconds = Seconds(flushStart);
    result.writeSeconds = Seconds(start);
    result.writeCpu = ThreadCpuSeconds() - cpuStart;

    // Rewind, so the read pass covers exactly the bytes just written.
    file.SetPosition(0);
    cpuStart = ThreadCpuSeconds();
    start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    for (std::int64_t read = 0; read < total; read += chunk) {
        const std::int64_t n = std::min(chunk, total - read);
        file.ReadBuffer(buffer.data(), n);
        // Adds the last byte of each chunk to a running sum, which the check below prints from, so
        // the data read has a visible use.
        sum += buffer[static_cast<std::size_t>(n - 1)];
    }
    result.readSeconds = Seconds(start);
    result.readCpu = ThreadCpuSeconds() - cpuStart;
    if (sum == 0)
        std::printf("(checksum 0)\n");
    return result;
}

// MiB divided by seconds, plus the flush share of write time: 64 MiB written in 0.5 s, of which
// 0.1 s is flush, prints 128.0 MiB/s and flush 20%.
void Print(const char* what, std::int64_t total, const Result& r)
{
    const double mib = static_cast<double>(total) / (1024.0 * 1024.0);
    std::printf("%-10s write %8.1f MiB/s (flush %4.0f%%)   read %8.1f MiB/s\n", what, mib / r.writeSeconds,
                100.0 * r.flushSeconds / r.writeSeconds, mib / r.readSeconds);
}

// Takes its argument by value, so sorting leaves the caller's vector as it was; an even count
// averages the two middle values, e.g. {1, 3, 4, 9} gives 3.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Baseline: the same write-then-read on plain.bin, opened through the disk file system rooted at
// dir.
Result PlainRun(const fs::path& dir, std::int64_t total)
{
    TDiskPlainFileSystem folder(dir.string());
    TAbstractFile* plain = folder.OpenFile("plain.bin", true, false, true);
    const Result result = WriteThenRead(*plain, total);
    folder.CloseFile(plain);
    return result;
}

// Returns false when the container cannot be made.
bool ContainerRun(const fs::path& dir, std::int64_t total, const std::string& password, Result& result)
{
    const std::string container = (dir / "bench.rdb").string();
    TPFSManager& manager = TPFSManager::Instance();
    // The container is created and then opened by path with the same password; each failure prints
    // to stderr and makes the caller stop.
    if (!manager.CreateDatabaseFile(container, password, dfmNormal, false)) {
        std::fprintf(stderr, "cannot create %s\n", container.c_str());
        return false;
    }
    bool readOnly = false;
    TAbstractPlainFileSystem* store =
        manager.GetPFSHandle(container, password, dfmNormal, false, readOnly, fsmContainer);
    if (store == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", container.c_str());
        return false;
    }
    TAbstractFile* inner = store->OpenFile("bench.dat", true, false, true);
    result = WriteThenRead(*inner, total);
    // The inner file is closed before the container handle is released.
    store->CloseFile(inner);
    manager.ReleasePFS(container);
    return true;
}

} // namespace

// Options are read as flag-value pairs: an unknown flag is skipped together with its value, and a
// trailing flag without a value is ignored.
int main(int argc, char** argv)
{
    std::int64_t mib = 64;
    int runs = 3;
    std::string password;
    fs::path dir = fs::temp_directory_path() / "filomark-bench-container";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::stoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password") == 0)
            password = argv[i + 1];
        else if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::stoi(argv[i + 1]));
    }
    // Size in bytes; the default 64 MiB gives 67108864.
    const std::int64_t total = mib * 1024 * 1024;

    try {
        std::vector<double> plainWrite, plainRead, plainFlush, innerWrite, innerRead, innerFlush;
        std::vector<double> writeRatio, readRatio, writeCpuRatio, readCpuRatio;
        // These start far above any real time, so the first run's values replace them.
        double bestPlainWrite = 1e300, bestPlainRead = 1e300, bestInnerWrite = 1e300, bestInnerRead = 1e300;
        for (int run = 0; run < runs; ++run) {
            // A fresh folder each time, so neither side inherits the other's blocks.
            fs::remove_all(dir);
            fs::create_directories(dir);
            // In each run the plain file goes first, then the container, in the same fresh folder;
            // if the container cannot be created or opened, the program ends with status 1 and
            // leaves the folder in place.
            const Result plainResult = PlainRun(dir, total);
            Result containerResult;
            if (!ContainerRun(dir, total, password, containerResult))
                return 1;
            plainWrite.push_back(plainResult.writeSeconds);
            plainRead.push_back(plainResult.readSeconds);
            plainFlush.push_back(plainResult.flushSeconds);
            innerFlush.push_back(containerResult.flushSeconds);
            innerWrite.push_back(containerResult.writeSeconds);
            innerRead.push_back(containerResult.readSeconds);
            // Plain time over container time equals container speed over plain speed: plain 2.0 s
            // against container 2.5 s gives 0.80, so the container ran at 80% of plain speed.
            writeRatio.push_back(plainResult.writeSeconds / containerResult.writeSeconds);
            readRatio.push_back(plainResult.readSeconds / containerResult.readSeconds);
            // The same ratio, taken on processor time instead of wall time.
            writeCpuRatio.push_back(plainResult.writeCpu / containerResult.writeCpu);
            readCpuRatio.push_back(plainResult.readCpu / containerResult.readCpu);
            bestPlainWrite = std::min(bestPlainWrite, plainResult.writeSeconds);
            bestPlainRead = std::min(bestPlainRead, plainResult.readSeconds);
            bestInnerWrite = std::min(bestInnerWrite, containerResult.writeSeconds);
            bestInnerRead = std::min(bestInnerRead, containerResult.readSeconds);
            std::printf("run %d: ratio write %.2f   read %.2f   (processor time: write %.2f   read %.2f)\n",
                        run + 1, writeRatio.back(), readRatio.back(), writeCpuRatio.back(), readCpuRatio.back());
        }
        std::printf("%lld MiB, page size 4096%s, median of %d runs\n", static_cast<long long>(mib),
                    password.empty() ? "" : ", encrypted", runs);
        // The braced Result fills write, read and flush in declaration order; the processor-time
        // fields stay 0, which is fine because Print does not read them.
        Print("plain", total, {Median(plainWrite), Median(plainRead), Median(plainFlush)});
        Print("container", total, {Median(innerWrite), Median(innerRead), Median(innerFlush)});
        // The median of the per-run ratios, which in general differs from the ratio of the two
        // medians printed above.
        std::printf("ratio (container / plain): write %.2f   read %.2f\n", Median(writeRatio),
                    Median(readRatio));
        // Each side's fastest time is taken on its own, so the two times may come from different
        // runs.
        std::printf("ratio of the best runs:    write %.2f   read %.2f\n", bestPlainWrite / bestInnerWrite,
                    bestPlainRead / bestInnerRead);
        std::printf("ratio of processor time:   write %.2f   read %.2f\n", Median(writeCpuRatio),
                    Median(readCpuRatio));
    } catch (const std::exception& e) {
        // Failing std::filesystem calls throw and end here with status 1.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The folder is removed only after every run has succeeded.
    fs::remove_all(dir);
    return 0;
}
