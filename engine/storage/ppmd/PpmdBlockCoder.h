#pragma once

// BLOB compression levels 2 and 3: the value is cut into fixed-size input blocks,
// each coded by a fresh PPMd model and stored as its coded length (4 bytes,
// little-endian) followed by the coded bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filomark {

struct PpmdLevelParameters {
    int ModelOrder;
    std::uint32_t ModelMemory;
    std::size_t BlockSize;
};

// Parameters of level 2 or 3; false for any other level.
bool PpmdParametersOfLevel(int level, PpmdLevelParameters& parameters);

// Throws std::invalid_argument for a level other than 2 or 3. The result may be
// larger than the input (incompressible data).
std::vector<std::uint8_t> PpmdCompressBlocks(const void* data, std::size_t size, int level);

// Decodes exactly plainSize bytes into target. False on any damage: a short or
// overlong stream, a block that does not decode, or bytes left over.
bool PpmdDecompressBlocks(const void* data, std::size_t size, void* target, std::size_t plainSize, int level);

} // namespace filomark
