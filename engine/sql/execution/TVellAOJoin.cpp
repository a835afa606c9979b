// Joins: key resolution, the merge of two key-ordered inputs and the nested
// loop of a cross join. The result is the list of matched row positions.
#include "sql/execution/TVellAOJoin.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"
#include "sql/values/DataTypes.h"

#include <strings.h>

namespace filomark {

// Left columns are added first, so every output column number below leftColumnCount_ belongs to
// the left input; a natural join finds its keys here, before any explicit pairs.
TVellAOJoin::TVellAOJoin(TVellAOContext context, std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right,
                         int joinType, bool natural)
    : TVellAO(context), joinType_(joinType), natural_(natural)
{
    SetInputs(std::move(left), std::move(right));
    AddInputColumns(*left_);
    leftColumnCount_ = static_cast<int>(columns_.size());
    AddInputColumns(*right_);
    // The join reads its columns itself, so that an unmatched side reads NULL.
    for (TVellAOColumn& column : columns_)
        column.Source = nullptr;
    if (natural_)
        AddSameNamedKeys();
}

void TVellAOJoin::AddKeyPair(const std::string& table1, const std::string& field1, const std::string& table2,
                             const std::string& field2)
{
    int first = -1, second = -1;
    // Keys resolve against the join's combined columns and must match exactly one of them.
    const int count1 = FindColumns(table1, field1, first);
    if (count1 != 1)
        throw VTblException(20, {}, {table1, field1, static_cast<std::int64_t>(first), static_cast<std::int64_t>(count1)});
    const int count2 = FindColumns(table2, field2, second);
    if (count2 != 1)
        throw VTblException(21, {}, {table2, field2, static_cast<std::int64_t>(second), static_cast<std::int64_t>(count2)});
    // Which input a key belongs to follows from its column number alone; two keys from the same
    // input throw code 27.
    const bool firstLeft = first < leftColumnCount_;
    const bool secondLeft = second < leftColumnCount_;
    if (firstLeft == secondLeft)
        throw VTblException(27, {}, {field1, field2, static_cast<std::int64_t>(first), static_cast<std::int64_t>(second)});
    // Example: with 3 left columns, columns 4 and 1 are swapped to left 1 and right 4, and the
    // right key is stored as 1.
    if (!firstLeft)
        std::swap(first, second);
    const std::uint8_t leftType = columns_[static_cast<std::size_t>(first)].Type;
    const std::uint8_t rightType = columns_[static_cast<std::size_t>(second)].Type;
    // CommonType is tried in both argument orders; the pair is rejected only when both give 0.
    if (CommonType(leftType, rightType) == 0 && CommonType(rightType, leftType) == 0)
        throw VTblException(29, {}, {columns_[static_cast<std::size_t>(first)].Name,
                                     columns_[static_cast<std::size_t>(second)].Name});
    leftKeys_.push_back(first);
    // Right keys are kept relative to the right input's columns, as ReadKeys reads them from that
    // input.
    rightKeys_.push_back(second - leftColumnCount_);
}

void TVellAOJoin::AddSameNamedKeys(const std::vector<std::string>& onlyThese)
{
    // The inputs' own column lists are walked, so the numbers pushed below are already
    // input-relative.
    const std::vector<TVellAOColumn>& leftColumns = left_->Columns();
    const std::vector<TVellAOColumn>& rightColumns = right_->Columns();
    for (std::size_t l = 0; l < leftColumns.size(); ++l) {
        if (!onlyThese.empty()) {
            bool listed = false;
            for (const std::string& name : onlyThese)
                listed = listed || strcasecmp(name.c_str(), leftColumns[l].Name.c_str()) == 0;
            if (!listed)
                continue;
        }
        for (std::size_t r = 0; r < rightColumns.size(); ++r) {
            if (strcasecmp(leftColumns[l].Name.c_str(), rightColumns[r].Name.c_str()) == 0) {
                leftKeys_.push_back(static_cast<int>(l));
                rightKeys_.push_back(static_cast<int>(r));
                // Only the first same-named right column is paired with each left column.
                break;
            }
        }
    }
}

std::int64_t TVellAOJoin::Position() const
{
    if (IsMaterialised())
        return TVellAO::Position();
    return static_cast<std::int64_t>(current_);
}

void TVellAOJoin::SetPosition(std::int64_t position)
{
    if (IsMaterialised()) {
        TVellAO::SetPosition(position);
        return;
    }
    // A position equal to the pair count is accepted as past the end, where OwnColumnValue reads
    // NULLs.
    if (position < 0 || position > static_cast<std::int64_t>(pairs_.size()))
        throw EEngineError("Row position out of range: " + std::to_string(position));
    current_ = static_cast<std::size_t>(position);
}

void TVellAOJoin::OwnNext()
{
    if (current_ < pairs_.size())
        ++current_;
}

void TVellAOJoin::OwnColumnValue(int column, TVellValue& value) const
{
    const bool fromLeft = column < leftColumnCount_;
    const int inputColumn = fromLeft ? column : column - leftColumnCount_;
    // Past the last pair, or on the -1 side of an outer pair, the position is -1 and the column
    // reads as NULL of its declared type.
    const std::int64_t position =
        current_ < pairs_.size() ? (fromLeft ? pairs_[current_].Left : pairs_[current_].Right) : -1;
    if (position < 0) {
        value.SetNull(columns_[static_cast<std::size_t>(column)].Type);
        return;
    }
    TVellAO& input = fromLeft ? *left_ : *right_;
    // The input is repositioned on every read, since key reads and other columns may have moved
    // it.
    input.SetPosition(position);
    input.ColumnValue(inputColumn, true, value);
}

void TVellAOJoin::OrderInput(TVellAO& input, const std::vector<int>& keys)
{
    std::string fields;
    for (int k : keys) {
        if (!fields.empty())
            fields += ";";
        // The order is given to the input by its column names, joined with ";".
        fields += input.Columns()[static_cast<std::size_t>(k)].Name;
    }
    input.SetOrder(fields);
    input.ApplyOrder();
}

void TVellAOJoin::ExecuteSelf()
{
    pairs_.clear();
    current_ = 0;
    const std::int64_t leftCount = left_->RowCount();
    const std::int64_t rightCount = right_->RowCount();
    // A cross join needs neither keys nor ordering, so it returns before the key checks.
    if (joinType_ == jtCross) {
        BuildCrossPairs(leftCount, rightCount);
        return;
    }
    if (joinType_ != jtInner && joinType_ != jtLeftOuter && joinType_ != jtRightOuter && joinType_ != jtFullOuter)
        throw EEngineError("Invalid join type = " + std::to_string(joinType_));
    if (leftKeys_.size() != rightKeys_.size())
        throw VTblException(23, {}, {static_cast<std::int64_t>(leftKeys_.size()), static_cast<std::int64_t>(rightKeys_.size())});
    if (leftKeys_.empty())
        throw VTblException(22, {}, {std::int64_t{0}});
    // Both inputs are put in key order first; MergePairs depends on that order and reads keys by
    // position.
    OrderInput(*left_, leftKeys_);
    OrderInput(*right_, rightKeys_);
    MergePairs(leftCount, rightCount);
}

void TVellAOJoin::BuildCrossPairs(std::int64_t leftCount, std::int64_t rightCount)
{
    // Pairs are built left-major: 2 left and 3 right rows give {0,0}, {0,1}, {0,2}, {1,0}, {1,1},
    // {1,2}.
    pairs_.reserve(static_cast<std::size_t>(leftCount * rightCount));
    for (std::int64_t l = 0; l < leftCount; ++l)
        for (std::int64_t r = 0; r < rightCount; ++r)
            pairs_.push_back({l, r});
}

bool TVellAOJoin::ReadKeys(TVellAO& input, const std::vector<int>& keys, std::int64_t position,
                           std::vector<TVellValue>& into)
{
    into.resize(keys.size());
    input.SetPosition(position);
    bool anyNull = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        input.ColumnValue(keys[k], true, into[k]);
        anyNull = anyNull || into[k].IsNull();
    }
    // True when any key part is NULL; the merge never pairs such a row.
    return anyNull;
}

