/*
 * Builds temporary table names: the prefix followed by a random number.
 */
#include "api/TemporaryNames.h"

#include "api/StorageAccess.h"

namespace filomark {

std::string TemporaryTableName(const std::string& prefix)
{
    return prefix + std::to_string(RandomNameNumber());
}

} // namespace filomark
