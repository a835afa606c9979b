/*
 * Builds fixture tables in an in-memory file store and serves them to query plans through the
 * ITableProvider interface. Table creates each table with a short-lived TVellDataManager, then
 * opens and connects a second one and writes every fixture row as a raw record image; Impl owns
 * these connected managers until the MemoryDatabase is destroyed. Result managers from
 * CreateResultManager are kept in a separate list, and each must be released through
 * ReleaseResultManager before destruction, or the destructor reports a test failure. OpenScanTable
 * finds tables by case-insensitive name and counts each open.
 */
#include "ExecTestTables.h"

#include "errors/VTblException.h"
#include "files/TMemoryPlainFileSystem.h"
#include "sql/parser/TVellSQLSelect.h"
#include "storage/ByteIO.h"
#include "storage/IDataManagerClient.h"
#include "storage/TTableFileAccess.h"
#include "storage/TVellDataManager.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <map>

namespace filomark::exec_test {

namespace {

// Data manager client that answers every question with false and ignores the request to become
// read-only.
class Client : public IDataManagerClient {
public:
    bool ClientInMemory() const override { return false; }
    bool ClientTemporary() const override { return false; }
    bool ClientReadOnly() const override { return false; }
    void ClientMakeReadOnly() override {}
    std::string ClientPassword() const override { return {}; }
};

} // namespace

// Members are destroyed in reverse order, so access, which holds raw pointers into store, goes
// before store.
struct MemoryDatabase::Impl {
    std::unique_ptr<TMemoryPlainFileSystem> store = std::make_unique<TMemoryPlainFileSystem>("MEMORY");
    std::unique_ptr<TTableFileAccess> access = std::make_unique<TTableFileAccess>(store.get(), store.get());
    Client client;
    std::vector<std::unique_ptr<TVellDataManager>> tables;
    std::vector<std::unique_ptr<TVellDataManager>> results;
    // Incremented by every successful OpenScanTable call.
    int opens = 0;
};

MemoryDatabase::MemoryDatabase() : impl_(std::make_unique<Impl>()) {}

MemoryDatabase::~MemoryDatabase()
{
    // Every result manager handed out must have been released by now; leftovers are reported, not
    // freed silently.
    EXPECT_TRUE(impl_->results.empty()) << "result tables left behind";
    // Connected tables are disconnected from the client they were connected with before Impl and
    // its store go away.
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
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        std::string fieldList = indexes[i];
        std::string desc;
        const std::string suffix = " desc";
        // The size test is strictly greater, so a list that is only " desc" is left unchanged. For
        // "V desc" the list becomes "V" and the descending list is also "V", so every part is
        // descending.
        if (fieldList.size() > suffix.size() && fieldList.compare(fieldList.size() - suffix.size(), suffix.size(), suffix) == 0) {
            fieldList.resize(fieldList.size() - suffix.size());
            desc = fieldList;
        }
        // Index names are "ix" plus the position and the table name, for example "ix0T" and "ix1T"
        // for two indexes on table T.
        defs.push_back(TIndexDefinition{"ix" + std::to_string(i) + name, fieldList, 0, desc, ""});
    }
    {
        // The creating manager lives only in this block, so it is gone before the table is opened
        // again below.
        TVellDataManager creator(name, *impl_->access);
        creator.CreateTable(fields, defs);
    }
    auto dm = std::make_unique<TVellDataManager>(name, *impl_->access);
    // ConnectDataset is expected to return 0.
    EXPECT_EQ(dm->ConnectDataset(&impl_->client), 0);
    std::int32_t rowId = 0;
    for (const auto& row : rows) {
        // The image starts zeroed and SlotSize bytes long; row ids count from 1 in row order.
        std::vector<std::uint8_t> image(static_cast<std::size_t>(dm->SlotSize()), 0);
        storage_bytes::PutI32(image.data() + dm->RowIdOffset(), ++rowId);
        for (std::size_t f = 0; f < row.size(); ++f) {
            std::uint8_t* at = image.data() + dm->FieldOffset(static_cast<std::int32_t>(f));
            // Field f sets bit f % 8 of byte f / 8 in the null flags. For field 9 that is bit 1 of
            // byte 1.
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

// Names match regardless of case. An unknown name raises VTblException code 4 with the table name,
// the database name and the InMemory flag.
TVellDataManager& MemoryDatabase::OpenScanTable(const TVellTableRef& ref)
{
    for (auto& table : impl_->tables)
        if (strcasecmp(table->TableName().c_str(), ref.TableName.c_str()) == 0) {
            ++impl_->opens;
            return *table;
        }
    throw VTblException(4, {}, {ref.TableName, ref.DatabaseName, std::string(), std::int64_t{ref.InMemory}});
}

TVellDataManager& MemoryDatabase::CreateResultManager(const std::string& name)
{
    impl_->results.push_back(std::make_unique<TVellDataManager>(name, *impl_->access));
    return *impl_->results.back();
}

// Managers are matched by address. A manager released twice, or never handed out, is recorded as a
// test failure rather than thrown.
void MemoryDatabase::ReleaseResultManager(TVellDataManager& manager)
{
    auto& results = impl_->results;
    for (auto it = results.begin(); it != results.end(); ++it)
        if (it->get() == &manager) {
            results.erase(it);
            return;
        }
    ADD_FAILURE() << "result manager released twice or never handed out";
}

// Looks only at result managers still held, matching names regardless of case; returns nullptr
// when none matches.
TVellDataManager* MemoryDatabase::ResultTable(const std::string& name)
{
    for (auto& table : impl_->results)
        if (strcasecmp(table->TableName().c_str(), name.c_str()) == 0)
            return table.get();
    return nullptr;
}

int MemoryDatabase::OpenCount() const { return impl_->opens; }

// Counts ".dat" files in the store whose names begin with "@TABLE" (rfind at position 0 is a
// prefix test). It therefore reflects files still present in the store, not entries of the results
// list.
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
