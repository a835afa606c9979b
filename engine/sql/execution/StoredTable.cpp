// Storage access for the operators: this file alone includes the storage
// headers, so that the operator files can use the value types freely.
#include "sql/execution/StoredTable.h"

#include "errors/Exception.h"
#include "sql/execution/ITableProvider.h"
#include "sql/values/TVellValue.h"
#include "storage/IDataManagerClient.h"
#include "storage/TTableFileAccess.h"
#include "storage/TVellDataManager.h"
#include "storage/TableStructures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

namespace filomark {

// Builds the column list the operators use. A shown row identifier comes first, as a 4-byte
// ftAutoInc column with FieldNo -1, so IsNull never reports it NULL. Every data field follows with
// its own number and slot offset. When the row id is shown, layout column k is data field k-1.
StoredLayout DescribeStoredTable(TVellDataManager& table)
{
    StoredLayout layout;
    layout.NullFlagsOffset = table.NullFlagsOffset();
    layout.SlotSize = table.SlotSize();
    if (table.RowIdShown())
        layout.Columns.push_back({table.RowIdName(), static_cast<std::uint8_t>(ftAutoInc), 4, -1, table.RowIdOffset()});
    for (std::int32_t f = 0; f < table.FieldCount(); ++f) {
        const TFieldHeader& field = table.Field(f);
        layout.Columns.push_back({field.Name, static_cast<std::uint8_t>(field.Type), field.Size, f, table.FieldOffset(f)});
    }
    return layout;
}

std::int32_t StoredRecordCount(TVellDataManager& table) { return table.RecordCount(); }

// The pointer points into the table's record cache. As StoredSubsetInOrder shows, it lasts only
// until the cache loads another page, so callers must not hold it across further record fetches.
const std::uint8_t* StoredRecord(TVellDataManager& table, std::int32_t recordNo) { return table.GetRecord(recordNo); }

void ReadStoredBlob(TVellDataManager& table, std::int32_t fieldNo, std::int32_t recordNo,
                    std::vector<std::uint8_t>& stream)
{
    // The whole stream of the field is read into the given vector in one call.
    table.zkReadBLOBValue(&stream, fieldNo, recordNo);
}

bool IsStoredBlobType(std::uint8_t type) { return IsBlobFieldType(type); }

namespace {

// Gives one flag per entry of names: 1 when the name also appears in the ";"-separated list by
// SameName, else 0. Names in the list that are not in names are ignored, and an empty list gives
// all zeros. For example, names {A, B, C} with list "B" gives {0, 1, 0}.
std::vector<std::uint8_t> PartFlags(const std::vector<std::string>& names, const std::string& list)
{
    const std::vector<std::string> marked = SplitFieldList(list);
    std::vector<std::uint8_t> flags;
    for (const std::string& name : names) {
        bool found = false;
        for (const std::string& m : marked)
            found = found || SameName(m, name);
        flags.push_back(found ? 1 : 0);
    }
    return flags;
}

} // namespace

namespace {

// The order as an index description, for comparing records by it.
TIndexData OrderDescription(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                            const std::string& caseInsFields)
{
    const std::vector<std::string> names = SplitFieldList(fields);
    const std::vector<std::uint8_t> descending = PartFlags(names, descFields);
    const std::vector<std::uint8_t> caseIns = PartFlags(names, caseInsFields);
    TIndexData index;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Each name resolves to a data manager field number; this passes true for every name of
        // the order.
        const std::int32_t fieldNo = table.InternalGetFieldNo(names[k], true);
        const std::int32_t type = table.FieldTypeOf(fieldNo);
        index.Fields.push_back(fieldNo);
        // Index options encode ascending as 1 and descending as 0.
        index.Ascending.push_back(descending[k] ? 0 : 1);
        // A case-insensitive flag is kept only for ftString and ftWideString fields. On other
        // types it is dropped, so it never stops an index from matching.
        index.CaseInsensitive.push_back(caseIns[k] && (type == ftString || type == ftWideString) ? 1 : 0);
    }
    return index;
}

// The position of an index whose fields and options equal the order, or -1.
std::int32_t MatchingIndex(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                           const std::string& caseInsFields)
{
    const TIndexData order = OrderDescription(table, fields, descFields, caseInsFields);
    for (std::int32_t i = 0; i < table.IndexCount(); ++i) {
        const TIndexData& index = table.Index(i);
        // The field numbers must agree in count and sequence. An index on (A, B) matches neither
        // the order (A) nor the order (B, A).
        if (index.Fields != order.Fields)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < order.Fields.size() && same; ++k) {
            // An index's option vectors may be shorter than its field list; a missing entry counts
            // as ascending and case-sensitive.
            const bool down = k < index.Ascending.size() && index.Ascending[k] == 0;
            const bool ci = k < index.CaseInsensitive.size() && index.CaseInsensitive[k] != 0;
            same = down == (order.Ascending[k] == 0) && ci == (order.CaseInsensitive[k] != 0);
        }
        // The first index that agrees on every part wins, so among equal indexes the lowest
        // position is chosen.
        if (same)
            return i;
    }
    return -1;
}

