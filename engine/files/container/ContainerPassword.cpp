/*
 * Builds and opens the 172-byte password block. Make draws a random 32-byte master key and stores
 * the CRC of the plain key. It then encrypts the key with the password. When a question is given,
 * it also stores the password encrypted with the answer, plus the question encrypted with a fixed
 * built-in key. Unlock repeats the decryption until a fixed wall-time window has passed, then
 * accepts the password only if the decrypted key's CRC matches the stored one. Both produce the
 * same 33-byte key string: the master key followed by one zero byte.
 */
#include "files/container/ContainerPassword.h"

#include "errors/Exception.h"
#include "files/container/ContainerBytes.h"
#include "platform/Checksums.h"
#include "platform/Cipher.h"
#include "platform/Clock.h"

#include <cstring>
#include <random>

namespace filomark {

namespace cb = container_bytes;

namespace {

// Block layout: encrypted master key at bytes 0 to 31, encrypted recovery copy of the password at
// 32 to 63, master-key CRC at 64, recovery CRC at 68, and the encrypted question at 72 to 171. 72
// + 100 = 172 fills the block exactly.
constexpr std::size_t MasterKeySize = 32;
constexpr std::size_t RecoveryOffset = 32;
constexpr std::size_t MasterCrcOffset = 64;
constexpr std::size_t RecoveryCrcOffset = 68;
constexpr std::size_t QuestionOffset = 72;
// The built-in key that hides the recovery question; part of the block format.
constexpr char QuestionKey[] = "ZKSFSS-RecoverKey";
// Ties the literal length 17 used when building the question cipher to the array, so the two
// cannot drift apart.
static_assert(sizeof QuestionKey - 1 == 17);
constexpr std::uint32_t UnlockAttemptDelayMs = 15;

} // namespace

void CheckPasswordLength(const std::string& password)
{
    if (password.size() > PasswordBlock::MaxPasswordLength)
        throw EEngineError("Password length should be shorter then " +
                           std::to_string(PasswordBlock::MaxPasswordLength));
}

void CheckQuestionLength(const std::string& question)
{
    if (question.size() > PasswordBlock::MaxQuestionLength)
        throw EEngineError("Question length should be shorter then " +
                           std::to_string(PasswordBlock::MaxQuestionLength));
}

PasswordBlock PasswordBlock::Make(const std::string& password, const std::string& question,
                                  const std::string& answer, std::string* keyString)
{
    CheckPasswordLength(password);
    CheckQuestionLength(question);
    PasswordBlock block;
    std::random_device device;
    // Key bytes range from 1 to 255, so the key string's only zero byte is the one appended after
    // the 32 key bytes.
    std::uniform_int_distribution<int> byteValue(1, 255);
    std::uint8_t masterKey[MasterKeySize];
    for (auto& b : masterKey)
        b = static_cast<std::uint8_t>(byteValue(device));
    // The CRC is taken over the plain key before encryption. Unlock recomputes it over its
    // decryption result to tell a right password from a wrong one.
    cb::PutU32(block.bytes.data() + MasterCrcOffset, platform::Crc16Arc(masterKey, MasterKeySize));
    if (keyString) {
        keyString->assign(reinterpret_cast<const char*>(masterKey), MasterKeySize);
        keyString->push_back('\0');
    }
    platform::ChainedCipher(password).Encrypt(masterKey, MasterKeySize);
    std::memcpy(block.bytes.data(), masterKey, MasterKeySize);
    if (!question.empty()) {
        std::uint8_t recovery[MasterKeySize] = {};
        // The length check above keeps the password within 32 bytes, so it fits the zero-filled
        // buffer. Shorter passwords leave trailing zeros.
        std::memcpy(recovery, password.data(), password.size());
        cb::PutU32(block.bytes.data() + RecoveryCrcOffset, platform::Crc16Arc(recovery, MasterKeySize));
        platform::ChainedCipher(answer).Encrypt(recovery, MasterKeySize);
        std::memcpy(block.bytes.data() + RecoveryOffset, recovery, MasterKeySize);
        // The question is zero-padded to the full 100 bytes and encrypted as a whole, so the
        // stored field reveals nothing about its length.
        std::uint8_t text[MaxQuestionLength] = {};
        std::memcpy(text, question.data(), question.size());
        platform::ChainedCipher(std::string_view(QuestionKey, 17)).Encrypt(text, MaxQuestionLength);
        std::memcpy(block.bytes.data() + QuestionOffset, text, MaxQuestionLength);
    }
    return block;
}

bool PasswordBlock::Unlock(const std::string& password, std::string& keyString) const
{
    const platform::ChainedCipher cipher(password);
    std::uint8_t masterKey[MasterKeySize];
    const std::uint64_t start = platform::TickCount();
    // The do-while runs at least once and keeps decrypting, with 15 ms pauses, until
    // UnlockMilliseconds have passed. Every attempt therefore takes at least that long, whether
    // the password is right or wrong.
    do {
        std::memcpy(masterKey, bytes.data(), MasterKeySize);
        cipher.Decrypt(masterKey, MasterKeySize);
        platform::SleepMilliseconds(UnlockAttemptDelayMs);
    } while (platform::TickCount() - start < UnlockMilliseconds);
    // The decryption whose result counts is done once more after the timing loop, from the stored
    // bytes.
    std::memcpy(masterKey, bytes.data(), MasterKeySize);
    cipher.Decrypt(masterKey, MasterKeySize);
    // Only the low 16 bits of the 4-byte CRC field are compared, matching the 16-bit checksum Make
    // stored there.
    const std::uint32_t stored = cb::GetU32(bytes.data() + MasterCrcOffset) & 0xFFFF;
    if (platform::Crc16Arc(masterKey, MasterKeySize) != stored)
        return false;
    keyString.assign(reinterpret_cast<const char*>(masterKey), MasterKeySize);
    keyString.push_back('\0');
    return true;
}

} // namespace filomark
