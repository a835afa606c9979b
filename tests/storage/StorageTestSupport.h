/*
 * Shared helpers for the storage tests. Each test gets its stores from TestStores, opens a
 * TVellDataManager on a table through OpenManager with a TestClient standing in for a cursor, and
 * builds or inspects record slots with Image. TestStores either pairs a disk store in a fresh
 * TempDir with a memory store, or uses one memory store for both roles of TTableFileAccess, so the
 * same test body can run against either kind. Image keeps its own zeroed copy of a slot, sized by
 * the manager's SlotSize, and takes every offset from the manager it was built with, so its bytes
 * follow that table's layout.
 */
#pragma once

#include "files/TAbstractFile.h"
#include "files/TDiskPlainFileSystem.h"
#include "files/TMemoryPlainFileSystem.h"
#include "storage/ByteIO.h"
#include "storage/IDataManagerClient.h"
#include "storage/TTableFileAccess.h"
#include "storage/TVellDataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace filomark::storage_test {

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    // Each instance gets a name from the process id plus a counter shared by all instances, so
    // folders made in one run or in parallel runs do not collide.
    TempDir()
    {
        // The counter is atomic so TempDirs made on different threads still get distinct numbers.
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("filomark-storage-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        // Anything left under the same name by an earlier run is cleared first, so each test
        // starts from an empty folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Reads the file as raw bytes with no newline translation. Tests use it to compare whole table
// files.
inline std::vector<std::uint8_t> ReadDiskFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteDiskFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // The file is truncated first, so a shorter vector really shortens it on disk.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stores a test's tables live in: a folder store, or a memory store alone.
struct TestStores {
    // With memory set, one memory store serves as both arguments of TTableFileAccess. Otherwise a
    // disk store rooted in a new TempDir comes first and a memory store second.
    explicit TestStores(bool memory)
    {
        if (memory) {
            memoryStore = std::make_unique<TMemoryPlainFileSystem>("MEMORY");
            access = std::make_unique<TTableFileAccess>(memoryStore.get(), memoryStore.get());
        } else {
            dir = std::make_unique<TempDir>();
            folderStore = std::make_unique<TDiskPlainFileSystem>(dir->Path().string());
            memoryStore = std::make_unique<TMemoryPlainFileSystem>("MEMORY");
            access = std::make_unique<TTableFileAccess>(folderStore.get(), memoryStore.get());
        }
    }
    // The folder store when there is one, else the memory store. Existence checks and file
    // comparisons in tests go to this store.
    TAbstractPlainFileSystem& Default()
    {
        if (folderStore)
            return *folderStore;
        return *memoryStore;
    }

    // Whole content of a stored file (through the store, so either kind works).
    std::vector<std::uint8_t> FileBytes(const std::string& name)
    {
        if (dir)
            return ReadDiskFile(dir->File(name));
        // Memory files are read through the store's own file object. The position it found is
        // restored afterwards, so the read leaves no trace in that file's state.
        TAbstractFile* file = memoryStore->OpenFile(name, false, false, false);
        const std::int64_t keep = file->GetPosition();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->GetSize()));
        file->SetPosition(0);
        if (!bytes.empty())
            file->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        file->SetPosition(keep);
        return bytes;
    }
    // The counterpart of FileBytes. Tests use it to damage table files before reopening them.
    void SetFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        if (dir) {
            WriteDiskFile(dir->File(name), bytes);
            return;
        }
        // On a memory store the bytes are written through the store's file, which is then rewound
        // to 0.
        TAbstractFile* file = memoryStore->OpenFile(name, true, false, false);
        if (!bytes.empty())
            file->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        file->SetPosition(0);
    }
    // Reads the whole content to learn its size.
    std::int64_t FileSize(const std::string& name) { return static_cast<std::int64_t>(FileBytes(name).size()); }

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<TDiskPlainFileSystem> folderStore;
    std::unique_ptr<TMemoryPlainFileSystem> memoryStore;
    std::unique_ptr<TTableFileAccess> access;
};

// A cursor as the data manager sees it.
class TestClient : public IDataManagerClient {
public:
    // Defaults describe a writable, cached, non-temporary disk table with no password; tests flip
    // single fields to change what the manager sees.
    bool inMemory = false, temporary = false, readOnly = false, cache = true;
    std::string password;
    std::int32_t hint = 1000;
    std::vector<double> progress;

    bool ClientInMemory() const override { return inMemory; }
    bool ClientTemporary() const override { return temporary; }
    bool ClientReadOnly() const override { return readOnly; }
    void ClientMakeReadOnly() override { readOnly = true; }
    std::string ClientPassword() const override { return password; }
    std::int32_t ClientRecordCountHint() const override { return hint; }
    bool ClientCacheEnabled() const override { return cache; }
    // Every percentage reported while indexes are built is kept in order, so tests can inspect the
    // sequence.
    void ClientBuildIndexesProgress(double percent, bool, bool) override { progress.push_back(percent); }
};

