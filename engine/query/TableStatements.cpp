// CREATE TABLE, DROP TABLE and ALTER TABLE through a transient table component.

#include "api/StorageAccess.h"
#include "api/TVellQuery.h"
#include "api/TVellTable.h"
#include "api/TemporaryNames.h"
#include "errors/VTblException.h"
#include "query/Statements.h"
#include "query/TStatementContext.h"
#include "sql/parser/TVellDDL.h"

namespace filomark {

namespace {

// Matching is exact and case-sensitive; any other name gives clNone.
TCompressionLevel CompressionLevel(const std::string& name)
{
    if (name == "FASTEST")
        return clFastest;
    if (name == "DEFAULT")
        return clDefault;
    if (name == "MAX")
        return clMax;
    return clNone;
}

std::string JoinNames(const std::vector<std::string>& names, const char* separator)
{
    // The separator goes only between names; an empty list gives an empty string.
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : separator) + name;
    return joined;
}

// The primary index of a PRIMARY KEY element: "PK_" and the first key
// column's name make the prefix of a generated name.
void AddPrimaryIndex(TIndexDefs& indexes, const std::vector<std::string>& key)
{
    // A table with no PRIMARY KEY element gets no primary index.
    if (key.empty())
        return;
    // For example, the key {ID, Code} gives the fields "ID,Code" and a name generated from
    // "PK_ID".
    indexes.Add(TemporaryTableName("PK_" + key.front()), JoinNames(key, ","), TIndexOptions{TIndexOption::ixPrimary});
}

void AddColumn(TFieldDefs& fields, const TVellColumnDef& column)
{
    // A column is required only when its definition states nullability and asks for NOT NULL.
    fields.Add(column.Name, static_cast<TFieldType>(column.Type), column.Size, column.HasNullability && column.Required);
}

bool InMemory(const TStatementContext& context, bool memoryWritten)
{
    // A statement marked in-memory or a query that is in-memory both send the table to the memory
    // database.
    return memoryWritten || context.QueryInMemory();
}

void SetLastRowId(TVellTable& table, std::int32_t value)
{
    // The table must already be located and carry its password, because it is opened here.
    table.Open();
    table.DataManager()->SetLastRowId(value);
    table.Close();
}

} // namespace

void RunCreateTable(TStatementContext& context, const TVellDDLCreateTable& statement)
{
    const TVellTableElements& elements = statement.Elements;
    TVellTable table(context.ComponentName());
    context.PrepareTable(table, statement.TableName, elements.Password.value_or(std::string()),
                         InMemory(context, statement.InMemory));
    // Encryption follows whether a password was given at all, even an empty one.
    table.Encrypted = elements.Password.has_value();
    table.SetAutoIndexes(elements.AutoIndexes.value_or(false));
    if (elements.BlobCompressionLevel)
        table.BLOBCompression = CompressionLevel(*elements.BlobCompressionLevel);
    if (elements.BlobBlockSize)
        table.BLOBBlockSize = *elements.BlobBlockSize;
    for (const TVellColumnDef& column : elements.Columns)
        AddColumn(table.FieldDefs(), column);
    // The existence check runs outside the try, so its error is raised as is and is not wrapped as
    // 2014.
    if (table.Exists())
        throw VTblException(2117, context.ComponentName(), {statement.TableName});
    try {
        AddPrimaryIndex(table.IndexDefs(), elements.PrimaryKey);
        table.CreateTable();
        // An absent or zero value leaves the new table's row identifier as CreateTable set it.
        if (elements.LastAutoInc && *elements.LastAutoInc != 0)
            SetLastRowId(table, *elements.LastAutoInc);
    } catch (const Exception& e) {
        // Any failure while adding the index, creating the table or setting the row identifier is
        // reported as 2014 with the original message.
        throw VTblException(2014, context.ComponentName(), {std::string(e.what())});
    }
}

void RunDropTable(TStatementContext& context, const TVellDDLDropTable& statement)
{
    TVellTable table(context.ComponentName());
    context.PrepareTable(table, statement.TableName, {}, InMemory(context, statement.InMemory));
    // The table is located without a password and marked unencrypted before it is deleted.
    table.Encrypted = false;
    try {
        table.DeleteTable();
    } catch (const Exception& e) {
        throw VTblException(2033, context.ComponentName(), {std::string(e.what())});
    }
}

