#pragma once

#include <string>
#include <vector>

namespace filomark {

class TVSingleFileSystem;

// Checks that every page of a container is accounted for exactly once (map
// pages, directory pages, page maps and data pages of live files, free pages),
// that page types and payload checksums are right and that the free-space
// bitmaps agree with each other. Returns the problems found, each a clear
// sentence; an empty list means the container is sound. Damage never raises.
std::vector<std::string> CheckContainerIntegrity(TVSingleFileSystem& container);
// Opens the container read-only (shared) for the check; a container that
// cannot be opened gives one problem with the reason.
std::vector<std::string> CheckContainerIntegrity(const std::string& fileName, const std::string& password);

} // namespace filomark
