// Table filters of the cursors, answered by the filter language's parser.

#include "api/TableFilterSeam.h"
#include "sql/filters/FilterUses.h"
#include "sql/filters/TSearchParser.h"

namespace filomark {

namespace {

// Adapts the filter-language parser to the cursors' table-filter interface. OptionBits maps the
// filter options onto parser flags. SearchParserFilter recompiles only when the parser is not
// already compiled for the same text and flags, then evaluates every record into a vector of
// booleans or tests one record. Matches first passes the flags through FindOperationOptions, so it
// may compile the same text with other flags than Evaluate does. DefaultTableFilterFactory makes
// one filter per table and ignores its integer argument.
std::uint8_t OptionBits(TFilterOptions options)
{
    std::uint8_t bits = 0;
    if (options.Contains(TFilterOption::foCaseInsensitive))
        bits |= TSearchParser::foCaseInsensitive;
    if (options.Contains(TFilterOption::foNoPartialCompare))
        bits |= TSearchParser::foNoPartialCompare;
    return bits;
}

class SearchParserFilter : public ITableFilter {
public:
    explicit SearchParserFilter(TVellDataManager& table) : parser_(&table) {}

    std::vector<bool> Evaluate(const std::string& text, TFilterOptions options) override
    {
        Prepare(text, OptionBits(options));
        const TBitsArray& bits = parser_.EvaluateAll();
        std::vector<bool> result(static_cast<std::size_t>(bits.Count()));
        for (std::int32_t i = 0; i < bits.Count(); ++i)
            result[static_cast<std::size_t>(i)] = bits.TestBit(i);
        return result;
    }

    bool Matches(const std::string& text, TFilterOptions options, std::int32_t recordNo) override
    {
        Prepare(text, FindOperationOptions(text, OptionBits(options)));
        return parser_.EvaluateRecord(recordNo);
    }

private:
    void Prepare(const std::string& text, std::uint8_t options)
    {
        if (!parser_.IsCompiled(text, options))
            parser_.Compile(text, options);
    }

    TSearchParser parser_;
};

} // namespace

TTableFilterFactory DefaultTableFilterFactory()
{
    return [](TVellDataManager& table, std::int32_t) -> std::unique_ptr<ITableFilter> {
        return std::make_unique<SearchParserFilter>(table);
    };
}

} // namespace filomark
