#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace filomark {

// The 172-byte password block shared by the container header and by the
// directory entries of files with their own password. It keeps a random
// master key encrypted with the password; the key that encrypts pages is
// derived from the master key, so changing a password never re-encrypts data.
struct PasswordBlock {
    static constexpr std::size_t Size = 172;
    static constexpr std::size_t MaxPasswordLength = 32;
    static constexpr std::size_t MaxQuestionLength = 100;
    // Wall time every unlock attempt takes, so passwords cannot be tried fast.
    static constexpr std::uint64_t UnlockMilliseconds = 255;

    std::array<std::uint8_t, Size> bytes{};

    // A fresh block for password: 32 random master-key bytes 1-255, their
    // CRC-16, the key encrypted with the password. An empty question leaves
    // the recovery fields zero.
    // keyString (optional) receives the key string Unlock would give.
    static PasswordBlock Make(const std::string& password, const std::string& question = {},
                              const std::string& answer = {}, std::string* keyString = nullptr);

    // Tries password against the block for at least UnlockMilliseconds; on
    // success keyString receives the 33-byte key string (master key + zero byte).
    bool Unlock(const std::string& password, std::string& keyString) const;
};

// Raises the system's message when a password or question is too long.
void CheckPasswordLength(const std::string& password);
void CheckQuestionLength(const std::string& question);

} // namespace filomark
