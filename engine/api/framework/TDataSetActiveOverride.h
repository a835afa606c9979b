#pragma once

#include "api/framework/TDataSet.h"

#include <optional>

namespace filomark {

// Points field access at another record for a while (a record being
// filtered, calculated or scanned), optionally under a temporary state, and
// restores both on every path out.
class TDataSet::ActiveOverride {
public:
    ActiveOverride(TDataSet& dataSet, SlotRef slot, std::optional<TDataSetState> state = {})
        : dataSet_(dataSet), savedSlot_(dataSet.override_), savedState_(dataSet.state_)
    {
        dataSet_.override_ = slot;
        if (state)
            dataSet_.state_ = *state;
    }
    ~ActiveOverride()
    {
        dataSet_.override_ = savedSlot_;
        dataSet_.state_ = savedState_;
    }
    ActiveOverride(const ActiveOverride&) = delete;
    ActiveOverride& operator=(const ActiveOverride&) = delete;

private:
    TDataSet& dataSet_;
    SlotRef savedSlot_;
    TDataSetState savedState_;
};

} // namespace filomark