std::int32_t OrderIndexPosition(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                                const std::string& caseInsFields)
{
    std::int32_t chosen = MatchingIndex(table, fields, descFields, caseInsFields);
    // With no matching index, a temporary one is created from the same three lists and located by
    // the name CreateTemporaryIndex returns.
    if (chosen < 0)
        chosen = table.FindIndex(table.CreateTemporaryIndex(fields, descFields, caseInsFields));
    // Building fills the index's Records in order. A reused index may exist but be unbuilt, so
    // both paths pass through here.
    if (!table.Index(chosen).Built)
        table.BuildIndex(chosen);
    return chosen;
}

} // namespace

std::vector<std::int32_t> StoredRecordsInOrder(TVellDataManager& table, const std::string& fields,
                                               const std::string& descFields, const std::string& caseInsFields)
{
    // Returns a copy of the index's record list. It may create and build a temporary index as a
    // side effect.
    return table.Index(OrderIndexPosition(table, fields, descFields, caseInsFields)).Records;
}

std::string StoredOrderIndex(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                             const std::string& caseInsFields)
{
    // Has the same side effects as StoredRecordsInOrder, and yields the name of the index used.
    return table.Index(OrderIndexPosition(table, fields, descFields, caseInsFields)).Name;
}

std::string FindStoredOrderIndex(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                                 const std::string& caseInsFields)
{
    // Never creates or builds an index, so the index named may still be unbuilt.
    const std::int32_t found = MatchingIndex(table, fields, descFields, caseInsFields);
    return found < 0 ? std::string() : table.Index(found).Name;
}

std::vector<std::int32_t> StoredSubsetInOrder(TVellDataManager& table, const std::string& fields,
                                              const std::string& descFields, const std::string& caseInsFields,
                                              std::vector<std::int32_t> records)
{
    const TIndexData order = OrderDescription(table, fields, descFields, caseInsFields);
    // CompareKeys is told to compare all parts of the order.
    const std::int32_t parts = order.PartCount();
    // A record pointer lasts only until the cache loads another page.
    std::vector<std::uint8_t> first(static_cast<std::size_t>(table.SlotSize()));
    // Record a is copied into first before record b is fetched, so b's fetch cannot move a's
    // bytes. stable_sort keeps records with equal keys in their input order.
    std::stable_sort(records.begin(), records.end(), [&](std::int32_t a, std::int32_t b) {
        std::memcpy(first.data(), table.GetRecord(a), first.size());
        return CompareKeys(table.Layout(), order, first.data(), table.GetRecord(b), parts, false, false) < 0;
    });
    return records;
}

