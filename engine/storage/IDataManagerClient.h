#pragma once

#include <cstdint>
#include <string>

namespace filomark {

// What a data manager needs to know of a cursor attached to its table. The
// cursor layer implements it; storage never sees the cursor itself.
class IDataManagerClient {
public:
    virtual ~IDataManagerClient() = default;

    virtual bool ClientInMemory() const = 0;
    virtual bool ClientTemporary() const = 0;
    virtual bool ClientReadOnly() const = 0;
    // Read-only table files make the cursor read-only.
    virtual void ClientMakeReadOnly() = 0;
    virtual std::string ClientPassword() const = 0;
    // Expected number of records; sizes the record cache (-1: unknown).
    virtual std::int32_t ClientRecordCountHint() const { return 1000; }
    virtual bool ClientCacheEnabled() const { return true; }
    // Index building progress: first a report with start set, then one per
    // index built, last one with finish set at 100 percent.
    virtual void ClientBuildIndexesProgress(double /*percentDone*/, bool /*start*/, bool /*finish*/) {}
};

} // namespace filomark
