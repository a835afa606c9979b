#pragma once

#include <atomic>
#include <cstdint>

namespace filomark {

// Pages per extent of the geometry given to the most recently created
// container store. The directory asks for whole extents once it has more
// pages than this.
inline std::atomic<std::int32_t> GContainerPagesPerExtent{8};

} // namespace filomark
