#include "platform/Compression.h"

#include "errors/Exception.h"

#include <zlib.h>

#include <limits>

namespace filomark::platform {

namespace {

// zlib wants a real address even for an empty buffer.
const Bytef* SourceOrDummy(const void* data)
{
    static const Bytef dummy = 0;
    return data ? static_cast<const Bytef*>(data) : &dummy;
}

} // namespace

std::vector<std::uint8_t> DeflateFast(const void* data, std::size_t length)
{
    if (length > std::numeric_limits<uLong>::max())
        throw EEngineError("Compression error: input too large");
    uLongf compressedSize = compressBound(static_cast<uLong>(length));
    std::vector<std::uint8_t> compressed(compressedSize);
    const int result = compress2(compressed.data(), &compressedSize, SourceOrDummy(data),
                                 static_cast<uLong>(length), 1);
    if (result != Z_OK)
        throw EEngineError("Compression error: zlib code " + std::to_string(result));
    compressed.resize(compressedSize);
    return compressed;
}

bool InflateExact(const void* data, std::size_t length, void* target, std::size_t plainSize)
{
    if (length > std::numeric_limits<uInt>::max() || plainSize > std::numeric_limits<uInt>::max())
        return false;
    // A zero-size target still needs a writable byte so that a stream that
    // yields anything is caught as a size mismatch instead of a null write.
    Bytef spare = 0;
    Bytef* output = plainSize > 0 && target ? static_cast<Bytef*>(target) : &spare;
    if (plainSize > 0 && !target)
        return false;

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(SourceOrDummy(data));
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(plainSize);
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END && produced == plainSize;
}

} // namespace filomark::platform
