// The operator base: generic iteration with the row filter, column access,
// unique output names and materialisation into an in-memory result table.
#include "sql/execution/TVellAO.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"
#include "sql/execution/StoredTable.h"
#include "sql/execution/TVellAOTable.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace filomark {

namespace {

// Width given to text columns whose expression reports none.
constexpr std::int32_t kUnknownTextWidth = 255;

// An ASCII case-insensitive comparison, used for every column and table name match here.
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Stores one value into a record slot in the column's storage form.
void WriteCell(std::vector<std::uint8_t>& image, const StoredLayout& layout, const StoredColumn& column,
               const TVellValue& value, TVellValue& scratch)
{
    // A NULL leaves the slot untouched, so the null flag set by ClearImage stays on.
    if (value.IsNull())
        return;
    if (IsStoredBlobType(column.Type))
        throw EEngineError("BLOB columns cannot be copied into a query result yet. Field name = " + column.Name);
    const TVellValue* source = &value;
    // An ftAutoInc value goes into an ftInteger column without conversion. Every other type
    // mismatch is converted into scratch, which the caller reuses across cells.
    const bool sameInt = (value.Type() == ftAutoInc && column.Type == ftInteger);
    if (value.Type() != column.Type && !sameInt) {
        scratch = value;
        scratch.ConvertTo(column.Type);
        source = &scratch;
    }
    std::uint8_t* cell = image.data() + column.Offset;
    std::size_t length = static_cast<std::size_t>(std::max(source->Size(), 0));
    const std::size_t room = static_cast<std::size_t>(column.Size);
    if (column.Type == ftString) {
        // Text is cut at its first zero byte and to one byte less than the column size. The slot
        // was zeroed, so the byte left over ends the text.
        length = strnlen(reinterpret_cast<const char*>(source->Data()), length);
        // For example, with room 4 and text bytes 61 62 C3 A9, length starts at 3. The byte there
        // is a continuation byte, so length backs off to 2 and only "ab" is stored.
        length = std::min(length, room - 1);
        // Never cut a UTF-8 sequence: back off over continuation bytes.
        while (length > 0 && length < strnlen(reinterpret_cast<const char*>(source->Data()), source->Size()) &&
               (source->Data()[length] & 0xC0) == 0x80)
            --length;
    } else if (column.Type == ftWideString) {
        // Wide text leaves two bytes for the terminator and is rounded down to an even byte count,
        // so no two-byte unit is split.
        length = std::min(length, room - 2) & ~static_cast<std::size_t>(1);
    } else {
        // Other types copy at most the column's stored size.
        length = std::min(length, room);
    }
    std::memcpy(cell, source->Data(), length);
    // Clears only this field's null bit, marking the cell as holding a value.
    image[static_cast<std::size_t>(layout.NullFlagsOffset + column.FieldNo / 8)] &=
        static_cast<std::uint8_t>(~(1u << (column.FieldNo % 8)));
}

} // namespace

TVellAO::TVellAO(TVellAOContext context) : context_(context) {}

TVellAO::~TVellAO() = default;

// ---- rows ------------------------------------------------------------------

void TVellAO::First()
{
    // Once materialised, all navigation goes to the result scan, which has already filtered and
    // limited its rows.
    if (result_) {
        result_->First();
        return;
    }
    OwnFirst();
    // The operator's own rows are moved past any that the row filter rejects.
    SkipRejected();
}

void TVellAO::Next()
{
    if (result_) {
        result_->Next();
        return;
    }
    OwnNext();
    SkipRejected();
}

bool TVellAO::Eof() const { return result_ ? result_->Eof() : OwnEof(); }

std::int64_t TVellAO::RowCount()
{
    if (result_)
        return result_->RowCount();
    // Without a result, counting walks every passing row and leaves the operator at Eof.
    std::int64_t count = 0;
    for (First(); !Eof(); Next())
        ++count;
    return count;
}

std::int64_t TVellAO::Position() const
{
    if (result_)
        return result_->Position();
    // Positioning needs the result table; unmaterialised operators only move forward.
    throw EEngineError("Query operator cannot be positioned before it is materialised.");
}

void TVellAO::SetPosition(std::int64_t position)
{
    if (!result_)
        throw EEngineError("Query operator cannot be positioned before it is materialised.");
    result_->SetPosition(position);
}

