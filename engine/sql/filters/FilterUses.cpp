/*
 * Builds and checks filter text for record lookups: a master-detail condition from field pairs,
 * option flags for a find, whether a find goes through the filter, and which visible records a bit
 * array selects.
 */
#include "sql/filters/FilterUses.h"

#include "storage/TableStructures.h"

namespace filomark {

namespace {

// Embedded single quotes are doubled: O'Brien becomes 'O''Brien'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out.push_back(c);
        if (c == '\'')
            out.push_back('\'');
    }
    out.push_back('\'');
    return out;
}

bool QuotedType(std::int32_t type)
{
    switch (type) {
    case ftString:
    case ftWideString:
    // Dates ("1/2/2024 3:04:05 PM") and floats ("1E20", "-INF") are no
    // number the filter language can read unquoted; quoted, they are
    // converted by the detail field's type all the same.
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftFloat:
    case ftCurrency:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string MasterDetailCondition(const std::vector<TMasterDetailPair>& pairs)
{
    std::string text;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const TMasterDetailPair& pair = pairs[i];
        const bool quoted = QuotedType(pair.DetailType);
        // Each pair becomes a bracketed, parenthesised term joined by " and ": pairs (ID, 5,
        // integer) and (Name, Bo, string) give "([ID] = 5) and ([Name] = 'Bo')".
        text += i == 0 ? "([" : " and ([";
        text += pair.DetailField;
        // A null master value, or empty text for a quoted type, becomes IS NULL; the first term
        // ends in "] IS NULL )" with a space, later ones without it.
        if (pair.MasterNull || (quoted && pair.MasterText.empty()))
            text += i == 0 ? "] IS NULL )" : "] IS NULL)";
        else
            text += "] = " + (quoted ? Quoted(pair.MasterText) : pair.MasterText) + ")";
    }
    return text;
}

std::uint8_t FindOperationOptions(const std::string& filter, std::uint8_t filterOptions)
{
    if ((filterOptions & TSearchParser::foNoPartialCompare) != 0)
        return filterOptions;
    // A '*' as the second-to-last character keeps partial comparison, e.g. 'ab*' in quotes;
    // otherwise foNoPartialCompare is added.
    if (filter.size() >= 2 && filter[filter.size() - 2] == '*')
        return filterOptions;
    return static_cast<std::uint8_t>(filterOptions | TSearchParser::foNoPartialCompare);
}

bool FindUsesFilter(const std::string& filter, bool bdeLikeFilter, bool filtered)
{
    // False for an empty filter, and also when bdeLikeFilter is set but the data is not filtered.
    return !filter.empty() && !(bdeLikeFilter && !filtered);
}

std::vector<std::int32_t> SelectRecords(const std::vector<std::int32_t>& visible, const TBitsArray& bits)
{
    std::vector<std::int32_t> kept;
    // Keeps the order of the visible list and tests each record number's bit.
    for (std::int32_t record : visible)
        if (bits.TestBit(record))
            kept.push_back(record);
    return kept;
}

} // namespace filomark
