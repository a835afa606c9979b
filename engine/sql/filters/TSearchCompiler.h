#pragma once

#include "sql/filters/TSearchOperation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

class TVellDataManager;

// Reads one filter text into the flat operation list of a TSearchParser:
//   filter     := or-expr
//   or-expr    := and-expr { "or" and-expr }
//   and-expr   := factor { "and" factor }
//   factor     := "not" factor | "(" or-expr ")" | condition
//   condition  := field operator [value]
// Keywords and operators are read by a tentative matcher that has no word
// boundary (so a field whose name begins with "not", "and" or "or" must be
// bracketed). Errors are plain engine errors quoting the unread text.
class TSearchCompiler {
public:
    TSearchCompiler(TVellDataManager& table, const std::string& text, std::uint8_t options,
                    std::vector<TSearchOperation>& target);

    // Returns the number of entries written to the target.
    std::int32_t Run();

private:
    bool Match(const char* pattern);
    std::string Unread() const;
    void SkipBlanks();
    TSearchOperation& Append(TSearchKind kind);

    void OrExpression();
    void AndExpression();
    void Factor();
    void Condition();
    std::string FieldName();
    std::uint8_t Operator();
    // The value text; isString tells a quoted string from a word or number.
    std::string Value(bool& isString);
    std::string QuotedString();

    TVellDataManager& table_;
    const std::string& text_;
    std::uint8_t options_;
    std::vector<TSearchOperation>& target_;
    std::int32_t count_ = 0;
    std::size_t pos_ = 0;
};

} // namespace filomark
