// Answering the conditions of a compiled filter: one record by the index-key
// comparison, the whole table through a matching index or by a scan.
#include "sql/filters/TSearchParser.h"

#include "errors/Exception.h"
#include "platform/Locale.h"
#include "sql/expressions/LikeMatch.h"
#include "storage/ByteIO.h"
#include "storage/TVellDataManager.h"
#include "storage/TableStructures.h"

#include <cstring>
#include <string_view>

namespace filomark {

using namespace storage_bytes;

namespace {

// Reads bit field % 8 of byte NullFlagsOffset() + field / 8 in the record, the same place
// PrepareValueBuffer sets for a null test.
bool NullFlag(const TVellDataManager& table, const std::uint8_t* record, std::int32_t field)
{
    return (record[table.NullFlagsOffset() + field / 8] >> (field % 8)) & 1;
}

bool IsTextField(const TVellDataManager& table, std::int32_t field)
{
    const std::int32_t type = table.FieldTypeOf(field);
    return type == ftString || type == ftWideString;
}

// Whether the entries of a comparison stand in one run of the index order.
// A partial text comparison does not: under the locale's collation "Ab",
// "abc", "Abc" sort as ab < Ab < abc < Abc, so the names beginning with
// "Ab" are not neighbours, and a binary search would lose some of them.
bool IndexAnswers(const TVellDataManager& table, const TSearchOperation& op)
{
    // LIKE is decided by a pattern match per record, not by key order.
    if (op.Operator == soLike || op.Operator == soNotLike)
        return false;
    // Null tests and row-identifier conditions are answerable even when Partial is set; only
    // partial comparisons on text fields are sent back.
    return !(op.Partial && !op.NullTest && op.FieldNo >= 0 && IsTextField(table, op.FieldNo));
}

// A NULL field matches neither LIKE nor NOT LIKE. Record text is read up to its first zero or the
// slot's end, and for case-insensitive filters it is lower-cased to meet the pattern that
// PrepareValueBuffer lower-cased.
bool LikeTest(const TVellDataManager& table, const TSearchOperation& op, const std::uint8_t* record,
              bool caseInsensitive)
{
    const std::int32_t field = op.FieldNo;
    if (NullFlag(table, record, field))
        return false;
    const std::uint8_t* value = record + table.FieldOffset(field);
    const std::int32_t size = table.Field(field).Size;
    const auto& locale = platform::Locale::Current();
    bool matches;
    if (table.FieldTypeOf(field) == ftWideString) {
        std::u16string text;
        // Only whole UTF-16 units are read; an odd last byte of the slot is ignored.
        for (std::int32_t i = 0; i + 1 < size; i += 2) {
            const char16_t c = static_cast<char16_t>(GetU16(value + i));
            if (c == 0)
                break;
            text.push_back(c);
        }
        matches = LikeMatchWide(caseInsensitive ? locale.LowerCase(text) : text, op.WidePattern);
    } else {
        const char* start = reinterpret_cast<const char*>(value);
        // strnlen bounds the read by the slot size, since a full slot has no terminating zero.
        const std::string_view text(start, strnlen(start, static_cast<std::size_t>(size)));
        matches = caseInsensitive ? LikeMatch(locale.LowerCase(text), op.Pattern) : LikeMatch(text, op.Pattern);
    }
    // NOT LIKE inverts the match: soLike keeps matches, and soNotLike keeps the rest.
    return matches == (op.Operator == soLike);
}

} // namespace

// Answers one condition for one record image. LIKE goes to LikeTest, and all other operators turn
// the sign of CompareKeys into the result, with op.Partial passed through. A null test compares
// the record with a value image carrying only the null mark, so IS NULL reads as equality and IS
// NOT NULL as inequality.
bool TSearchParser::Test(const TSearchOperation& op, const std::uint8_t* record) const
{
    const TVellDataManager& table = *table_;
    if (op.Operator == soLike || op.Operator == soNotLike)
        return LikeTest(table, op, record, (compiledOptions_ & foCaseInsensitive) != 0);
    // The row identifier is never NULL.
    if (op.NullTest && op.FieldNo < 0)
        return op.Operator == soIsNotNull;
    // value against record: > 0 when the record sorts before the value
    const int order = CompareKeys(table.Layout(), op.KeyPart, op.Value.data(), record, 1, true, op.Partial);
    switch (op.Operator) {
    case soEqual:
    case soIsNull: return order == 0;
    case soNotEqual:
    case soIsNotNull: return order != 0;
    // For example, value 5 against a record holding 3 gives order > 0, so soLess (field < 5) is
    // true.
    case soLess: return order > 0;
    case soLessOrEqual: return order >= 0;
    case soGreater: return order < 0;
    case soGreaterOrEqual: return order <= 0;
    default: return false;
    }
}

// The first index, in definition order, led by the condition's field, with
// no descending part and, for text, the filter's case sensitivity.
std::int32_t TSearchParser::MatchingIndex(const TSearchOperation& op) const
{
    const TVellDataManager& table = *table_;
    const bool text = op.FieldNo >= 0 && IsTextField(table, op.FieldNo);
    const bool caseInsensitive = (compiledOptions_ & foCaseInsensitive) != 0;
    for (std::int32_t i = 0; i < table.IndexCount(); ++i) {
        const TIndexData& index = table.Index(i);
        // Indexes led by another field, or marked all descending, cannot give the condition's
        // range.
        if (index.Fields.empty() || index.Fields[0] != op.FieldNo || index.AllDescending)
            continue;
        bool descending = false;
        // A descending part anywhere in the index, not only the first, rejects it.
        for (std::uint8_t ascending : index.Ascending)
            descending = descending || ascending == 0;
        if (descending)
            continue;
        const bool indexCaseInsensitive =
            index.AllCaseInsensitive || (!index.CaseInsensitive.empty() && index.CaseInsensitive[0] != 0);
        // Case sensitivity matters only for text; numeric and date fields take the first index led
        // by the field.
        if (text && indexCaseInsensitive != caseInsensitive)
            continue;
        return i;
    }
    return -1;
}

// Sets the records that meet op in bits by binary search over a matching index. It returns false,
// leaving bits untouched, whenever the index cannot answer: for LIKE, a partial text comparison,
// no matching index, or an index that does not cover every record.
bool TSearchParser::ConditionByIndex(const TSearchOperation& op, TBitsArray& bits)
{
    TVellDataManager& table = RequireTable();
    if (!IndexAnswers(table, op))
        return false;
    if (op.NullTest && op.FieldNo < 0) {
        bits.SetAll(op.Operator == soIsNotNull);
        return true;
    }
    const std::int32_t indexNo = MatchingIndex(op);
    if (indexNo < 0)
        return false;
    // The index's record list is built before it is read.
    table.BuildIndex(indexNo);
    const std::vector<std::int32_t>& entries = table.Index(indexNo).Records;
    const std::int32_t m = static_cast<std::int32_t>(entries.size());
    // With fewer entries than records, records absent from the index would be missed.
    if (m != table.RecordCount())
        return false;

    // value against the record at a position: falls from > 0 through 0 to < 0
    auto order = [&](std::int32_t position) {
        return CompareKeys(table.Layout(), op.KeyPart, op.Value.data(),
                           table.GetRecord(entries[static_cast<std::size_t>(position)]), 1, true, false);
    };
    // Finds the smallest position where the value no longer sorts above the record: with pastEqual
    // false, the first record >= value; with true, the first record > value. Keys 1, 3, 3, 5 and
    // value 3 give firstEqual 1 and firstAbove 3, so = picks [1, 3), < picks [0, 1) and > picks
    // [3, 4).
    auto firstWhere = [&](bool pastEqual) {
        std::int32_t low = 0, high = m;
        while (low < high) {
            const std::int32_t middle = low + (high - low) / 2;
            const int c = order(middle);
            if (c > 0 || (pastEqual && c == 0))
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    };
    const std::int32_t firstEqual = firstWhere(false);
    const std::int32_t firstAbove = firstWhere(true);

    std::int32_t from = 0, to = 0;
    bool outside = false;  // keep everything but [from, to)
    switch (op.Operator) {
    case soEqual:
    case soIsNull: from = firstEqual; to = firstAbove; break;
    case soNotEqual:
    case soIsNotNull: from = firstEqual; to = firstAbove; outside = true; break;
    case soLess: from = 0; to = firstEqual; break;
    case soLessOrEqual: from = 0; to = firstAbove; break;
    case soGreater: from = firstAbove; to = m; break;
    case soGreaterOrEqual: from = firstEqual; to = m; break;
    default: return false;
    }
    // Not-equal sets every bit, then clears the equal run.
    if (outside) {
        bits.SetAll(true);
        for (std::int32_t p = from; p < to; ++p)
            bits.SetBit(entries[static_cast<std::size_t>(p)], false);
    } else {
        // Bits are only set here, so bits already set in the array stay set.
        for (std::int32_t p = from; p < to; ++p)
            bits.SetBit(entries[static_cast<std::size_t>(p)]);
    }
    return true;
}

// ------------------------------------------------------------- one record

bool TSearchParser::EvaluateOne(const std::uint8_t* record)
{
    RequireTable();
    // An empty operation list has no value.
    if (count_ == 0)
        throw EEngineError("TSearchParser.Parse - Expression is blank.");
    // record_ is what OneFactor hands to Test; it is cleared once the walk is over.
    record_ = record;
    std::int32_t at = 0;
    const bool result = OneOr(at, true);
    record_ = nullptr;
    // Operations left after the outermost OR mean the list is malformed.
    if (at != count_)
        throw EEngineError("TSearchParser - invalid operation list.");
    return result;
}

bool TSearchParser::EvaluateRecord(std::int32_t recordNo)
{
    TVellDataManager& table = RequireTable();
    if (recordNo < 0 || recordNo >= table.RecordCount())
        throw EEngineError("TSearchParser - invalid record number " + std::to_string(recordNo) + ".");
    return EvaluateOne(table.GetRecord(recordNo));
}

// Once result is true, the right side is walked with live false, which moves at past its
// operations without testing records; its value then does not change the OR.
bool TSearchParser::OneOr(std::int32_t& at, bool live)
{
    bool result = OneAnd(at, live);
    while (at < count_ && At(at).Kind == skOr) {
        ++at;
        const bool right = OneAnd(at, live && !result);
        result = result || right;
    }
    return result;
}

// Same walk as OneOr: after a false result, the rest of the AND chain is passed over untested.
bool TSearchParser::OneAnd(std::int32_t& at, bool live)
{
    bool result = OneFactor(at, live);
    while (at < count_ && At(at).Kind == skAnd) {
        ++at;
        const bool right = OneFactor(at, live && result);
        result = result && right;
    }
    return result;
}

bool TSearchParser::OneFactor(std::int32_t& at, bool live)
{
    const TSearchOperation& op = At(at++);
    switch (op.Kind) {
    // With live false, NOT yields true for an untested factor, but the caller already has its
    // result and the value does not change it.
    case skNot: return !OneFactor(at, live);
    case skOpenBracket: {
        const bool result = OneOr(at, live);
        // A bracketed group must end with the close-bracket operation that the compiler appended.
        if (At(at++).Kind != skCloseBracket)
            throw EEngineError("TSearchParser - invalid operation list.");
        return result;
    }
    case skCondition: return live && Test(op, record_);
    default: throw EEngineError("TSearchParser - invalid operation list.");
    }
}

} // namespace filomark
