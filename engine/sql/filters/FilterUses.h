#pragma once

#include "sql/filters/TBitsArray.h"
#include "sql/filters/TSearchParser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace filomark {

// What the cursor layer needs around TSearchParser for its three filters:
// the Filter property, the master-detail condition and the find operations.

// One linked field pair of a master-detail link.
struct TMasterDetailPair {
    std::string DetailField;   // name of the detail cursor's index field
    std::int32_t DetailType;   // its field type (TStoredFieldType)
    bool MasterNull = false;   // the master field's value is NULL
    std::string MasterText;    // the master value in its text form
};

// The condition text that keeps the detail records whose fields equal the
// master's current values, e.g. "([IdCat] = 5) and ([Name] = 'O''Neil')".
std::string MasterDetailCondition(const std::vector<TMasterDetailPair>& pairs);

// Master keys must match exactly: with prefix matching a master "Ab" would
// also select the details of "Abc".
constexpr std::uint8_t kMasterDetailOptions = TSearchParser::foNoPartialCompare;

// The find operations search with the Filter text: without partial compare,
// unless FilterOptions already say so or the text's second-to-last
// character is "*" (a prefix search written as 'Ab*').
std::uint8_t FindOperationOptions(const std::string& filter, std::uint8_t filterOptions);

// False when the find operations are plain First, Last, Next and Prior.
bool FindUsesFilter(const std::string& filter, bool bdeLikeFilter, bool filtered);

// The visible records (in the cursor's order) whose bit is set.
std::vector<std::int32_t> SelectRecords(const std::vector<std::int32_t>& visible, const TBitsArray& bits);

} // namespace filomark
