// Filling a table with the rows of another cursor: the table is created from
// the source's field definitions, then every source row is appended. What
// cannot be carried over is skipped and told in the report; a failing row
// does not stop the copy.

#include "api/TVellTable.h"

#include "api/EngineLocks.h"
#include "api/FieldValueMove.h"
#include "api/TVellDatabaseManager.h"
#include "api/StorageAccess.h"
#include "errors/Exception.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace filomark {

namespace {

constexpr const char* kLineEnd = "\r\n";

// Type codes of the framework that this engine has no field class for.
constexpr int kParadoxOle = 19;
constexpr int kDBaseOle = 20;
constexpr int kTypedBinary = 21;
constexpr int kFixedChar = 23;

struct ImportedType {
    TFieldType type;
    int size;
};

std::optional<ImportedType> ImportedTypeOf(const TFieldDef& def)
{
    const int code = static_cast<int>(def.DataType);
    switch (code) {
    case ftString:
    case kFixedChar: return ImportedType{TFieldType::ftString, def.Size};
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftBoolean:
    case ftLargeint:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo: return ImportedType{def.DataType, 0};
    case ftBCD: return ImportedType{TFieldType::ftFloat, 0};
    case ftAutoInc: return ImportedType{TFieldType::ftAutoInc, 0};
    case kParadoxOle:
    case kDBaseOle:
    case kTypedBinary: return ImportedType{TFieldType::ftBlob, 0};
    case ftWideString: return ImportedType{TFieldType::ftWideString, def.Size};
    default:
        if (code != ftUnknown && StoredFieldSize(code, def.Size) >= 0)
            return ImportedType{def.DataType, def.Size};
        return std::nullopt;
    }
}

bool IsSourceBlobType(TFieldType type)
{
    const int code = static_cast<int>(type);
    return code >= ftBlob && code <= kTypedBinary;
}

// A bitmap kept the way OLE containers wrap it: a 01 00 00 01 header with
// the "BM" signature of the picture at offset 8.
bool LooksLikeWrappedBitmap(const TFieldData& data)
{
    return data.size() >= 10 && data[0] == 0x01 && data[1] == 0x00 && data[2] == 0x00 && data[3] == 0x01 &&
           data[8] == 'B' && data[9] == 'M';
}

// At most limit bytes of name, not ending inside a UTF-8 sequence.
std::string CutName(const std::string& name, std::size_t limit)
{
    std::size_t n = std::min(name.size(), limit);
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    return name.substr(0, n);
}

// One source column and the target column made from it.
struct ImportColumn {
    std::string sourceName;
    std::string targetName;
    ImportedType type;
    bool required;
};

// A field list with every name that was cut replaced by its cut form, so an
// index on such a field still finds it.
std::string CutNamesInList(const std::string& list, const std::vector<ImportColumn>& columns)
{
    bool cut = false;
    std::vector<std::string> names = SplitFieldList(list);
    for (std::string& name : names)
        for (const ImportColumn& column : columns)
            if (column.targetName != column.sourceName && SameName(name, column.sourceName)) {
                name = column.targetName;
                cut = true;
            }
    if (!cut)
        return list;
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

} // namespace

bool TVellTable::ImportTable(TDataSource* source, const TIndexDefs* indexDefs, std::string& report)
{
    if (Active())
        throw EEngineError("Error in TVellDataset.InternalImportTable - table is opened.");
    EngineGuard guard(SessionLock());
    TVellDatabase& database = AcquireDatabase(kUsageImport);
    bool result = false;
    try {
        if (database.Manager()->TableInUse(tableName_))
            throw EEngineError("TVellDataSet.InternalImportTable - Table is busy, table " + tableName_);
        if (!source)
            throw EEngineError("Error in TVellDataset.ImportTable - dataSource 0 pointer.");
        if (!source->DataSet())
            throw EEngineError("Error in TVellDataset.ImportTable - dataSet 0 pointer.");
        TDataSet& from = *source->DataSet();
        // A closed source is opened for the copy (its definitions come with
        // the open) and closed again afterwards.
        const bool opened = !from.Active();
        if (opened)
            from.Open();
        try {
            result = ImportRows(from, indexDefs, report);
        } catch (...) {
            // The target is left closed, as it was given.
            if (Active())
                Close();
            if (opened)
                from.Close();
            throw;
        }
        if (opened)
            from.Close();
    } catch (...) {
        ReleaseDatabase(kUsageImport);
        throw;
    }
    ReleaseDatabase(kUsageImport);
    return result;
}

namespace {

// What the import makes of the source's fields; the report tells what was
// cut or skipped.
struct ImportPlan {
    std::vector<ImportColumn> columns;
    std::vector<std::string> skipped;  // source names
    std::string autoIncSource;
    bool complete = true;
};

ImportPlan PlanColumns(TDataSet& source, std::string& report)
{
    ImportPlan plan;
    for (const TFieldDef& def : source.FieldDefs()) {
        std::string name = def.Name;
        if (name.size() > kNameMaxLength) {
            name = CutName(name, kNameMaxLength);
            report += "Field name longer than " + std::to_string(kNameMaxLength) +
                      " chars is not supported! FieldName = " + def.Name + " is truncated." + kLineEnd;
        }
        const std::optional<ImportedType> type = ImportedTypeOf(def);
        if (!type) {
            report += "Field type not supported! FieldName = " + name + ". Field skipped." + kLineEnd;
            plan.skipped.push_back(def.Name);
            plan.complete = false;
            continue;
        }
        if (type->type == TFieldType::ftAutoInc && plan.autoIncSource.empty())
            plan.autoIncSource = def.Name;
        plan.columns.push_back(ImportColumn{def.Name, name, *type, def.Required});
    }
    return plan;
}

// Pictures stored as plain BLOBs are recognised by the first source row.
void DetectPictures(TDataSet& source, std::vector<ImportColumn>& columns)
{
    source.First();
    if (source.Eof())
        return;
    for (ImportColumn& column : columns) {
        const TFieldDef* def = source.FieldDefs().Find(column.sourceName);
        TField* field = source.FindField(column.sourceName);
        TFieldData data;
        if (def && field && IsSourceBlobType(def->DataType) && field->GetData(data) && LooksLikeWrappedBitmap(data))
            column.type.type = TFieldType::ftGraphic;
    }
}

void PlanIndexes(const TIndexDefs& indexDefs, ImportPlan& plan, TIndexDefs& target, std::string& report)
{
    for (const TIndexDef& def : indexDefs) {
        bool usesSkipped = false;
        for (const std::string& field : SplitFieldList(def.Fields))
            for (const std::string& name : plan.skipped)
                usesSkipped = usesSkipped || SameName(field, name);
        if (usesSkipped) {
            report += "Index contains skipped field! IndexName = " + def.Name + ". Index skipped." + kLineEnd;
            plan.complete = false;
            continue;
        }
        TIndexOptions options;
        for (TIndexOption option :
             {TIndexOption::ixPrimary, TIndexOption::ixUnique, TIndexOption::ixDescending, TIndexOption::ixCaseInsensitive})
            if (def.Options.Contains(option))
                options.Include(option);
        TIndexDef& copy = target.Add(def.Name, CutNamesInList(def.Fields, plan.columns), options);
        copy.DescFields = CutNamesInList(def.DescFields, plan.columns);
        copy.CaseInsFields = CutNamesInList(def.CaseInsFields, plan.columns);
    }
}

} // namespace

bool TVellTable::ImportRows(TDataSet& source, const TIndexDefs* indexDefs, std::string& report)
{
    report.clear();
    ImportPlan plan = PlanColumns(source, report);
    if (plan.columns.empty()) {
        report += std::string("All fields in table were skipped, so table is also skipped.") + kLineEnd;
        throw EEngineError("Cannot create table without fields");
    }
    DetectPictures(source, plan.columns);
    FieldDefs().Clear();
    IndexDefs().Clear();
    for (const ImportColumn& column : plan.columns)
        FieldDefs().Add(column.targetName, column.type.type, column.type.size, column.required);
    if (indexDefs)
        PlanIndexes(*indexDefs, plan, IndexDefs(), report);

    try {
        CreateTable();
    } catch (const Exception&) {
        report += std::string(kLineEnd) + "Table cannot be created!";
        return false;
    }
    try {
        Open();
    } catch (const Exception&) {
        report += std::string(kLineEnd) + "Table cannot be opened!";
        return false;
    }

    // Columns go to the target column made from them: a cut name still
    // receives its values.
    struct Move {
        const TField* from;
        TField* to;
        TValueMoveKind kind;
    };
    std::vector<Move> moves;
    for (const ImportColumn& column : plan.columns) {
        const TField* from = source.FindField(column.sourceName);
        TField* to = FindField(column.targetName);
        if (from && to)
            moves.push_back(Move{from, to, ValueMoveKindOf(to->DataType())});
    }
    const TField* autoInc = plan.autoIncSource.empty() ? nullptr : source.FindField(plan.autoIncSource);

    const int count = source.RecordCount();
    const double step = count > 0 ? 100.0 / count : 0.0;
    double percent = 0;
    // Lowering the last row identifier for each explicit value must not hand
    // out an identifier twice: a value seen before (a join repeats rows)
    // takes a fresh identifier above every copied one instead.
    std::int32_t highest = LastAutoInc();
    std::unordered_set<std::int32_t> taken;
    for (source.First(); !source.Eof(); source.Next()) {
        ReportProgress(percent, TzkProgressProcess::zkppImport);
        try {
            Append();
            if (autoInc && !autoInc->IsNull()) {
                const std::int32_t value = autoInc->AsInteger();
                SetLastAutoInc(taken.insert(value).second ? value - 1 : highest);
            }
            for (const Move& move : moves)
                MoveFieldValue(*move.from, *move.to, move.kind);
            Post();
        } catch (const std::exception&) {
            report += "Insert records error, record number = !" + std::to_string(source.RecNo()) + kLineEnd;
            plan.complete = false;
            if (State() == TDataSetState::dsInsert) {
                try {
                    Post();
                } catch (const std::exception&) {
                    Cancel();
                }
            }
        }
        highest = std::max(highest, LastAutoInc());
        percent += step;
    }
    if (LastAutoInc() != highest)
        SetLastAutoInc(highest);
    ReportProgress(100, TzkProgressProcess::zkppImport);
    Close();
    return plan.complete;
}

} // namespace filomark