bool TVellAO::RowPasses()
{
    // An empty condition accepts every row.
    if (where_.IsEmpty())
        return true;
    // The condition is bound to this operator's columns once, on first use after any change.
    if (!whereBound_) {
        where_.Bind(*this);
        whereBound_ = true;
    }
    const TVellValue& verdict = where_.Evaluate();
    // A NULL verdict rejects the row, as in SQL's three-valued logic.
    if (verdict.IsNull())
        return false;
    // A verdict of any other non-boolean type raises error 47, carrying the type found.
    if (verdict.Type() != ftBoolean)
        throw VTblException(47, {}, {static_cast<std::int64_t>(verdict.Type())});
    return verdict.AsBoolean();
}

void TVellAO::SkipRejected()
{
    // Operators for which FiltersRows is false pass all their own rows.
    if (!FiltersRows())
        return;
    // The Own calls are used so that stepping never goes back through result_.
    while (!OwnEof() && !RowPasses())
        OwnNext();
}

// ---- building ----------------------------------------------------------------

void TVellAO::SetInputs(std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right)
{
    // Both inputs become owned by this operator, replacing any earlier ones.
    left_ = std::move(left);
    right_ = std::move(right);
}

// Each copied column refers to the input and its position, and its values are read through the
// input on demand. Expressions are not copied, and the input must stay alive while these columns
// are read.
void TVellAO::AddInputColumns(TVellAO& input)
{
    for (std::size_t i = 0; i < input.columns_.size(); ++i) {
        const TVellAOColumn& from = input.columns_[i];
        TVellAOColumn column;
        column.Name = from.Name;
        column.TableName = from.TableName;
        column.TableAlias = from.TableAlias;
        column.Type = from.Type;
        column.Size = from.Size;
        column.Source = &input;
        column.SourceColumn = static_cast<int>(i);
        column.Hidden = from.Hidden;
        columns_.push_back(std::move(column));
    }
}

// Returns the new column's index.
int TVellAO::AddComputedColumn(const std::string& name, std::unique_ptr<TVTblExpression> expression)
{
    TVellAOColumn column;
    column.Name = name;
    column.Type = expression->ResultType();
    column.Size = expression->ResultWidth();
    // MIN and MAX report no width of their own: their values are as wide as the argument's.
    const TVTblExprNode* root = expression->Root();
    // Only an aggregated MIN or MAX node with an argument borrows that argument's width.
    if (column.Size <= 0 && root && (root->Operator == opAggMin || root->Operator == opAggMax) &&
        !root->Children.empty() && dynamic_cast<const TVTblExprNodeAggregated*>(root))
        column.Size = root->Child(0)->ResultWidth();
    // Other aggregates over text still report none; give their column room for any text.
    if ((column.Type == ftString || column.Type == ftWideString) && column.Size <= 0)
        column.Size = kUnknownTextWidth;
    // For example, a text aggregate reporting width 0 gets 255 bytes.
    column.IsAggregate = expression->ContainsAggregate();
    column.Expression = std::move(expression);
    columns_.push_back(std::move(column));
    return static_cast<int>(columns_.size() - 1);
}

void TVellAO::AttachWhere(std::unique_ptr<TVTblExprNode> condition)
{
    // Each condition is ANDed with those already attached. The binding is reset so the whole
    // condition is bound again on next use.
    where_.AddConjunct(std::move(condition));
    whereBound_ = false;
}

void TVellAO::SetTop(std::int64_t maxRows, std::int64_t firstRow)
{
    // firstRow counts from 1, and a negative maxRows means no limit, as Materialise reads them.
    maxRows_ = maxRows;
    firstRow_ = firstRow;
}

void TVellAO::PrepareProjection(const std::vector<int>& columns)
{
    // Every index is checked before anything changes, so a bad list leaves the operator as it was.
    for (int c : columns)
        if (c < 0 || c >= static_cast<int>(columns_.size()))
            throw VTblException(41, {}, {DescribeForErrors(), static_cast<std::int64_t>(c)});
    projection_ = columns;
    // Listed columns become visible even if hidden before, and all others become hidden. An index
    // may appear more than once.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].Hidden = std::find(columns.begin(), columns.end(), static_cast<int>(i)) == columns.end();
}

void TVellAO::SetOrder(const std::string& fields, const std::string& descFields, const std::string& caseInsFields)
{
    orderFields_ = fields;
    descFields_ = descFields;
    caseInsFields_ = caseInsFields;
}

