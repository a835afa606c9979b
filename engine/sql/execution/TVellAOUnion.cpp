// Set operations: column pairing and type checks when built, then the list of
// rows each side contributes, found by appending or by a merge of sorted inputs.
#include "sql/execution/TVellAOUnion.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"
#include "sql/values/DataTypes.h"

#include <strings.h>

#include <algorithm>

namespace filomark {

namespace {

// Uses the input's projection when it has one, else every column not marked Hidden, in order;
// columns A, hidden B, C with no projection give {0, 2}.
std::vector<int> VisibleColumns(const TVellAO& input)
{
    std::vector<int> columns = input.Projection();
    if (columns.empty())
        for (std::size_t i = 0; i < input.Columns().size(); ++i)
            if (!input.Columns()[i].Hidden)
                columns.push_back(static_cast<int>(i));
    return columns;
}

} // namespace

TVellAOUnion::TVellAOUnion(TVellAOContext context, std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right,
                           int unionType, bool all, bool corresponding)
    : TVellAO(context), unionType_(unionType), all_(all), corresponding_(corresponding)
{
    // Only the three UnionType values are accepted; any other value raises 40 with that value.
    if (unionType != utUnion && unionType != utIntersect && unionType != utExcept)
        throw VTblException(40, {}, {static_cast<std::int64_t>(unionType)});
    SetInputs(std::move(left), std::move(right));
    const std::vector<int> leftVisible = VisibleColumns(*left_);
    const std::vector<int> rightVisible = VisibleColumns(*right_);
    // Each visible left column is paired with the first visible right column whose name matches
    // case-insensitively; left columns with no match are left out, and the output order follows
    // the left side.
    if (corresponding_) {
        for (int l : leftVisible) {
            const std::string& name = left_->ColumnName(l);
            for (int r : rightVisible) {
                if (strcasecmp(name.c_str(), right_->ColumnName(r).c_str()) == 0) {
                    leftColumns_.push_back(l);
                    rightColumns_.push_back(r);
                    break;
                }
            }
        }
    } else {
        leftColumns_ = leftVisible;
        rightColumns_ = rightVisible;
    }
    // Raises 35 with both counts when the counts differ or nothing was paired, e.g. three visible
    // left columns against two right ones without CORRESPONDING.
    if (leftColumns_.size() != rightColumns_.size() || leftColumns_.empty())
        throw VTblException(35, {}, {static_cast<std::int64_t>(leftColumns_.size()),
                                     static_cast<std::int64_t>(rightColumns_.size())});
    for (std::size_t k = 0; k < leftColumns_.size(); ++k) {
        const TVellAOColumn& l = left_->Columns()[static_cast<std::size_t>(leftColumns_[k])];
        const TVellAOColumn& r = right_->Columns()[static_cast<std::size_t>(rightColumns_[k])];
        // A pair is rejected only when CommonType finds no common type in either argument order.
        if (CommonType(l.Type, r.Type) == 0 && CommonType(r.Type, l.Type) == 0)
            throw VTblException(38, {}, {l.Name, r.Name});
        TVellAOColumn column;
        column.Name = l.Name;
        // The output column takes the left name, the left type (auto-increment becomes integer)
        // and the larger of the two sizes.
        column.Type = l.Type == ftAutoInc ? static_cast<std::uint8_t>(ftInteger) : l.Type;
        column.Size = std::max(l.Size, r.Size);
        columns_.push_back(std::move(column));
    }
    NameColumnsUniquely();
    // Without ALL, every output column goes into the distinct list, e.g. "ID;NAME".
    if (!all_) {
        std::string names;
        for (const TVellAOColumn& column : columns_)
            names += (names.empty() ? "" : ";") + column.Name;
        SetDistinct(names);
    }
}

std::int64_t TVellAOUnion::Position() const
{
    // Once the base operator has materialised the result, it owns the position; before that the
    // position is an index into rows_.
    if (IsMaterialised())
        return TVellAO::Position();
    return static_cast<std::int64_t>(current_);
}

void TVellAOUnion::SetPosition(std::int64_t position)
{
    if (IsMaterialised()) {
        TVellAO::SetPosition(position);
        return;
    }
    // A position equal to the row count is accepted and means past the end, where OwnEof is true.
    if (position < 0 || position > static_cast<std::int64_t>(rows_.size()))
        throw EEngineError("Row position out of range: " + std::to_string(position));
    current_ = static_cast<std::size_t>(position);
}

void TVellAOUnion::OwnNext()
{
    if (current_ < rows_.size())
        ++current_;
}

void TVellAOUnion::OwnColumnValue(int column, TVellValue& value) const
{
    // Past the end, the value is a NULL of the output column's type.
    if (current_ >= rows_.size()) {
        value.SetNull(columns_[static_cast<std::size_t>(column)].Type);
        return;
    }
    const SideRow& row = rows_[current_];
    // The recorded input is moved to the recorded row before its paired column is read, so reading
    // a value changes that input's position.
    TVellAO& input = row.Right ? *right_ : *left_;
    input.SetPosition(row.Position);
    input.ColumnValue((row.Right ? rightColumns_ : leftColumns_)[static_cast<std::size_t>(column)], true, value);
}

void TVellAOUnion::OrderInput(TVellAO& input, const std::vector<int>& columns)
{
    std::string fields;
    for (int c : columns)
        fields += (fields.empty() ? "" : ";") + input.ColumnName(c);
    input.SetOrder(fields);
    input.ApplyOrder();
}

void TVellAOUnion::ReadRow(TVellAO& input, const std::vector<int>& columns, std::int64_t position,
                           std::vector<TVellValue>& into)
{
    into.resize(columns.size());
    input.SetPosition(position);
    for (std::size_t k = 0; k < columns.size(); ++k)
        input.ColumnValue(columns[k], true, into[k]);
}

int TVellAOUnion::CompareRows() const
{
    // Two NULLs are equal and a NULL sorts before any value.
    for (std::size_t k = 0; k < leftValues_.size(); ++k) {
        switch (TVellValue::Compare(leftValues_[k], rightValues_[k])) {
        case crLess:
        case crLeftNull:
            return -1;
        case crGreater:
        case crRightNull:
            return 1;
        default:
            break;
        }
    }
    return 0;
}

void TVellAOUnion::ExecuteSelf()
{
    rows_.clear();
    current_ = 0;
    const std::int64_t leftCount = left_->RowCount();
    const std::int64_t rightCount = right_->RowCount();
    // UNION lists every left row, then every right row; without ALL, the distinct list set in the
    // constructor is left to drop repeats.
    if (unionType_ == utUnion) {
        for (std::int64_t p = 0; p < leftCount; ++p)
            rows_.push_back({false, p});
        for (std::int64_t p = 0; p < rightCount; ++p)
            rows_.push_back({true, p});
        return;
    }
    // INTERSECT and EXCEPT merge the two sorted inputs and only ever list left rows.
    OrderInput(*left_, leftColumns_);
    OrderInput(*right_, rightColumns_);
    const bool intersect = unionType_ == utIntersect;
    std::int64_t l = 0, r = 0;
    while (l < leftCount) {
        if (r >= rightCount) {
            // Everything left is greater than the whole right input.
            if (!intersect)
                rows_.push_back({false, l});
            ++l;
            continue;
        }
        ReadRow(*left_, leftColumns_, l, leftValues_);
        ReadRow(*right_, rightColumns_, r, rightValues_);
        const int order = CompareRows();
        // The left row is greater, so this right row can match no later left row either.
        if (order > 0) {
            ++r;
            continue;
        }
        // EXCEPT keeps a left row smaller than the current right row, and INTERSECT keeps an equal
        // one. Because r does not advance on equality, left 1,2,2,3 against right 2 gives
        // INTERSECT 2,2 and EXCEPT 1,3.
        if ((order < 0) != intersect)
            rows_.push_back({false, l});
        ++l;
    }
}

} // namespace filomark
