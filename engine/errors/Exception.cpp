/*
 * Builds exception text. FromErrno puts an optional context before the system's errno description,
 * and FormatMessage fills a printf-like pattern from text or integer arguments, taken in order.
 * Pad then applies each placeholder's width and flags.
 */
#include "errors/Exception.h"

#include <cstring>

namespace filomark {

EOSError EOSError::FromErrno(int errorCode, const std::string& context)
{
    std::string text = std::strerror(errorCode);
    if (!context.empty())
        text = context + ": " + text;
    return EOSError(errorCode, text);
}

namespace {

std::string ArgAsText(const FormatArg& arg)
{
    if (const auto* text = std::get_if<std::string>(&arg))
        return *text;
    return std::to_string(std::get<std::int64_t>(arg));
}

std::string Pad(std::string text, bool leftAlign, bool zeroPad, std::size_t width)
{
    if (text.size() >= width)
        return text;
    const std::size_t fill = width - text.size();
    if (leftAlign)
        return text + std::string(fill, ' ');
    if (zeroPad) {
        // Zero fill goes after a leading minus, so "-7" at width 5 becomes "-0007".
        const std::size_t signLen = (!text.empty() && text[0] == '-') ? 1 : 0;
        return text.substr(0, signLen) + std::string(fill, '0') + text.substr(signLen);
    }
    return std::string(fill, ' ') + text;
}

} // namespace

std::string FormatMessage(const std::string& pattern, const FormatArgs& args)
{
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        bool leftAlign = false, zeroPad = false;
        while (j < pattern.size() && (pattern[j] == '-' || pattern[j] == '0')) {
            (pattern[j] == '-' ? leftAlign : zeroPad) = true;
            ++j;
        }
        std::size_t width = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
            width = width * 10 + static_cast<std::size_t>(pattern[j++] - '0');
        // An unknown conversion, a pattern that ends early or a used-up argument list emits only
        // the '%'. The flags and digits after it are then copied as plain text on later passes.
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd') || next >= args.size()) {
            out += c;
            continue;
        }
        // Zero padding applies only to %d, so %s ignores the 0 flag. ArgAsText prints whichever
        // type the argument holds, so %d given text shows the text.
        out += Pad(ArgAsText(args[next++]), leftAlign, zeroPad && pattern[j] == 'd', width);
        i = j;
    }
    return out;
}

} // namespace filomark