void TVellAO::Execute(bool isRoot)
{
    (void)isRoot;
    // Inputs execute first, so this operator's own execution sees them ready.
    if (left_)
        left_->Execute(false);
    if (right_)
        right_->Execute(false);
    whereBound_ = false;
    ExecuteSelf();
    // Only operators with inputs that asked for it are copied into a result table, and never
    // twice.
    if ((left_ || right_) && needsMaterialisation_ && !result_)
        Materialise();
    // A scan's own rows were built in order already.
    if (!orderFields_.empty() && (result_ || !IsTableScan()))
        ApplyOrder();
    executed_ = true;
}

void TVellAO::ApplyOrder()
{
    if (!result_)
        throw VTblException(17);
    // The order is applied to the result scan's rows.
    result_->SetOrder(orderFields_, descFields_, caseInsFields_);
    result_->ApplyOrder();
}

void TVellAO::MakeNamesUnique(std::vector<std::string>& names)
{
    // Empty names become EXPR1, EXPR2 and so on, in the order of the empty names.
    int exprNumber = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::string& name = names[i];
        if (name.empty())
            name = "EXPR" + std::to_string(++exprNumber);
        auto taken = [&](const std::string& candidate) {
            for (std::size_t j = 0; j < i; ++j)
                if (SameText(names[j], candidate))
                    return true;
            return false;
        };
        // A name is checked, case-insensitively, only against the names before it. For example
        // {"A", "a", ""} becomes {"A", "a_1", "EXPR1"}. If "a_1" is also taken, digits are
        // appended rather than replaced: "a_12", then "a_123".
        if (!taken(name))
            continue;
        name += "_1";
        for (int next = 2; taken(name); ++next)
            name += std::to_string(next);
    }
}

void TVellAO::NameColumnsUniquely()
{
    std::vector<std::string> names;
    for (const TVellAOColumn& column : columns_)
        names.push_back(column.Name);
    MakeNamesUnique(names);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        columns_[i].Name = names[i];
}

std::vector<int> TVellAO::ShownColumns() const
{
    // An explicit projection wins, duplicates included; otherwise the visible columns are used in
    // their own order.
    std::vector<int> shown = projection_;
    if (shown.empty())
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (!columns_[i].Hidden)
                shown.push_back(static_cast<int>(i));
    return shown;
}

void TVellAO::Materialise()
{
    // The row filter binds by the names the columns have before they are made unique.
    if (!where_.IsEmpty() && !whereBound_) {
        // If this bind were left to the first RowPasses call, it would come after the renaming
        // below.
        where_.Bind(*this);
        whereBound_ = true;
    }
    const std::vector<int> shown = ShownColumns();
    std::vector<std::string> names;
    for (int c : shown)
        names.push_back(columns_[static_cast<std::size_t>(c)].Name);
    MakeNamesUnique(names);
    // A column shown twice keeps the name of its first appearance.
    for (std::size_t k = shown.size(); k-- > 0;)
        columns_[static_cast<std::size_t>(shown[k])].Name = names[k];

    std::vector<TResultTable::ColumnDef> defs;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const TVellAOColumn& column = columns_[static_cast<std::size_t>(shown[k])];
        // The definition gets the unique name even where the column keeps an earlier one.
        defs.push_back({names[k], column.Type, column.Size});
    }
    if (!context_.Tables)
        throw EEngineError("Query operators have no table provider for their result tables.");
    auto table = std::make_unique<TResultTable>(*context_.Tables, defs);
    const StoredLayout layout = DescribeStoredTable(table->Manager());

    std::vector<std::uint8_t> image;
    TVellValue value, scratch;
    // With DISTINCT, the first-row and row-limit settings are not applied while copying.
    const bool limited = distinct_.empty();
    std::int64_t skipped = 0, written = 0;
    for (First(); !Eof(); Next()) {
        // With firstRow 3 and maxRows 2, two rows are skipped, rows 3 and 4 are written, and the
        // loop stops at row 5.
        if (limited && firstRow_ > 1 && skipped < firstRow_ - 1) {
            ++skipped;
            continue;
        }
        if (limited && maxRows_ >= 0 && written >= maxRows_)
            break;
        // Each row starts with every field NULL.
        table->ClearImage(image);
        for (std::size_t k = 0; k < shown.size(); ++k) {
            // Values are read through the operator's own rules (expression, input or own column),
            // hidden columns included. Layout column k is taken as the result column for shown[k].
            ColumnValue(shown[k], true, value);
            WriteCell(image, layout, layout.Columns[k], value, scratch);
        }
        table->Append(image);
        ++written;
    }

    // The scan takes ownership of the result table, dropping it when the scan goes.
    auto scan = std::make_unique<TVellAOTable>(context_, std::move(table));
    scan->SetDistinct(distinct_);
    scan->Execute(false);
    // Maps each own column to its result column. Columns not shown stay -1, and ColumnValue raises
    // error 16 for them. The backward walk maps a duplicated column to its first appearance.
    resultColumn_.assign(columns_.size(), -1);
    for (std::size_t k = shown.size(); k-- > 0;)
        resultColumn_[static_cast<std::size_t>(shown[k])] = static_cast<int>(k);
    result_ = std::move(scan);
    // The inputs are done with; computed columns no longer evaluate.
    for (TVellAOColumn& column : columns_) {
        // Source pointers would dangle once the inputs are reset below.
        column.Source = nullptr;
        column.Expression.reset();
    }
    // The filter was applied while copying, and the result scan is used from now on.
    where_ = TVTblExpression();
    left_.reset();
    right_.reset();
}

