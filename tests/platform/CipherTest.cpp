/*
 * Tests the RIPEMD-256 hash and ChainedCipher, which hashes its key string into an AES-256 key and
 * transforms a buffer in place without changing its length. Full 16-byte blocks are chained
 * through a running XOR value. A tail shorter than a block is XORed with one encrypted keystream
 * block. Each Encrypt or Decrypt call starts the chain afresh, so the cipher object carries no
 * state between calls. One test rebuilds the chaining step by step with Crypto++ AES to pin down
 * the exact construction.
 */
#include "platform/Cipher.h"

#include <cryptopp/aes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

using filomark::platform::ChainedCipher;
using filomark::platform::Ripemd256;

namespace {

// Prints two lower-case hex digits per byte. digits holds the two digits plus snprintf's
// terminating zero.
std::string Hex(const std::uint8_t* data, std::size_t length)
{
    std::string text;
    char digits[3];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(digits, sizeof digits, "%02x", data[i]);
        text += digits;
    }
    return text;
}

// Accepts any contiguous container of byte-sized elements, such as a string, vector or array.
template <typename Container>
std::string Hex(const Container& bytes)
{
    return Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The key string of a container page: 32 key bytes and the terminating zero.
const std::string PageKey = [] {
    // Bytes 0 to 31 get the values 1 to 32 from iota, and byte 32 stays zero.
    std::string key(33, '\0');
    std::iota(key.begin(), key.end() - 1, '\x01');
    return key;
}();

const std::string Fox = "The quick brown fox jumps over the lazy dog";

} // namespace

TEST(Ripemd256, PublishedVectors)
{
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {"abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Hex(Ripemd256(c.message.data(), c.message.size())), c.digest);
    }
}

TEST(Ripemd256, HashesEmbeddedZeroBytes)
{
    // Computed by an independent implementation of the published algorithm.
    EXPECT_EQ(Hex(Ripemd256(PageKey.data(), PageKey.size())),
              "10f1f5f0714a312625a1accd6293c0a3492b4f9ca22bfb229d494b0bbcc7bb9d");
    // The trailing zero byte is hashed like any other byte, so dropping it changes the digest.
    EXPECT_NE(Hex(Ripemd256(PageKey.data(), PageKey.size())),
              Hex(Ripemd256(PageKey.data(), PageKey.size() - 1)));
}

TEST(ChainedCipher, RoundTripsEveryBlockShape)
{
    const ChainedCipher cipher("secret");
    // The lengths cover an empty buffer, partial blocks, exact multiples of 16, one past a block,
    // and long buffers.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1041u, 4096u}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> plain(length);
        for (std::size_t i = 0; i < length; ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        std::vector<std::uint8_t> buffer = plain;
        cipher.Encrypt(buffer.data(), buffer.size());
        ASSERT_EQ(buffer.size(), length);
        // An empty buffer has nothing to change, so only non-empty output must differ from the
        // plaintext.
        if (length > 0) {
            EXPECT_NE(buffer, plain);
        }
        cipher.Decrypt(buffer.data(), buffer.size());
        EXPECT_EQ(buffer, plain);
    }
}

TEST(ChainedCipher, EveryBufferStartsAFreshChain)
{
    const ChainedCipher cipher(PageKey);
    std::string first = Fox, second = Fox;
    // Encrypting the same text twice gives the same result, which shows that no chain state
    // survives between calls.
    cipher.Encrypt(first.data(), first.size());
    cipher.Encrypt(second.data(), second.size());
    EXPECT_EQ(first, second);

    // Equal plaintext blocks must not give equal ciphertext blocks.
    std::string zeros(32, '\0');
    cipher.Encrypt(zeros.data(), zeros.size());
    EXPECT_NE(zeros.substr(0, 16), zeros.substr(16));
}

TEST(ChainedCipher, KeyStringCountsEveryByte)
{
    std::string withZero = Fox, withoutZero = Fox;
    ChainedCipher(PageKey).Encrypt(withZero.data(), withZero.size());
    // The 32-byte prefix lacks the zero terminator, so it hashes to a different key.
    ChainedCipher(PageKey.substr(0, 32)).Encrypt(withoutZero.data(), withoutZero.size());
    EXPECT_NE(withZero, withoutZero);
}

TEST(ChainedCipher, KnownAnswer)
{
    // Two full blocks and an 11-byte tail, computed by an independent
    // implementation of the hash, the block cipher and the chaining.
    const char* expected = "1f999efb3e962efbb5a4917194eac1bca3feace44cc21cddb33c9d10e4c81d0b"
                           "6dfbf25af4b8b0f3a7fbd2";
    std::string buffer = Fox;
    const ChainedCipher cipher(PageKey);
    cipher.Encrypt(buffer.data(), buffer.size());
    EXPECT_EQ(Hex(buffer), expected);
    cipher.Decrypt(buffer.data(), buffer.size());
    EXPECT_EQ(buffer, Fox);
}

TEST(ChainedCipher, MatchesTheChainingWrittenOut)
{
    // The AES key is the 32-byte RIPEMD-256 digest of the whole key string, terminator included.
    const auto key = Ripemd256(PageKey.data(), PageKey.size());
    const CryptoPP::AES::Encryption aes(key.data(), key.size());
    const auto encryptBlock = [&](const std::uint8_t* in) {
        std::array<std::uint8_t, 16> out;
        aes.ProcessBlock(in, out.data());
        return out;
    };
    const auto* plain = reinterpret_cast<const std::uint8_t*>(Fox.data());

    std::array<std::uint8_t, 16> chain;
    // The initial chain value is the encryption of sixteen 0xFF bytes.
    chain.fill(0xFF);
    chain = encryptBlock(chain.data());
    std::vector<std::uint8_t> expected;
    for (int block = 0; block < 2; ++block) {
        std::array<std::uint8_t, 16> x;
        for (int i = 0; i < 16; ++i)
            x[i] = plain[block * 16 + i] ^ chain[i];
        const auto y = encryptBlock(x.data());
        expected.insert(expected.end(), y.begin(), y.end());
        // After each block the ciphertext is XORed into the chain. The next block is therefore
        // masked by the running XOR of every earlier ciphertext plus the initial value.
        for (int i = 0; i < 16; ++i)
            chain[i] ^= y[i];
    }
    // The 43-byte text leaves an 11-byte tail, which is XORed with the encryption of the final
    // chain value.
    const auto tailStream = encryptBlock(chain.data());
    for (std::size_t i = 32; i < Fox.size(); ++i)
        expected.push_back(plain[i] ^ tailStream[i - 32]);

    std::string buffer = Fox;
    ChainedCipher(PageKey).Encrypt(buffer.data(), buffer.size());
    EXPECT_EQ(Hex(buffer), Hex(expected));
}

TEST(ChainedCipher, WrongKeyDoesNotRestorePlaintext)
{
    std::string buffer = Fox;
    ChainedCipher("right").Encrypt(buffer.data(), buffer.size());
    // Decrypting with a different key string must not recover the text.
    ChainedCipher("wrong").Decrypt(buffer.data(), buffer.size());
    EXPECT_NE(buffer, Fox);
}
