#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace filomark {

// The one type every engine failure derives from, so a caller needs a single
// catch. The text is always the system's own message, shown unchanged.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A failure with a fixed text of its own, such as
// "Error in TVellDataManager.CreateTable - ..." or "Cannot open file \"...\"".
class EEngineError : public Exception {
public:
    using Exception::Exception;
};

// An operating-system call failed; the text is the system's description.
class EOSError : public Exception {
public:
    EOSError(int errorCode, const std::string& message)
        : Exception(message), ErrorCode(errorCode) {}
    static EOSError FromErrno(int errorCode, const std::string& context = {});
    int ErrorCode;
};

// One argument of a message pattern: %s takes text, %d an integer.
using FormatArg = std::variant<std::int64_t, std::string>;
using FormatArgs = std::vector<FormatArg>;

// Fills %s, %d (with optional flags and width, e.g. "%5d") and %% in order.
// A placeholder without an argument is kept as written rather than guessed.
std::string FormatMessage(const std::string& pattern, const FormatArgs& args);

} // namespace filomark
