#pragma once

#include <mutex>

namespace filomark {

// The three process-wide locks of the component layer. Order: the session
// lock first, then either the database lock or the data-manager lock, never
// both of the last two at once.
//
// The session lock serialises every cursor operation that touches storage.
// It is re-entrant per thread, so an operation may call another one (a post
// refreshing its list, a lookup fetching records) without deadlocking.
std::recursive_mutex& SessionLock();
// Guards the list of database managers and each manager's database and
// dataset lists.
std::recursive_mutex& DatabaseLock();
// Guards the list of data managers.
std::recursive_mutex& DataManagerLock();

using EngineGuard = std::lock_guard<std::recursive_mutex>;

} // namespace filomark
