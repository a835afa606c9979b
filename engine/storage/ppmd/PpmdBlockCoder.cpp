/*
 * Packs a byte buffer into independently restarted PPMd blocks and unpacks it again. Both
 * directions look up the same level parameters, walk the input in BlockSize steps, and restart one
 * shared model before every block after the first. This keeps encoder and decoder model states
 * identical at each block boundary. Decoding rejects any stream whose block lengths, contents or
 * total size do not match the plain size exactly.
 */
#include "storage/ppmd/PpmdBlockCoder.h"

#include "storage/ppmd/PpmdModel.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace filomark {

// The three values fill ModelOrder, ModelMemory and BlockSize, in that order.
bool PpmdParametersOfLevel(int level, PpmdLevelParameters& parameters)
{
    constexpr std::uint32_t kMegabyte = 1u << 20;
    if (level == 2) {
        parameters = {5, 20 * kMegabyte, 819200};
        return true;
    }
    if (level == 3) {
        parameters = {16, 50 * kMegabyte, 1638400};
        return true;
    }
    return false;
}

std::vector<std::uint8_t> PpmdCompressBlocks(const void* data, std::size_t size, int level)
{
    PpmdLevelParameters parameters{};
    if (!PpmdParametersOfLevel(level, parameters))
        throw std::invalid_argument("PPMd compression level " + std::to_string(level) + " does not exist");
    std::vector<std::uint8_t> out;
    if (size == 0)
        return out;
    // The customary reserve; coded blocks of incompressible data may outgrow it.
    out.reserve(size + size / 20 + 50);
    // One model is built for the whole buffer; restarting it is cheaper than constructing a new
    // one per block.
    ppmd::Model model(parameters.ModelMemory, parameters.ModelOrder);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t start = 0; start < size; start += parameters.BlockSize) {
        const std::size_t length = std::min(parameters.BlockSize, size - start);
        // Four bytes are reserved for the length prefix, which can only be filled in once the
        // block's coded size is known.
        const std::size_t lengthAt = out.size();
        out.resize(lengthAt + 4);
        // The decoder restarts at exactly the same block starts, so the two models stay in step.
        if (start != 0)
            model.Restart();
        {
            // The encoder lives only in this scope, so its output is complete in out before the
            // coded length is measured.
            ppmd::RangeEncoder coder(out);
            for (std::size_t i = 0; i < length; ++i)
                if (!model.EncodeSymbol(coder, bytes[start + i]))
                    throw std::logic_error("PPMd model could not code a symbol");
            coder.Flush();
        }
        // The length is stored little-endian; for example, 300 coded bytes give the prefix bytes
        // 0x2C, 0x01, 0, 0.
        const std::size_t coded = out.size() - lengthAt - 4;
        for (int i = 0; i < 4; ++i)
            out[lengthAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(coded >> (8 * i));
    }
    return out;
}

// Returns false rather than throwing for an unknown level, so a damaged level byte reads as
// damage.
bool PpmdDecompressBlocks(const void* data, std::size_t size, void* target, std::size_t plainSize, int level)
{
    PpmdLevelParameters parameters{};
    if (!PpmdParametersOfLevel(level, parameters))
        return false;
    // Empty plain data is valid only as an empty stream, matching what PpmdCompressBlocks returns.
    if (plainSize == 0)
        return size == 0;
    const auto* in = static_cast<const std::uint8_t*>(data);
    auto* out = static_cast<std::uint8_t*>(target);
    // A block never codes to fewer than 4 bytes, which bounds the model memory spent on garbage.
    const std::size_t blocks = (plainSize + parameters.BlockSize - 1) / parameters.BlockSize;
    // Each block takes at least 8 bytes: a 4-byte prefix plus at least 4 coded bytes. For example,
    // 1,000,000 plain bytes at level 2 make 2 blocks and need at least 16 bytes.
    if (size < blocks * 8)
        return false;
    ppmd::Model model(parameters.ModelMemory, parameters.ModelOrder);
    std::size_t pos = 0;
    for (std::size_t start = 0; start < plainSize; start += parameters.BlockSize) {
        if (size - pos < 4)
            return false;
        const std::uint32_t coded = in[pos] | (in[pos + 1] << 8) | (in[pos + 2] << 16) |
                                    (static_cast<std::uint32_t>(in[pos + 3]) << 24);
        pos += 4;
        // A block claiming more bytes than remain is rejected before the decoder sees it.
        if (coded > size - pos)
            return false;
        if (start != 0)
            model.Restart();
        ppmd::RangeDecoder coder(in + pos, coded);
        const std::size_t length = std::min(parameters.BlockSize, plainSize - start);
        for (std::size_t i = 0; i < length; ++i) {
            if (!model.DecodeSymbol(coder, out[start + i]) || coder.Failed())
                return false;
        }
        // Every block must use up exactly its coded bytes; leftovers mean the length or the
        // contents are wrong.
        if (!coder.AtEnd())
            return false;
        pos += coded;
    }
    // Bytes left after the last block make the whole stream invalid.
    return pos == size;
}

} // namespace filomark