// Builds and reads slot images of one table.
class Image {
public:
    // The slot starts all zero and sized to the manager's SlotSize. The second constructor copies
    // an existing slot of that size, such as one from GetRecord.
    explicit Image(const TVellDataManager& dm) : dm_(&dm), bytes_(static_cast<std::size_t>(dm.SlotSize()), 0) {}
    Image(const TVellDataManager& dm, const std::uint8_t* slot) : Image(dm)
    {
        std::memcpy(bytes_.data(), slot, bytes_.size());
    }

    Image& RowId(std::int32_t id)
    {
        // The row identifier has its own offset in the slot, apart from the user fields.
        storage_bytes::PutI32(bytes_.data() + dm_->RowIdOffset(), id);
        return *this;
    }
    Image& Int(std::int32_t field, std::int32_t value)
    {
        // Each setter first clears the field's null bit, so writing a value always turns a null
        // field back into a set one.
        Clear(field);
        storage_bytes::PutI32(At(field), value);
        return *this;
    }
    Image& I16(std::int32_t field, std::int16_t value)
    {
        Clear(field);
        storage_bytes::PutU16(At(field), static_cast<std::uint16_t>(value));
        return *this;
    }
    Image& I64(std::int32_t field, std::int64_t value)
    {
        Clear(field);
        storage_bytes::PutI64(At(field), value);
        return *this;
    }
    Image& Dbl(std::int32_t field, double value)
    {
        Clear(field);
        storage_bytes::PutDouble(At(field), value);
        return *this;
    }
    Image& Str(std::int32_t field, const std::string& text)
    {
        Clear(field);
        const std::size_t size = static_cast<std::size_t>(dm_->Field(field).Size);
        std::memset(At(field), 0, size);
        // Copies at most Size - 1 bytes, so the last byte stays zero and StrValue can read the
        // text as a terminated C string.
        std::memcpy(At(field), text.data(), std::min(text.size(), size - 1));
        return *this;
    }
    Image& Wide(std::int32_t field, const std::u16string& text)
    {
        Clear(field);
        const std::size_t size = static_cast<std::size_t>(dm_->Field(field).Size);
        std::memset(At(field), 0, size);
        // Writes one 16-bit unit per character while 2 * i + 2 < Size, so at least the last two
        // bytes stay zero. For Size 10 that is at most 4 characters.
        for (std::size_t i = 0; i < text.size() && 2 * i + 2 < size; ++i)
            storage_bytes::PutU16(At(field) + 2 * i, text[i]);
        return *this;
    }
    Image& Null(std::int32_t field)
    {
        std::memset(At(field), 0, static_cast<std::size_t>(dm_->Field(field).Size));
        // Null flags are one bit per field: field 2 is bit 2 of the first flag byte, field 9 is
        // bit 1 of the second.
        bytes_[static_cast<std::size_t>(dm_->NullFlagsOffset() + field / 8)] |= static_cast<std::uint8_t>(1u << (field % 8));
        return *this;
    }

    std::int32_t RowIdValue() const { return storage_bytes::GetI32(bytes_.data() + dm_->RowIdOffset()); }
    std::int32_t IntValue(std::int32_t field) const { return storage_bytes::GetI32(At(field)); }
    // Reads up to the first zero byte, which Str always leaves in place.
    std::string StrValue(std::int32_t field) const { return reinterpret_cast<const char*>(At(field)); }
    bool IsNull(std::int32_t field) const
    {
        return (bytes_[static_cast<std::size_t>(dm_->NullFlagsOffset() + field / 8)] >> (field % 8)) & 1;
    }

    const std::uint8_t* Data() const { return bytes_.data(); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::uint8_t* At(std::int32_t field) { return bytes_.data() + dm_->FieldOffset(field); }
    const std::uint8_t* At(std::int32_t field) const { return bytes_.data() + dm_->FieldOffset(field); }
    // Clears the same bit that Null sets, leaving the other fields' flags untouched.
    void Clear(std::int32_t field)
    {
        bytes_[static_cast<std::size_t>(dm_->NullFlagsOffset() + field / 8)] &=
            static_cast<std::uint8_t>(~(1u << (field % 8)));
    }

    const TVellDataManager* dm_;
    std::vector<std::uint8_t> bytes_;
};

// Size matters only for sized types such as strings and bytes; 0 is the default for the rest.
inline TFieldDefinition Def(const std::string& name, int type, std::int32_t size = 0, bool required = false)
{
    return TFieldDefinition{name, type, size, required};
}

// Opens a data manager on a table the way the first cursor does.
inline std::unique_ptr<TVellDataManager> OpenManager(TestStores& stores, const std::string& table,
                                                     TestClient& client, int* result = nullptr)
{
    // The manager reaches the table's files only through the stores' TTableFileAccess.
    auto dm = std::make_unique<TVellDataManager>(table, *stores.access);
    const int rc = dm->ConnectDataset(&client);
    // Given a result pointer the caller checks the code itself; otherwise any nonzero result from
    // ConnectDataset fails the test.
    if (result)
        *result = rc;
    else
        EXPECT_EQ(rc, 0);
    return dm;
}

// Physical records in the order of an index.
inline std::vector<std::int32_t> IndexOrder(TVellDataManager& dm, std::int32_t indexNo)
{
    // The index is built first so that Records reflects the current data, not a stale order.
    dm.BuildIndex(indexNo);
    return dm.Index(indexNo).Records;
}

} // namespace filomark::storage_test
