/*
 * Converts doubles to and from the locale's number text. FloatToStr takes the shortest round-trip
 * digits that std::to_chars writes in scientific form and lays them out either as fixed digits or
 * as a mantissa with an "E" exponent. TryStrToFloat trims blanks, accepts the "INF" and "NAN"
 * words, and otherwise uses Normalise to rewrite the text into the form std::from_chars reads,
 * with '.' in place of the locale's separator. The rough decimal exponent that Normalise reports
 * tells an overflowing value from one that underflows to zero. The only locale state used is
 * Settings().DecimalSeparator.
 */
#include "platform/Locale.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace filomark::platform {

namespace {

// The general format switches to an exponent outside this range of decimal
// exponents (value = d.ddd x 10^e).
constexpr int kLargestFixedExponent = 14;
// With these limits 1E15 prints as "1E15" (exponent 15 > 14), while 0.0001 (exponent -4) still
// prints as "0.0001".
constexpr int kSmallestFixedExponent = -4;

bool IsBlank(char c)
{
    // Space and every control byte count as blank; the unsigned cast keeps bytes from 0x80 up from
    // counting as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

// Only ASCII letters of text are folded to upper case, so word must be upper case: "inf" and "Inf"
// both match "INF".
bool EqualsNoCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (upper != word[i])
            return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The number in the form std::from_chars reads ("-12.5e3"); false for anything
// that is not sign, digits, one separator, digits and an optional exponent.
bool Normalise(std::string_view text, char separator, std::string& out, int& decimalExponent)
{
    // A '+' is dropped and a '-' is copied; out is appended to, so the caller passes it empty.
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-')
            out += '-';
        ++pos;
    }
    int digits = 0;
    int integerDigits = 0;
    // Zeros after the separator count too: "0.005" gives integerDigits 1 and leadingZeros 3, so
    // decimalExponent is 0 + 1 - 3 = -2.
    int leadingZeros = 0;  // zeros before the first significant digit
    bool significant = false;
    bool fraction = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!fraction)
                ++integerDigits;
            if (c != '0')
                significant = true;
            else if (!significant)
                ++leadingZeros;
            out += c;
        } else if (c == separator && !fraction) {
            fraction = true;
            out += '.';
        } else {
            break;
        }
    }
    // A lone sign or separator is refused, while ".5" is accepted.
    if (digits == 0)
        return false;
    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        out += 'e';
        ++pos;
        bool negativeExponent = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            negativeExponent = text[pos] == '-';
            if (negativeExponent)
                out += '-';
            ++pos;
        }
        const std::size_t first = pos;
        for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            out += text[pos];
            // The value stops growing at the cap so a long exponent cannot overflow the long, but
            // every digit still goes to out, so from_chars sees the real exponent.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[pos] - '0');
        }
        // "1e" and "1e+" have no exponent digits and are refused.
        if (pos == first)
            return false;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Roughly where the first significant digit sits, to tell an underflow
    // from an overflow when the value does not fit a double.
    decimalExponent = static_cast<int>(exponent) + integerDigits - leadingZeros;
    return pos == text.size();
}

} // namespace

std::string Locale::FloatToStr(double value) const
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero also compares equal to 0 and prints "0".
    if (value == 0)
        return "0";
    // The shortest digits that read back to the same double, as "d.ddde±x".
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that round-trip: 1234.5 becomes
    // "1.2345e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    int exponent = 0;
    // from_chars accepts a leading '-' but not '+', so a '+' is skipped: "e+03" reads 3 and "e-05"
    // reads -5.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    const char separator = Settings().DecimalSeparator;

    std::string out = negative ? "-" : "";
    // 1E20 gives "1E20", and 0.001 (digits "1", exponent -3) gives "0." followed by two zeros and
    // "1", that is "0.001".
    if (exponent > kLargestFixedExponent || exponent < kSmallestFixedExponent) {
        out += digits[0];
        if (digits.size() > 1) {
            out += separator;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += '0';
        out += separator;
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        // 1500 has digits "15" and exponent 3, so four integer digits: "15" padded with "00".
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, integerDigits);
            out += separator;
            out += digits.substr(integerDigits);
        }
    }
    return out;
}

bool Locale::TryStrToFloat(std::string_view text, double& value) const
{
    text = TrimBlanks(text);
    std::string_view unsignedText = text;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        unsignedText.remove_prefix(1);
    // What FloatToStr writes for the values that are not numbers reads back.
    if (EqualsNoCase(unsignedText, "INF")) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    // Unlike "INF", this check uses the signed text, so "NAN" and "nan" read back but "-NAN" is
    // refused.
    if (EqualsNoCase(text, "NAN")) {
        value = std::nan("");
        return true;
    }
    std::string normal;
    int decimalExponent = 0;
    // With a ',' separator, "1,5" becomes "1.5" for from_chars.
    if (!Normalise(text, Settings().DecimalSeparator, normal, decimalExponent))
        return false;
    double parsed = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
    // "1e400" gives decimalExponent 401 and is refused, while "1e-400" gives -399 and reads as a
    // zero carrying the text's sign.
    if (result.ec == std::errc::result_out_of_range) {
        if (decimalExponent > 0)
            return false;  // too large for a double
        parsed = negative ? -0.0 : 0.0;  // too small: it reads as zero
    } else if (result.ec != std::errc() || result.ptr != normal.data() + normal.size()) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace filomark::platform
