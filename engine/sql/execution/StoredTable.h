#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TVellDataManager;
class TVellValue;
class ITableProvider;

// What the operators need of a stored table, kept apart from the storage
// headers (their field-type enumeration shares names with the value types).
// Column positions here count the row-identifier column first when the table
// shows it; 'FieldNo' maps back to the data manager's numbering (-1 = row id).
struct StoredColumn {
    std::string Name;
    std::uint8_t Type = 0;
    std::int32_t Size = 0;      // stored size
    std::int32_t FieldNo = 0;   // data manager field number, -1 row identifier
    std::int32_t Offset = 0;    // within the record slot
};

struct StoredLayout {
    std::vector<StoredColumn> Columns;
    std::int32_t NullFlagsOffset = 0;
    std::int32_t SlotSize = 0;

    bool IsNull(const std::uint8_t* record, const StoredColumn& column) const
    {
        if (column.FieldNo < 0)
            return false;
        return (record[NullFlagsOffset + column.FieldNo / 8] >> (column.FieldNo % 8)) & 1;
    }
};

StoredLayout DescribeStoredTable(TVellDataManager& table);
std::int32_t StoredRecordCount(TVellDataManager& table);
const std::uint8_t* StoredRecord(TVellDataManager& table, std::int32_t recordNo);
// Whole BLOB stream of a field of a record.
void ReadStoredBlob(TVellDataManager& table, std::int32_t fieldNo, std::int32_t recordNo,
                    std::vector<std::uint8_t>& stream);
bool IsStoredBlobType(std::uint8_t type);

// Physical record numbers in the order of the given fields (";"-separated
// lists), through an index whose fields and options equal the order, or a
// temporary index created for it.
std::vector<std::int32_t> StoredRecordsInOrder(TVellDataManager& table, const std::string& fields,
                                               const std::string& descFields, const std::string& caseInsFields);
// The (built) index those records come from: an existing index whose fields and
// options equal the order, else a temporary one created for it.
std::string StoredOrderIndex(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                             const std::string& caseInsFields);
// An existing index whose fields and options equal the order; empty when none.
std::string FindStoredOrderIndex(TVellDataManager& table, const std::string& fields, const std::string& descFields,
                                 const std::string& caseInsFields);

// The given records (ascending) in the order of the fields, sorted among
// themselves; records with equal keys keep their ascending order.
std::vector<std::int32_t> StoredSubsetInOrder(TVellDataManager& table, const std::string& fields,
                                              const std::string& descFields, const std::string& caseInsFields,
                                              std::vector<std::int32_t> records);

// The records whose integer column equals a value, read as a range of an
// ascending index that leads with the column; false when no index fits.
bool StoredEqualRange(TVellDataManager& table, const StoredColumn& column, const TVellValue& value,
                      std::vector<std::int32_t>& records);
// The records whose integer column holds one of the values, without an
// index: every record's stored integer is compared directly, far cheaper than
// evaluating a whole condition on it.
void StoredEqualScan(TVellDataManager& table, const StoredColumn& column, const std::vector<std::int64_t>& values,
                     std::vector<std::int32_t>& records);

// A temporary in-memory table "@TABLEn" that receives the rows of a
// materialised operator. Its data manager comes from the table provider, so a
// cursor can open the result by name; it is dropped and handed back when
// destroyed.
class TResultTable {
public:
    struct ColumnDef {
        std::string Name;
        std::uint8_t Type = 0;
        std::int32_t Size = 0;  // declared size (text bytes) for String and WideString
    };

    TResultTable(ITableProvider& tables, const std::vector<ColumnDef>& columns);
    ~TResultTable();
    TResultTable(const TResultTable&) = delete;
    TResultTable& operator=(const TResultTable&) = delete;

    TVellDataManager& Manager();
    const std::string& Name() const { return name_; }
    // A zeroed record slot of the table, every field flagged NULL.
    void ClearImage(std::vector<std::uint8_t>& image) const;
    void Append(std::vector<std::uint8_t>& image);

private:
    class Client;
    std::string name_;
    std::unique_ptr<Client> client_;
    ITableProvider& tables_;
    TVellDataManager* manager_ = nullptr;
    std::int32_t nextRowId_ = 1;
};

} // namespace filomark
