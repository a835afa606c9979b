/*
 * Each accessor returns one function-local static recursive mutex, created on first call and
 * shared by every caller.
 */
#include "api/EngineLocks.h"

namespace filomark {

std::recursive_mutex& SessionLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& DatabaseLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& DataManagerLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace filomark
