// Every test of this program runs its SQL through the installed engine.

#include "query/QueryEngine.h"

#include <gtest/gtest.h>

namespace {

class QueryEngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { filomark::InstallQueryEngine(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QueryEngineEnvironment);

} // namespace
