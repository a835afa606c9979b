#pragma once

#include "files/TAbstractFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace filomark {

// A file held in a growable byte vector, absent while closed. It can only be
// created: there is nothing to open once the memory is gone. ReadOnly is
// recorded but does not stop writes (the table code checks the flag).
class TMemoryFile : public TAbstractFile {
public:
    TMemoryFile(TAbstractPlainFileSystem* owner, const std::string& fileName);
    ~TMemoryFile() override;

    // Keeps the position unless it lies past the new end.
    void SetSize(std::int64_t size) override;
    std::int64_t GetSize() override;
    void Close() override;
    void Flush() override {}
    void Open(bool create) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // Any position from 0 on is allowed; writing past the end fills the gap
    // with zeros.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;

protected:
    bool IsOpen() const override { return data_ != nullptr; }

private:
    void RequireOpen() const;

    std::unique_ptr<std::vector<std::uint8_t>> data_;
    std::int64_t position_ = 0;
};

} // namespace filomark
