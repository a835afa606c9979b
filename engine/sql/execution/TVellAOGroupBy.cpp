// Grouping: group boundaries found once over the key-ordered input, then each
// group's aggregates accumulated when the group becomes the current row.
#include "sql/execution/TVellAOGroupBy.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"

#include <algorithm>

namespace filomark {

// Group columns are resolved against the input when the operator is built, so a bad reference
// throws before anything runs; the output columns are then the input's own columns, read through
// the input.
TVellAOGroupBy::TVellAOGroupBy(TVellAOContext context, std::unique_ptr<TVellAO> input,
                               const std::vector<ColumnRef>& groupColumns)
    : TVellAO(context)
{
    SetInputs(std::move(input), nullptr);
    for (const ColumnRef& ref : groupColumns) {
        int column = -1;
        // FindColumns returns how many input columns match and sets column; zero or several
        // matches throw code 46 with both numbers.
        const int count = left_->FindColumns(ref.Table, ref.Field, column);
        if (count != 1)
            throw VTblException(46, {}, {ref.Table, ref.Field, static_cast<std::int64_t>(column),
                                         static_cast<std::int64_t>(count)});
        groupColumns_.push_back(column);
    }
    AddInputColumns(*left_);
}

int TVellAOGroupBy::AddAggregate(const std::string& name, std::unique_ptr<TVTblExpression> expression)
{
    // The expression binds to the input, not to this operator, so its fields read whichever input
    // row LoadGroup has positioned.
    expression->Bind(*left_);
    return AddComputedColumn(name, std::move(expression));
}

int TVellAOGroupBy::CheckSelectField(const std::string& table, const std::string& field) const
{
    int column = -1;
    if (left_->FindColumns(table, field, column) == 0)
        throw VTblException(48, {}, {table, field});
    // Column numbers are compared, so any table name or alias that resolves to the same grouped
    // input column passes.
    if (std::find(groupColumns_.begin(), groupColumns_.end(), column) == groupColumns_.end())
        throw VTblException(49, {}, {table, field, static_cast<std::int64_t>(column), left_->ColumnName(column)});
    return column;
}

std::int64_t TVellAOGroupBy::Position() const
{
    if (IsMaterialised())
        return TVellAO::Position();
    return static_cast<std::int64_t>(group_);
}

void TVellAOGroupBy::SetPosition(std::int64_t position)
{
    if (IsMaterialised()) {
        TVellAO::SetPosition(position);
        return;
    }
    // A position equal to the group count is accepted and means past the end; LoadGroup then
    // leaves the input untouched.
    if (position < 0 || position > static_cast<std::int64_t>(groups_.size()))
        throw EEngineError("Row position out of range: " + std::to_string(position));
    group_ = static_cast<std::size_t>(position);
    LoadGroup();
}

bool TVellAOGroupBy::ReadGroupKey(std::int64_t position, std::vector<TVellValue>& into)
{
    into.resize(groupColumns_.size());
    // Reading a key moves the input's position, which later reads of the input must reset.
    left_->SetPosition(position);
    for (std::size_t k = 0; k < groupColumns_.size(); ++k)
        left_->ColumnValue(groupColumns_[k], true, into[k]);
    return true;
}

bool TVellAOGroupBy::SameGroupKey(const std::vector<TVellValue>& a, const std::vector<TVellValue>& b) const
{
    for (std::size_t k = 0; k < a.size(); ++k) {
        const int c = TVellValue::Compare(a[k], b[k]);
        // Two NULLs compare as the same key, so all rows with a NULL key part fall into one group.
        if (c != crEqual && c != crBothNull)
            return false;
    }
    return true;
}

void TVellAOGroupBy::ExecuteSelf()
{
    if (!groupColumns_.empty()) {
        std::string fields;
        for (int c : groupColumns_)
            fields += (fields.empty() ? "" : ";") + left_->ColumnName(c);
        // Ordering the input by the group columns makes equal keys adjacent, which the boundary
        // scan below relies on.
        left_->SetOrder(fields);
        left_->ApplyOrder();
    }
    const std::int64_t count = left_->RowCount();
    groups_.clear();
    if (groupColumns_.empty()) {
        // One group spans every row, e.g. {0, 0} for an empty input, which still yields one row of
        // aggregates.
        groups_.push_back({0, count});
    } else {
        // The look-ahead: a group ends where the next row's key differs.
        std::vector<TVellValue> current, next;
        std::int64_t start = 0;
        if (count > 0)
            ReadGroupKey(0, current);
        // The loop runs up to count itself to close the last group. Example: keys A, A, B give
        // count 3; p=1 matches, p=2 differs and pushes {0,2}, p=3 reaches count and pushes {2,3}.
        for (std::int64_t p = 1; p <= count; ++p) {
            if (p < count) {
                ReadGroupKey(p, next);
                if (SameGroupKey(current, next))
                    continue;
            }
            groups_.push_back({start, p});
            start = p;
            current.swap(next);
        }
    }
    if (!where_.IsEmpty()) {
        // The condition binds to this operator, after the groups exist, so it tests each group's
        // output row and aggregates.
        where_.Bind(*this);
        whereBound_ = true;
    }
    group_ = 0;
}

void TVellAOGroupBy::OwnFirst()
{
    group_ = 0;
    LoadGroup();
}

void TVellAOGroupBy::OwnNext()
{
    // group_ never passes the group count, which OwnEof treats as the end.
    if (group_ < groups_.size())
        ++group_;
    LoadGroup();
}

void TVellAOGroupBy::LoadGroup()
{
    if (group_ >= groups_.size())
        return;
    std::vector<TVTblExpression*> aggregates;
    for (TVellAOColumn& column : columns_)
        if (column.Expression && column.IsAggregate)
            aggregates.push_back(column.Expression.get());
    // A condition holding aggregates is accumulated along with the group, so its aggregate parts
    // see the group's rows.
    if (!where_.IsEmpty() && where_.ContainsAggregate())
        aggregates.push_back(&where_);
    // Every group starts from reset totals, so reloading a group through SetPosition recomputes
    // rather than adds.
    for (TVTblExpression* e : aggregates)
        e->ResetAggregates();
    const auto [start, end] = groups_[group_];
    for (std::int64_t p = start; p < end; ++p) {
        left_->SetPosition(p);
        for (TVTblExpression* e : aggregates)
            e->AccumulateRow();
    }
    // The other columns read the group's last row; an empty group reads NULLs.
    left_->SetPosition(end > start ? end - 1 : end);
}

} // namespace filomark