namespace {

// The definitions of an open table that a restructure rebuilds: its columns
// (with the shown row identifier) and its indexes other than the automatic
// and temporary ones, with their per-field options.
void CopyDefinitions(TVellTable& table)
{
    table.RestructureFieldDefs() = table.FieldDefs();
    TIndexDefs& indexes = table.RestructureIndexDefs();
    // The restructure index list is rebuilt from the open data manager, not from IndexDefs.
    indexes.Clear();
    TVellDataManager& dm = *table.DataManager();
    for (std::int32_t i = 0; i < dm.IndexCount(); ++i) {
        const TIndexData& index = dm.Index(i);
        // Unnamed indexes and names starting with '@' or '$' are skipped.
        if (index.Name.empty() || index.Name[0] == '@' || index.Name[0] == '$')
            continue;
        std::vector<std::string> fields, descending, caseIns;
        for (std::size_t k = 0; k < index.Fields.size(); ++k) {
            const std::int32_t f = index.Fields[k];
            // A field number outside the table's fields stands for the row identifier, so its name
            // is used.
            const std::string name = f < 0 || f >= dm.FieldCount() ? dm.RowIdName() : dm.Field(f).Name;
            fields.push_back(name);
            // Ascending 0 marks a descending field; the per-field arrays may be shorter than
            // Fields, and missing entries count as ascending and case-sensitive.
            if (k < index.Ascending.size() && index.Ascending[k] == 0)
                descending.push_back(name);
            if (k < index.CaseInsensitive.size() && index.CaseInsensitive[k] != 0)
                caseIns.push_back(name);
        }
        TIndexOptions options;
        if (index.Options & ixPrimary)
            options.Include(TIndexOption::ixPrimary);
        if (index.Options & ixUnique)
            options.Include(TIndexOption::ixUnique);
        // Restructure field lists use ';', while AddPrimaryIndex joins its key with ','.
        TIndexDef& def = indexes.Add(index.Name, JoinNames(fields, ";"), options);
        def.DescFields = JoinNames(descending, ";");
        def.CaseInsFields = JoinNames(caseIns, ";");
    }
}

void ApplyAlterAction(TStatementContext& context, const TVellDDLAlterTable& statement, TFieldDefs& fields)
{
    // ADD appends the new columns after the existing ones and changes nothing else.
    if (statement.Action == aaAdd) {
        for (const TVellColumnDef& column : statement.Elements.Columns)
            AddColumn(fields, column);
        return;
    }
    TFieldDefs changed;
    for (const TFieldDef& def : fields) {
        bool dropped = false;
        for (const TVellColumnDef& column : statement.Elements.Columns)
            dropped = dropped || (statement.Action == aaDrop && SameName(column.Name, def.Name));
        if (!dropped)
            changed.Add(def.Name, def.DataType, def.Size, def.Required);
    }
    if (statement.Action == aaModify)
        for (const TVellColumnDef& column : statement.Elements.Columns) {
            const int at = changed.IndexOf(column.Name);
            // MODIFY of a column the table does not have raises 2048.
            if (at < 0)
                throw VTblException(2048, context.ComponentName(), {column.Name});
            // Type and size change only when the column gives a type, and nullability only when it
            // gives one.
            if (column.HasType) {
                changed[at].DataType = static_cast<TFieldType>(column.Type);
                changed[at].Size = column.Size;
            }
            if (column.HasNullability)
                changed[at].Required = column.Required;
        }
    // The edited list replaces the restructure field definitions as a whole.
    fields = changed;
}

void ReplacePrimaryIndex(const TVellTableElements& elements, TIndexDefs& indexes)
{
    // The first primary index found is removed, and a new one is added only if the statement gives
    // a key, so an ALTER without one leaves no primary index.
    for (int i = 0; i < indexes.Count(); ++i)
        if (indexes[i].Options.Contains(TIndexOption::ixPrimary)) {
            indexes.Delete(i);
            break;
        }
    AddPrimaryIndex(indexes, elements.PrimaryKey);
}

} // namespace

void RunAlterTable(TStatementContext& context, const TVellDDLAlterTable& statement)
{
    const TVellTableElements& elements = statement.Elements;
    TVellTable table(context.ComponentName());
    const std::string password = elements.Password.value_or(std::string());
    context.PrepareTable(table, statement.TableName, password, InMemory(context, statement.InMemory));
    table.Encrypted = !password.empty();
    try {
        // The table must be open, because the current definitions and settings are read from its
        // data manager.
        table.Open();
        CopyDefinitions(table);
        ApplyAlterAction(context, statement, table.RestructureFieldDefs());
        ReplacePrimaryIndex(elements, table.RestructureIndexDefs());
        TVellDataManager& dm = *table.DataManager();
        // Settings the statement leaves out keep the table's current values, which are read here
        // before the table closes.
        const std::int32_t lastAutoInc = elements.LastAutoInc.value_or(dm.LastRowId());
        const int blockSize = elements.BlobBlockSize.value_or(dm.BlobDirectory().BlockSize);
        const TCompressionLevel compression =
            elements.BlobCompressionLevel ? CompressionLevel(*elements.BlobCompressionLevel) : dm.Compression();
        const std::string newPassword = elements.NewPassword.value_or(password);
        // An absent AUTOINDEXES setting turns automatic indexes off.
        table.SetAutoIndexes(elements.AutoIndexes.value_or(false));
        table.Close();
        // The rebuilt table is encrypted exactly when the resulting password is non-empty.
        table.RestructureTable(!newPassword.empty(), newPassword, compression, blockSize);
        if (lastAutoInc != 0) {
            // The table now opens only with the new password, which SetLastRowId needs in order to
            // reopen it.
            table.Password = newPassword;
            SetLastRowId(table, lastAutoInc);
        }
    } catch (const Exception& e) {
        // Any failure from opening through restructuring, including the 2048 raised by
        // ApplyAlterAction, is reported as 2047 with its message.
        throw VTblException(2047, context.ComponentName(), {std::string(e.what())});
    }
}

} // namespace filomark