bool StoredEqualRange(TVellDataManager& table, const StoredColumn& column, const TVellValue& value,
                      std::vector<std::int32_t>& records)
{
    std::int32_t chosen = -1;
    // The first index found whose leading field is the column and whose leading part is ascending
    // is used. An empty Ascending vector counts as ascending. Its later fields do not matter,
    // because only the leading key is searched.
    for (std::int32_t i = 0; i < table.IndexCount() && chosen < 0; ++i) {
        const TIndexData& index = table.Index(i);
        if (!index.Fields.empty() && index.Fields[0] == column.FieldNo &&
            (index.Ascending.empty() || index.Ascending[0] != 0))
            chosen = i;
    }
    if (chosen < 0)
        return false;
    // Records holds the index's order only once the index is built.
    if (!table.Index(chosen).Built)
        table.BuildIndex(chosen);
    const std::vector<std::int32_t>& ordered = table.Index(chosen).Records;
    // The layout is needed only for the column's null flag.
    const StoredLayout layout = DescribeStoredTable(table);
    TVellValue cell;
    // -1: the record's value sorts before the wanted one (NULL does), 0 equal, 1 after.
    const auto side = [&](std::int32_t recordNo) {
        const std::uint8_t* record = table.GetRecord(recordNo);
        // NULL sorts before every value, so NULL records fall in the leading part and never reach
        // the result.
        if (layout.IsNull(record, column))
            return -1;
        // The cell is reused for each probe, and its raw bytes are read at the column's offset and
        // size.
        cell.SetRaw(column.Type, record + column.Offset, column.Size);
        const int order = TVellValue::Compare(cell, value);
        return order == crLess ? -1 : order == crGreater ? 1 : 0;
    };
    // Both searches assume the index order agrees with TVellValue::Compare. The first finds the
    // first record not before the value. The second, starting there, finds the first record after
    // it. With keys NULL, 1, 3, 3, 5 and value 3, first lands on position 2 and last on 4, giving
    // two records.
    const auto first = std::partition_point(ordered.begin(), ordered.end(), [&](std::int32_t r) { return side(r) < 0; });
    const auto last = std::partition_point(first, ordered.end(), [&](std::int32_t r) { return side(r) <= 0; });
    // An empty range still returns true, with records emptied.
    records.assign(first, last);
    return true;
}

void StoredEqualScan(TVellDataManager& table, const StoredColumn& column, const std::vector<std::int64_t>& values,
                     std::vector<std::int32_t>& records)
{
    // The output lists records in ascending physical order.
    records.clear();
    const StoredLayout layout = DescribeStoredTable(table);
    const std::int32_t count = table.RecordCount();
    TVellValue cell;
    for (std::int32_t r = 0; r < count; ++r) {
        const std::uint8_t* record = table.GetRecord(r);
        // NULL never equals any of the values.
        if (layout.IsNull(record, column))
            continue;
        cell.SetRaw(column.Type, record + column.Offset, column.Size);
        // Each record is compared against the whole value list, so the cost is records times
        // values.
        if (std::find(values.begin(), values.end(), cell.IntegerData()) != values.end())
            records.push_back(r);
    }
}

// ---- result tables ----------------------------------------------------------

class TResultTable::Client : public IDataManagerClient {
public:
    // An in-memory, non-temporary, writable client with no password; a request to become read-only
    // is ignored.
    bool ClientInMemory() const override { return true; }
    bool ClientTemporary() const override { return false; }
    bool ClientReadOnly() const override { return false; }
    void ClientMakeReadOnly() override {}
    std::string ClientPassword() const override { return {}; }
};

namespace {

// "@TABLE" and a number below 100000, starting at a random point so that
// results of other processes sharing a memory database seldom meet.
std::string NextResultTableName()
{
    // The counter is seeded once per process from random_device and shared by every thread. The
    // modulo on each take wraps the number, so a seed of 99999 gives "@TABLE99999" and then
    // "@TABLE0", and names repeat after 100000 tables.
    static std::atomic<std::uint32_t> serial{std::random_device{}() % 100000u};
    return "@TABLE" + std::to_string(serial.fetch_add(1) % 100000u);
}

} // namespace

