/*
 * Keeps one process-wide filter factory, first built from the default and replaced under the
 * session lock.
 */
#include "api/TableFilterSeam.h"

#include "api/EngineLocks.h"

namespace filomark {

namespace {
TTableFilterFactory& Factory()
{
    static TTableFilterFactory factory = DefaultTableFilterFactory();
    return factory;
}
} // namespace

void SetTableFilterFactory(TTableFilterFactory factory)
{
    EngineGuard guard(SessionLock());
    // An empty factory falls back to the default.
    Factory() = factory ? std::move(factory) : DefaultTableFilterFactory();
}

const TTableFilterFactory& TableFilterFactory()
{
    return Factory();
}

} // namespace filomark
