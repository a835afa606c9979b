#pragma once

#include "files/TAbstractPlainFileSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace filomark {

// Page geometry of a new container: compact 600-byte pages in extents of 2,
// normal 4096 in 8, large 8192 in 16. An existing container keeps its own.
enum TDatabaseFileMode { dfmCompact = 0, dfmNormal = 1, dfmLarge = 2 };

// Access words of the container store.
constexpr std::uint16_t ContainerAccessReadShared = 0x40;
constexpr std::uint16_t ContainerAccessReadWriteExclusive = 0x22;
constexpr std::uint16_t ContainerAccessCreate = 0xFFFF;

// Creates the container store; accessWord 0x40 read shared, 0x22 read/write exclusive, 0xFFFF create.
std::unique_ptr<TAbstractPlainFileSystem> CreateContainerStore(const std::string& fileName,
                                                               const std::string& password,
                                                               TDatabaseFileMode geometry, bool inMemory,
                                                               std::uint16_t accessWord);

} // namespace filomark
