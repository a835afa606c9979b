// Sequential write then read of one large file inside a container, against the
// same through a plain disk file, in one run. Prints MiB/s and the ratio
// container / plain (higher is better for the container).
//
//   bench_container_throughput [--mib N] [--password TEXT] [--dir FOLDER]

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
#include <vector>

using namespace filomark;
namespace fs = std::filesystem;

namespace {

struct Result {
    double writeSeconds = 0;
    double readSeconds = 0;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

Result WriteThenRead(TAbstractFile& file, std::int64_t total)
{
    constexpr std::int64_t chunk = 64 * 1024;
    std::vector<std::uint8_t> buffer(chunk);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 31 + 7);

    Result result;
    auto start = std::chrono::steady_clock::now();
    for (std::int64_t written = 0; written < total; written += chunk)
        file.WriteBuffer(buffer.data(), std::min(chunk, total - written));
    file.Flush();
    result.writeSeconds = Seconds(start);

    file.SetPosition(0);
    start = std::chrono::steady_clock::now();
    std::uint64_t sum = 0;
    for (std::int64_t read = 0; read < total; read += chunk) {
        const std::int64_t n = std::min(chunk, total - read);
        file.ReadBuffer(buffer.data(), n);
        sum += buffer[static_cast<std::size_t>(n - 1)];
    }
    result.readSeconds = Seconds(start);
    if (sum == 0)
        std::printf("(checksum 0)\n");
    return result;
}

void Print(const char* what, std::int64_t total, const Result& r)
{
    const double mib = static_cast<double>(total) / (1024.0 * 1024.0);
    std::printf("%-10s write %8.1f MiB/s   read %8.1f MiB/s\n", what, mib / r.writeSeconds,
                mib / r.readSeconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::int64_t mib = 64;
    std::string password;
    fs::path dir = fs::temp_directory_path() / "filomark-bench-container";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::stoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--password") == 0)
            password = argv[i + 1];
        else if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
    }
    const std::int64_t total = mib * 1024 * 1024;
    fs::remove_all(dir);
    fs::create_directories(dir);

    try {
        TDiskPlainFileSystem folder(dir.string());
        TAbstractFile* plain = folder.OpenFile("plain.bin", true, false, true);
        const Result plainResult = WriteThenRead(*plain, total);
        folder.CloseFile(plain);

        const std::string container = (dir / "bench.rdb").string();
        TPFSManager& manager = TPFSManager::Instance();
        if (!manager.CreateDatabaseFile(container, password, dfmNormal, false)) {
            std::fprintf(stderr, "cannot create %s\n", container.c_str());
            return 1;
        }
        bool readOnly = false;
        TAbstractPlainFileSystem* store =
            manager.GetPFSHandle(container, password, dfmNormal, false, readOnly, fsmContainer);
        if (store == nullptr) {
            std::fprintf(stderr, "cannot open %s\n", container.c_str());
            return 1;
        }
        TAbstractFile* inner = store->OpenFile("bench.dat", true, false, true);
        const Result containerResult = WriteThenRead(*inner, total);
        store->CloseFile(inner);
        manager.ReleasePFS(container);

        std::printf("%lld MiB, page size 4096%s\n", static_cast<long long>(mib),
                    password.empty() ? "" : ", encrypted");
        Print("plain", total, plainResult);
        Print("container", total, containerResult);
        std::printf("ratio (container / plain): write %.2f   read %.2f\n",
                    plainResult.writeSeconds / containerResult.writeSeconds,
                    plainResult.readSeconds / containerResult.readSeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