int TVellAOJoin::CompareKeys() const
{
    for (std::size_t k = 0; k < leftValues_.size(); ++k) {
        const int c = TVellValue::Compare(leftValues_[k], rightValues_[k]);
        // Only less and greater decide; every other result moves on to the next part, and the
        // merge calls this only with keys free of NULLs.
        if (c == crLess)
            return -1;
        if (c == crGreater)
            return 1;
    }
    return 0;
}

bool TVellAOJoin::RightKeyIsLess(std::int64_t position)
{
    ReadKeys(*right_, rightKeys_, position, rightValues_);
    for (std::size_t k = 0; k < leftValues_.size(); ++k) {
        switch (TVellValue::Compare(leftValues_[k], rightValues_[k])) {
        case crGreater:
        case crRightNull:  // NULL parts sort first
            return true;
        case crLess:
        case crLeftNull:
            return false;
        default:
            break;
        }
    }
    // Equal keys do not sort before the left key.
    return false;
}

std::int64_t TVellAOJoin::SkipLesserRight(std::int64_t from, std::int64_t rightCount)
{
    // The right input is in key order, so the rows below the left key form a
    // run: gallop over it, then halve, instead of reading every key of a long
    // right table when only a few left rows look for partners.
    if (from >= rightCount || !RightKeyIsLess(from))
        return from;
    std::int64_t lesser = from;  // known to be less
    std::int64_t step = 1;
    std::int64_t bound = from + 1;
    // lesser always holds a position known to be less; the step doubles until a bound is not less
    // or reaches the end. Example with rows 0 to 5 less and 10 rows: bounds 1, 3 and 7 are probed,
    // then halving tests 5 and 6 and returns 6.
    while (bound < rightCount && RightKeyIsLess(bound)) {
        lesser = bound;
        step *= 2;
        bound = lesser + step;
    }
    // The gallop may overshoot the row count; clamping keeps the halving within the table.
    if (bound > rightCount)
        bound = rightCount;
    while (bound - lesser > 1) {
        const std::int64_t middle = lesser + (bound - lesser) / 2;
        if (RightKeyIsLess(middle))
            lesser = middle;
        else
            bound = middle;
    }
    // bound is the first position that is not less, or rightCount when every row is.
    return bound;
}

