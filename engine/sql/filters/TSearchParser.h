#pragma once

#include "sql/filters/TBitsArray.h"
#include "sql/filters/TSearchOperation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

class TVellDataManager;

// The filter language of table cursors: compiles a filter text against one
// table's fields into a flat list of search operations, then answers it for
// the whole table at once (a bit per physical record) or for one record.
//
// A cursor keeps three of these: its Filter, its master-detail condition and
// its find operations. Typical use:
//     parser.Compile(text, options);        // once per text or option change
//     const TBitsArray& hits = parser.EvaluateAll();
//     bool keep = parser.EvaluateRecord(recordNo);
// All calls expect the caller to hold the engine's session lock, as every
// cursor operation does; the table must stay open while the parser is used.
class TSearchParser {
public:
    // Option bits (a cursor's FilterOptions).
    static constexpr std::uint8_t foCaseInsensitive = 1;
    static constexpr std::uint8_t foNoPartialCompare = 2;

    explicit TSearchParser(TVellDataManager* table = nullptr);
    TSearchParser(const TSearchParser&) = delete;
    TSearchParser& operator=(const TSearchParser&) = delete;

    // Changing the table drops the compiled filter.
    void SetTable(TVellDataManager* table);
    TVellDataManager* Table() const { return table_; }

    std::uint8_t Options() const { return options_; }
    // Takes effect with the next Compile.
    void SetOptions(std::uint8_t options) { options_ = options; }

    // Compiles text with the current options. A blank text compiles to an
    // empty list. On an error the previous compilation stays in force.
    void Compile(const std::string& text);
    void Compile(const std::string& text, std::uint8_t options);
    // Drops the compiled list (a filter switched off).
    void Clear();

    const std::string& Text() const { return text_; }
    // True when the compiled text matches text and options (nothing to redo).
    bool IsCompiled(const std::string& text, std::uint8_t options) const;
    bool IsEmpty() const { return count_ == 0; }
    std::int32_t OperationCount() const { return count_; }
    const TSearchOperation& Operation(std::int32_t index) const;

    // The bit set of matching physical records; valid until the next call.
    // An empty list raises "TSearchParser.Parse - Expression is blank.".
    const TBitsArray& EvaluateAll();
    // One record image in the data manager's slot layout (a cursor's record
    // buffer begins with one).
    bool EvaluateOne(const std::uint8_t* record);
    // One physical record of the table.
    bool EvaluateRecord(std::int32_t recordNo);

    // Comparisons use a matching index unless switched off (the scan and the
    // index must agree; tests compare them).
    void SetUseIndexes(bool value) { useIndexes_ = value; }
    bool UseIndexes() const { return useIndexes_; }
    // Conditions of the last EvaluateAll answered through an index.
    std::int32_t IndexedConditions() const { return indexedConditions_; }

private:
    TVellDataManager& RequireTable() const;
    // whole-table evaluation
    void AllOr(std::int32_t& at, std::size_t depth);
    void AllAnd(std::int32_t& at, std::size_t depth);
    void AllFactor(std::int32_t& at, std::size_t depth);
    TBitsArray& BitsAt(std::size_t depth);
    void ConditionBits(const TSearchOperation& op, TBitsArray& bits);
    bool ConditionByIndex(const TSearchOperation& op, TBitsArray& bits);
    std::int32_t MatchingIndex(const TSearchOperation& op) const;
    // one-record evaluation (live false: only step over the entries)
    bool OneOr(std::int32_t& at, bool live);
    bool OneAnd(std::int32_t& at, bool live);
    bool OneFactor(std::int32_t& at, bool live);
    bool Test(const TSearchOperation& op, const std::uint8_t* record) const;
    const TSearchOperation& At(std::int32_t index) const;

    TVellDataManager* table_ = nullptr;
    std::string text_;
    std::uint8_t options_ = 0;
    std::uint8_t compiledOptions_ = 0;
    bool compiled_ = false;
    std::vector<TSearchOperation> operations_;
    std::int32_t count_ = 0;
    std::vector<TBitsArray> stack_;
    const std::uint8_t* record_ = nullptr;
    bool useIndexes_ = true;
    std::int32_t indexedConditions_ = 0;
};

} // namespace filomark
