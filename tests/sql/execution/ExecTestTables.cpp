#include "ExecTestTables.h"

#include "files/TMemoryPlainFileSystem.h"
#include "storage/ByteIO.h"
#include "storage/IDataManagerClient.h"
#include "storage/TTableFileAccess.h"
#include "storage/TVellDataManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace filomark::exec_test {

namespace {

class Client : public IDataManagerClient {
public:
    bool ClientInMemory() const override { return false; }
    bool ClientTemporary() const override { return false; }
    bool ClientReadOnly() const override { return false; }
    void ClientMakeReadOnly() override {}
    std::string ClientPassword() const override { return {}; }
};

} // namespace

struct MemoryDatabase::Impl {
    std::unique_ptr<TMemoryPlainFileSystem> store = std::make_unique<TMemoryPlainFileSystem>("MEMORY");
    std::unique_ptr<TTableFileAccess> access = std::make_unique<TTableFileAccess>(store.get(), store.get());
    Client client;
    std::vector<std::unique_ptr<TVellDataManager>> tables;
};

MemoryDatabase::MemoryDatabase() : impl_(std::make_unique<Impl>()) {}

MemoryDatabase::~MemoryDatabase()
{
    for (auto& table : impl_->tables)
        table->DisconnectDataset(&impl_->client);
}

TTableFileAccess& MemoryDatabase::Access() { return *impl_->access; }

TVellDataManager& MemoryDatabase::Table(const std::string& name, const std::vector<Col>& columns,
                                        const std::vector<std::vector<Cell>>& rows,
                                        const std::vector<std::string>& indexes)
{
    std::vector<TFieldDefinition> fields;
    for (const Col& c : columns)
        fields.push_back(TFieldDefinition{c.Name, c.Text ? ftString : ftInteger, c.Text ? c.Size : 0, false});
    std::vector<TIndexDefinition> defs;
    for (std::size_t i = 0; i < indexes.size(); ++i)
        defs.push_back(TIndexDefinition{"ix" + std::to_string(i) + name, indexes[i], 0, "", ""});
    {
        TVellDataManager creator(name, *impl_->access);
        creator.CreateTable(fields, defs);
    }
    auto dm = std::make_unique<TVellDataManager>(name, *impl_->access);
    EXPECT_EQ(dm->ConnectDataset(&impl_->client), 0);
    std::int32_t rowId = 0;
    for (const auto& row : rows) {
        std::vector<std::uint8_t> image(static_cast<std::size_t>(dm->SlotSize()), 0);
        storage_bytes::PutI32(image.data() + dm->RowIdOffset(), ++rowId);
        for (std::size_t f = 0; f < row.size(); ++f) {
            std::uint8_t* at = image.data() + dm->FieldOffset(static_cast<std::int32_t>(f));
            if (row[f].Null)
                image[static_cast<std::size_t>(dm->NullFlagsOffset()) + f / 8] |= static_cast<std::uint8_t>(1u << (f % 8));
            else if (row[f].Text)
                std::memcpy(at, row[f].Str.data(), row[f].Str.size());
            else
                storage_bytes::PutI32(at, row[f].Int);
        }
        dm->InsertRecord(image.data(), -1);
    }
    impl_->tables.push_back(std::move(dm));
    return *impl_->tables.back();
}

int MemoryDatabase::ResultTableCount()
{
    std::vector<std::string> names;
    impl_->store->GetFileNames(".dat", names);
    int count = 0;
    for (const std::string& name : names)
        if (name.rfind("@TABLE", 0) == 0)
            ++count;
    return count;
}

} // namespace filomark::exec_test
