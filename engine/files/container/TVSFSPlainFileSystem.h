#pragma once

#include "files/ContainerStore.h"
#include "files/TAbstractPlainFileSystem.h"

#include <memory>

namespace filomark {

class TVSingleFileSystem;

// The store of a database given by file name: every table file lives inside
// one container file.
class TVSFSPlainFileSystem : public TAbstractPlainFileSystem {
public:
    // accessWord 0x40 read shared, 0x22 read/write exclusive, 0xFFFF create.
    TVSFSPlainFileSystem(const std::string& fileName, const std::string& password, TDatabaseFileMode geometry,
                         bool inMemory, std::uint16_t accessWord);
    ~TVSFSPlainFileSystem() override;

    TAbstractFile* OpenFile(const std::string& name, bool create, bool readOnly, bool exclusive) override;
    void CloseFile(TAbstractFile* file) override;
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    void GetFileNames(const std::string& ext, std::vector<std::string>& list) override;

    bool ReadOnly() const { return readOnly_; }
    bool InMemory() const { return inMemory_; }
    TVSingleFileSystem& Container() { return *container_; }

    // Page size and pages per extent of a geometry.
    static void GeometryOf(TDatabaseFileMode geometry, std::int32_t& pageSize, std::int32_t& pagesPerExtent);

private:
    bool readOnly_;
    bool inMemory_;
    std::unique_ptr<TVSingleFileSystem> container_;
};

} // namespace filomark