TResultTable::TResultTable(ITableProvider& tables, const std::vector<ColumnDef>& columns)
    : client_(std::make_unique<Client>()), tables_(tables)
{
    name_ = NextResultTableName();
    std::vector<TFieldDefinition> fields;
    for (const ColumnDef& column : columns) {
        // ftAutoInc columns are created as plain ftInteger. Values copied in keep their numbers,
        // and only the table's own row id is assigned by Append.
        const int type = column.Type == ftAutoInc ? static_cast<int>(ftInteger) : static_cast<int>(column.Type);
        fields.push_back(TFieldDefinition{column.Name, type, column.Size, false});
    }
    TTableCreateOptions options;
    options.RecordCountHint = 1000;
    // From here on, every failure path must hand the manager back to the provider.
    manager_ = &tables_.CreateResultManager(name_);
    try {
        manager_->SetStoreMode(fsmMemory);
        // Any exception from setting the store mode or creating the table releases the manager and
        // is rethrown unchanged.
        manager_->CreateTable(fields, {}, options);
    } catch (...) {
        tables_.ReleaseResultManager(*manager_);
        throw;
    }
    // If the dataset will not open, the table just created is dropped before the manager goes
    // back.
    if (manager_->ConnectDataset(client_.get()) != TVellDataManager::kOpenOk) {
        try {
            manager_->DeleteTable();
        } catch (...) {
            // The open failure below is the error worth reporting.
        }
        tables_.ReleaseResultManager(*manager_);
        throw EEngineError("Cannot open result table " + name_);
    }
}

TResultTable::~TResultTable()
{
    try {
        // Nothing of a result outlives its last reader: closing need not
        // write it out then.
        if (manager_->ClientCount() == 1)
            manager_->SetDiscardOnClose(true);
        // The table is deleted only when DisconnectDataset returns true.
        if (manager_->DisconnectDataset(client_.get()))
            manager_->DeleteTable();
    } catch (...) {
        // A result table that cannot be dropped only costs memory.
    }
    // Release runs even after a swallowed exception, so the provider always gets the manager back.
    tables_.ReleaseResultManager(*manager_);
}

TVellDataManager& TResultTable::Manager() { return *manager_; }

void TResultTable::ClearImage(std::vector<std::uint8_t>& image) const
{
    // The slot is zeroed, then every field's null bit is set: bit f % 8 of byte NullFlagsOffset +
    // f / 8. Field 10, for example, sets bit 2 of the second flag byte. The row id has no null
    // bit.
    image.assign(static_cast<std::size_t>(manager_->SlotSize()), 0);
    for (std::int32_t f = 0; f < manager_->FieldCount(); ++f)
        image[static_cast<std::size_t>(manager_->NullFlagsOffset() + f / 8)] |= static_cast<std::uint8_t>(1u << (f % 8));
}

void TResultTable::Append(std::vector<std::uint8_t>& slot)
{
    // Row ids start at 1 and rise by one per appended row.
    const std::int32_t id = nextRowId_++;
    const std::int32_t at = manager_->RowIdOffset();
    // The id is stored as four little-endian bytes; id 258 is written as 02 01 00 00.
    slot[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(id & 0xFF);
    slot[static_cast<std::size_t>(at + 1)] = static_cast<std::uint8_t>((id >> 8) & 0xFF);
    slot[static_cast<std::size_t>(at + 2)] = static_cast<std::uint8_t>((id >> 16) & 0xFF);
    slot[static_cast<std::size_t>(at + 3)] = static_cast<std::uint8_t>((id >> 24) & 0xFF);
    // The caller's slot is passed as is; its row id bytes now carry this row's id.
    manager_->InsertRecord(slot.data(), -1);
}

} // namespace filomark
