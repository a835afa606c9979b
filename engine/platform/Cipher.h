#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace filomark::platform {

// RIPEMD-256 digest of a byte string.
std::array<std::uint8_t, 32> Ripemd256(const void* data, std::size_t length);

// The engine's chained AES-256 cipher. The 32-byte key is the RIPEMD-256
// digest of the key string (which may hold zero bytes: a page key is 33 bytes).
// Every buffer starts a fresh chain; output is exactly as long as input, so
// buffers are transformed in place.
class ChainedCipher {
public:
    explicit ChainedCipher(std::string_view keyString);
    ~ChainedCipher();
    ChainedCipher(const ChainedCipher&) = delete;
    ChainedCipher& operator=(const ChainedCipher&) = delete;

    void Encrypt(void* data, std::size_t length) const;
    void Decrypt(void* data, std::size_t length) const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace filomark::platform
