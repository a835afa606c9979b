#include "platform/Cipher.h"

#include <cryptopp/aes.h>
#include <cryptopp/ripemd.h>

#include <algorithm>
#include <cstring>

namespace filomark::platform {

namespace {

constexpr std::size_t BlockSize = CryptoPP::AES::BLOCKSIZE;
using Block = std::array<std::uint8_t, BlockSize>;

void XorInto(std::uint8_t* target, const std::uint8_t* source, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        target[i] ^= source[i];
}

} // namespace

std::array<std::uint8_t, 32> Ripemd256(const void* data, std::size_t length)
{
    static_assert(CryptoPP::RIPEMD256::DIGESTSIZE == 32);
    std::array<std::uint8_t, 32> digest{};
    CryptoPP::RIPEMD256 hash;
    hash.CalculateDigest(digest.data(), static_cast<const CryptoPP::byte*>(data), length);
    return digest;
}

// The key schedules and the first chaining value depend only on the key, so
// they are prepared once: the container reuses one cipher for every page.
struct ChainedCipher::Impl {
    CryptoPP::AES::Encryption encryption;
    CryptoPP::AES::Decryption decryption;
    Block initialChain{};

    explicit Impl(const std::array<std::uint8_t, 32>& key)
        : encryption(key.data(), key.size()), decryption(key.data(), key.size())
    {
        Block allOnes;
        allOnes.fill(0xFF);
        encryption.ProcessBlock(allOnes.data(), initialChain.data());
    }

    // A short tail is covered by a key stream block drawn from the chain.
    void XorTail(std::uint8_t* tail, std::size_t length, const Block& chain) const
    {
        Block stream;
        encryption.ProcessBlock(chain.data(), stream.data());
        XorInto(tail, stream.data(), length);
    }
};

ChainedCipher::ChainedCipher(std::string_view keyString)
    : impl_(new Impl(Ripemd256(keyString.data(), keyString.size())))
{
}

ChainedCipher::~ChainedCipher()
{
    delete impl_;
}

void ChainedCipher::Encrypt(void* data, std::size_t length) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    Block chain = impl_->initialChain;
    std::size_t offset = 0;
    for (; offset + BlockSize <= length; offset += BlockSize) {
        std::uint8_t* block = bytes + offset;
        XorInto(block, chain.data(), BlockSize);
        impl_->encryption.ProcessBlock(block);
        XorInto(chain.data(), block, BlockSize);
    }
    if (offset < length)
        impl_->XorTail(bytes + offset, length - offset, chain);
}

// Unlike encryption, the block decryptions do not depend on each other (the
// chain is built from ciphertext only), so they run as one batch per chunk,
// which lets the library pipeline them.
void ChainedCipher::Decrypt(void* data, std::size_t length) const
{
    constexpr std::size_t ChunkSize = 64 * BlockSize;
    auto* bytes = static_cast<std::uint8_t*>(data);
    const std::size_t fullLength = length - length % BlockSize;
    Block chain = impl_->initialChain;
    std::array<std::uint8_t, ChunkSize> cipherText;
    for (std::size_t offset = 0; offset < fullLength; offset += ChunkSize) {
        const std::size_t chunkLength = std::min(ChunkSize, fullLength - offset);
        std::uint8_t* chunk = bytes + offset;
        std::memcpy(cipherText.data(), chunk, chunkLength);
        impl_->decryption.AdvancedProcessBlocks(cipherText.data(), nullptr, chunk, chunkLength, 0);
        for (std::size_t i = 0; i < chunkLength; i += BlockSize) {
            XorInto(chunk + i, chain.data(), BlockSize);
            XorInto(chain.data(), cipherText.data() + i, BlockSize);
        }
    }
    if (fullLength < length)
        impl_->XorTail(bytes + fullLength, length - fullLength, chain);
}

} // namespace filomark::platform
