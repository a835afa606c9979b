/*
 * Compiles a filter text through TSearchCompiler into operations_ and answers it for the whole
 * table with a stack of bit arrays, one per nesting depth. AllOr, AllAnd and AllFactor each leave
 * their result in the array at their depth. A right-hand operand is evaluated one level deeper and
 * then merged down, so evaluation walks the flat list once from entry 0. EvaluateAll needs an
 * attached table and a non-empty compiled list.
 */
#include "sql/filters/TSearchParser.h"

#include "errors/Exception.h"
#include "sql/filters/TSearchCompiler.h"
#include "storage/TVellDataManager.h"

#include <utility>

namespace filomark {

namespace {

// The stack starts with this many bit arrays and grows by the same step whenever a deeper level is
// needed.
constexpr std::size_t kStackGrowth = 5;

} // namespace

TSearchParser::TSearchParser(TVellDataManager* table) : table_(table), stack_(kStackGrowth) {}

void TSearchParser::SetTable(TVellDataManager* table)
{
    if (table != table_)
        Clear();
    table_ = table;
}

TVellDataManager& TSearchParser::RequireTable() const
{
    if (table_ == nullptr)
        throw EEngineError("TSearchParser - no table.");
    return *table_;
}

void TSearchParser::Compile(const std::string& text)
{
    Compile(text, options_);
}

void TSearchParser::Compile(const std::string& text, std::uint8_t options)
{
    // Stored before compiling, so the new options stay even when the text raises.
    options_ = options;
    // A failing text leaves the previous filter in force.
    std::vector<TSearchOperation> fresh;
    TSearchCompiler compiler(RequireTable(), text, options, fresh);
    const std::int32_t count = compiler.Run();
    operations_.swap(fresh);
    count_ = count;
    text_ = text;
    compiledOptions_ = options;
    compiled_ = true;
}

void TSearchParser::Clear()
{
    // The entries stay in operations_, but At checks indexes against count_, so they can no longer
    // be reached.
    count_ = 0;
    text_.clear();
    compiled_ = false;
}

bool TSearchParser::IsCompiled(const std::string& text, std::uint8_t options) const
{
    return compiled_ && text == text_ && options == compiledOptions_;
}

const TSearchOperation& TSearchParser::Operation(std::int32_t index) const
{
    return At(index);
}

const TSearchOperation& TSearchParser::At(std::int32_t index) const
{
    if (index < 0 || index >= count_)
        throw EEngineError("TSearchParser - invalid operation list.");
    return operations_[static_cast<std::size_t>(index)];
}

// ------------------------------------------------------------- whole table

const TBitsArray& TSearchParser::EvaluateAll()
{
    if (count_ == 0)
        throw EEngineError("TSearchParser.Parse - Expression is blank.");
    const std::int32_t records = RequireTable().RecordCount();
    for (TBitsArray& bits : stack_)
        bits.Resize(records);
    indexedConditions_ = 0;
    std::int32_t at = 0;
    AllOr(at, 0);
    // Entries left over after the top-level expression, such as an unmatched close bracket, make
    // the list invalid.
    if (at != count_)
        throw EEngineError("TSearchParser - invalid operation list.");
    return stack_[0];
}

TBitsArray& TSearchParser::BitsAt(std::size_t depth)
{
    while (depth >= stack_.size()) {
        const std::int32_t records = stack_[0].Count();
        stack_.resize(stack_.size() + kStackGrowth);
        for (TBitsArray& bits : stack_)
            bits.Resize(records);
    }
    return stack_[depth];
}

void TSearchParser::AllOr(std::int32_t& at, std::size_t depth)
{
    // Example for "a = 1 or b = 2 and c = 3": a fills level 0; after "or", AllAnd puts b in level
    // 1 and c in level 2, then ANDs level 2 into level 1; finally level 1 is ORed into level 0.
    AllAnd(at, depth);
    while (at < count_ && At(at).Kind == skOr) {
        ++at;
        AllAnd(at, depth + 1);
        // The references are taken only after the recursive call, because BitsAt may grow stack_
        // and move its arrays.
        TBitsArray& right = BitsAt(depth + 1);
        BitsAt(depth).OrWith(right);
    }
}

void TSearchParser::AllAnd(std::int32_t& at, std::size_t depth)
{
    AllFactor(at, depth);
    while (at < count_ && At(at).Kind == skAnd) {
        ++at;
        AllFactor(at, depth + 1);
        TBitsArray& right = BitsAt(depth + 1);
        BitsAt(depth).AndWith(right);
    }
}

void TSearchParser::AllFactor(std::int32_t& at, std::size_t depth)
{
    const TSearchOperation& op = At(at++);
    switch (op.Kind) {
    case skNot:
        // The operand is evaluated at this same level and then inverted in place.
        AllFactor(at, depth);
        BitsAt(depth).InvertAll();
        return;
    case skOpenBracket:
        // A bracketed expression reuses this level; the next entry must be its close bracket, and
        // At raises if the list ends first.
        AllOr(at, depth);
        if (At(at++).Kind != skCloseBracket)
            throw EEngineError("TSearchParser - invalid operation list.");
        return;
    case skCondition:
        ConditionBits(op, BitsAt(depth));
        return;
    default:
        throw EEngineError("TSearchParser - invalid operation list.");
    }
}

void TSearchParser::ConditionBits(const TSearchOperation& op, TBitsArray& bits)
{
    // Both the index path and the scan only set bits, so the array is cleared first.
    bits.SetAll(false);
    // When ConditionByIndex returns false, the condition falls back to testing each physical
    // record.
    if (useIndexes_ && ConditionByIndex(op, bits)) {
        ++indexedConditions_;
        return;
    }
    TVellDataManager& table = RequireTable();
    const std::int32_t records = table.RecordCount();
    for (std::int32_t r = 0; r < records; ++r)
        if (Test(op, table.GetRecord(r)))
            bits.SetBit(r);
}

} // namespace filomark