void TVellAOJoin::MergePairs(std::int64_t leftCount, std::int64_t rightCount)
{
    const bool keepLeft = joinType_ == jtLeftOuter || joinType_ == jtFullOuter;
    const bool keepRight = joinType_ == jtRightOuter || joinType_ == jtFullOuter;
    // Right rows paired at least once are marked, so right and full outer joins can add only the
    // others at the end.
    std::vector<std::uint8_t> rightMatched(static_cast<std::size_t>(rightCount), 0);
    std::int64_t l = 0, r = 0;
    while (l < leftCount) {
        // A left row with a NULL key part never matches; outer joins keep it with NULL right
        // columns.
        if (ReadKeys(*left_, leftKeys_, l, leftValues_)) {
            if (keepLeft)
                pairs_.push_back({l, -1});
            ++l;
            continue;
        }
        // Skip right rows that sort before the left key (and NULL keys).
        r = SkipLesserRight(r, rightCount);
        // The order stays 1 only if no comparison stopped the loop, a case the r >= rightCount
        // test already covers.
        int order = 1;
        while (r < rightCount) {
            if (ReadKeys(*right_, rightKeys_, r, rightValues_)) {
                ++r;
                continue;
            }
            order = CompareKeys();
            // The left key is greater, so this right row has no partner from here on.
            if (order > 0) {
                ++r;
                continue;
            }
            break;
        }
        // The right key is greater, or the right input ran out: this left row has no partner.
        if (r >= rightCount || order < 0) {
            if (keepLeft)
                pairs_.push_back({l, -1});
            ++l;
            continue;
        }
        const std::int64_t groupStart = r;
        // Collects the run [groupStart, groupEnd) of right rows equal to the left key.
        while (r < rightCount && !ReadKeys(*right_, rightKeys_, r, rightValues_) && CompareKeys() == 0) {
            pairs_.push_back({l, r});
            rightMatched[static_cast<std::size_t>(r)] = 1;
            ++r;
        }
        const std::int64_t groupEnd = r;
        // Further left rows with the same key meet the same right group.
        for (++l; l < leftCount; ++l) {
            if (ReadKeys(*left_, leftKeys_, l, leftValues_))
                break;
            ReadKeys(*right_, rightKeys_, groupStart, rightValues_);
            if (CompareKeys() != 0)
                break;
            for (std::int64_t q = groupStart; q < groupEnd; ++q)
                pairs_.push_back({l, q});
        }
    }
    // Unmatched right rows are appended after every left-driven pair, so they come last.
    if (keepRight)
        for (std::int64_t q = 0; q < rightCount; ++q)
            if (!rightMatched[static_cast<std::size_t>(q)])
                pairs_.push_back({-1, q});
}

} // namespace filomark