// ---- columns -------------------------------------------------------------------

int TVellAO::FindColumnList(const std::string& field, const std::string& table, std::vector<int>& found,
                            bool includeHidden) const
{
    // A field of "*" matches every column. A non-empty table qualifier must equal the column's
    // table name or alias. The result is the match count.
    found.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TVellAOColumn& c = columns_[i];
        if (c.Hidden && !includeHidden)
            continue;
        if (field != "*" && !SameText(c.Name, field))
            continue;
        if (!table.empty() && !SameText(c.TableName, table) && !SameText(c.TableAlias, table))
            continue;
        found.push_back(static_cast<int>(i));
    }
    return static_cast<int>(found.size());
}

// Hidden columns match too. column receives the first match and is left untouched when nothing
// matches.
int TVellAO::FindColumns(const std::string& table, const std::string& field, int& column) const
{
    int count = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TVellAOColumn& c = columns_[i];
        if (!SameText(c.Name, field))
            continue;
        if (!table.empty() && !SameText(c.TableName, table) && !SameText(c.TableAlias, table))
            continue;
        if (count++ == 0)
            column = static_cast<int>(i);
    }
    return count;
}

const std::string& TVellAO::ColumnName(int column) const
{
    // An index out of range raises error 41, naming the operator's first table.
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw VTblException(41, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
    return columns_[static_cast<std::size_t>(column)].Name;
}

std::uint8_t TVellAO::ColumnType(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw VTblException(41, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
    return columns_[static_cast<std::size_t>(column)].Type;
}

int TVellAO::ColumnSize(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw VTblException(41, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
    return columns_[static_cast<std::size_t>(column)].Size;
}

void TVellAO::ColumnValue(int column, bool includeHidden, TVellValue& value) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        throw VTblException(41, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
    const TVellAOColumn& c = columns_[static_cast<std::size_t>(column)];
    if (c.Hidden && !includeHidden)
        throw VTblException(16, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
    // After materialisation, values come from the result table through the column map.
    if (result_) {
        const int at = resultColumn_[static_cast<std::size_t>(column)];
        if (at < 0)
            throw VTblException(16, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
        result_->ColumnValue(at, true, value);
        return;
    }
    // The order of precedence is result table, then expression, then input column, then the
    // operator's own column.
    if (c.Expression) {
        value = c.Expression->Evaluate();
        return;
    }
    if (c.Source) {
        c.Source->ColumnValue(c.SourceColumn, true, value);
        return;
    }
    OwnColumnValue(column, value);
}

void TVellAO::OwnColumnValue(int column, TVellValue&) const
{
    // The base operator holds no columns of its own, so reaching this raises error 15.
    throw VTblException(15, {}, {DescribeForErrors(), static_cast<std::int64_t>(column)});
}

std::string TVellAO::DescribeForErrors() const
{
    // The first column with a table name gives the name; without one the text is empty.
    for (const TVellAOColumn& c : columns_)
        if (!c.TableName.empty())
            return c.TableName;
    return {};
}

} // namespace filomark
