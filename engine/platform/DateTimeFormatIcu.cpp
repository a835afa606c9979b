/*
 * Builds the date, time and number settings of a locale other than en-US out of ICU's data.
 * FormatSettingsFromIcu starts from the en-US settings, asks ICU for three patterns (short date,
 * medium time, short time) and rewrites each through PatternFromIcu. It then takes the date and
 * time separators from those rewritten patterns, and afterwards overwrites names, AM/PM words and
 * number separators. PatternFromIcu walks an ICU pattern once, gathering literal text into a
 * buffer that is written out, quoted where needed, only just before a kept field. Failing to open
 * a date formatter throws EEngineError, while failing to open a number formatter keeps the en-US
 * separators.
 */
#include "platform/DateTimeFormat.h"

#include "errors/Exception.h"

#include <unicode/udat.h>
#include <unicode/unum.h>

#include <memory>

namespace filomark::platform {

namespace {

// Only ASCII letters are ICU field letters; every other character of a pattern is literal text.
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Blanks that ICU's data uses inside patterns (no-break and narrow spaces) are
// written as plain blanks, which people type and the parser skips.
char16_t PlainBlank(char16_t c)
{
    return (c == 0x00A0 || c == 0x202F || c == 0x2009) ? u' ' : c;
}

// The pattern-language letters of one ICU field; empty for fields we leave out.
std::string FieldLetters(char16_t letter, std::size_t count, char previousLetter)
{
    // Some worked cases: "MMM" and the narrow "MMMMM" both give "MMM", "LLLL" gives "MMMM", and
    // "M" or "MM" keep their count. Fractional seconds "SSS" give "zzz". Weekday letters 'c' and
    // 'e' in runs of one or two are dropped.
    switch (letter) {
    // Every year field, of any length, becomes "yyyy", so ICU's "yy" and "y" are both widened to
    // four digits.
    case u'y': case u'Y': case u'u': return "yyyy";
    case u'M': case u'L':
        return count >= 4 ? "MMMM" : count == 3 || count == 5 ? "MMM" : std::string(count, 'M');
    case u'd': return count >= 2 ? "dd" : "d";
    case u'E': case u'c': case u'e':
        if (letter != u'E' && count <= 2)
            return {};  // a numeric weekday
        return count >= 4 ? "dddd" : "ddd";
    case u'h': case u'K': return count >= 2 ? "hh" : "h";
    case u'H': case u'k': return count >= 2 ? "HH" : "H";
    case u'm':
        // "mm" reads as minutes only right after an hour; elsewhere write "nn".
        if (previousLetter == 'H')
            return count >= 2 ? "mm" : "m";
        return count >= 2 ? "nn" : "n";
    case u's': return count >= 2 ? "ss" : "s";
    case u'S': return count >= 2 ? "zzz" : "z";
    // All three day-period letters collapse into the one AM/PM field.
    case u'a': case u'b': case u'B': return "AMPM";
    default: return {};
    }
}

// A literal is wrapped in double quotes, or in single quotes when it holds a double quote. Plain
// punctuation and blanks stay unquoted: the literal "de" becomes "\"de\"", while ". " is written
// as it is.
void AppendQuotedLiteral(std::string& out, const std::u16string& literal)
{
    if (literal.empty())
        return;
    // Letters would read as fields and quote marks as the start of a literal.
    bool needsQuotes = false;
    bool hasDoubleQuote = false;
    for (char16_t c : literal) {
        hasDoubleQuote = hasDoubleQuote || c == u'"';
        needsQuotes = needsQuotes || IsAsciiLetter(c) || c == u'"' || c == u'\'';
    }
    const std::string text = Utf16ToUtf8(literal);
    const char quote = hasDoubleQuote ? '\'' : '"';
    out += needsQuotes ? quote + text + quote : text;
}

// A pattern whose first or last field was dropped keeps the blank that stood next to it. For
// example, "h:mm:ss a zzzz" ends in " " once the zone is gone, and that blank is removed here.
void TrimBlanks(std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, first);
}

// UDAT_NONE for one style gives a pattern of the other half alone. The pattern is read
// unlocalized, so field letters keep their standard meaning. A pattern longer than 256 UTF-16
// units throws, but one of exactly 256 is kept, because the copy is bounded by length and needs no
// terminator.
std::u16string IcuPattern(UDateFormatStyle timeStyle, UDateFormatStyle dateStyle,
                          const char* localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(timeStyle, dateStyle, localeId, nullptr, 0, nullptr, 0, &status), &udat_close);
    if (U_FAILURE(status))
        throw EEngineError(std::string("Cannot read the date formats of locale ") + localeId);
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_toPattern(format.get(), false, buffer, 256, &status);
    if (U_FAILURE(status) || length > 256)
        throw EEngineError(std::string("Cannot read the date formats of locale ") + localeId);
    return std::u16string(buffer, buffer + length);
}

// Returns empty on failure or when the symbol exceeds 128 units, and callers treat empty as
// missing.
std::string Symbol(const UDateFormat* format, UDateFormatSymbolType type, int32_t index)
{
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_getSymbols(format, type, index, buffer, 128, &status);
    if (U_FAILURE(status) || length > 128)
        return {};
    return Utf16ToUtf8(std::u16string_view(buffer, length));
}

// The first separator character between two fields of a pattern of ours.
char SeparatorOf(const std::string& pattern, char fallback)
{
    const std::vector<PatternToken> tokens = TokenizePattern(pattern);
    bool seenField = false;
    for (const PatternToken& token : tokens) {
        if (token.Letter == 'A')
            continue;
        if (token.Letter != 0 && token.Letter != '/' && token.Letter != ':') {
            if (seenField)
                break;
            seenField = true;
        } else if (seenField) {
            for (char c : token.Text)
                if (c > ' ' && c < 0x7F && !IsAsciiLetter(c) && !(c >= '0' && c <= '9'))
                    return c;
        }
    }
    return fallback;
}

// A single ASCII character when ICU's symbol is one, else the fallback: the
// settings hold one byte, and a non-ASCII separator would not fit it.
char NumberSymbol(const UNumberFormat* format, UNumberFormatSymbol symbol, char fallback)
{
    UChar buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(format, symbol, buffer, 16, &status);
    if (U_FAILURE(status) || length != 1)
        return fallback;
    const char16_t c = PlainBlank(buffer[0]);
    return c < 0x80 ? static_cast<char>(c) : fallback;
}

// The two styles only serve to open a formatter, and only its symbols are read. Month indices
// 0..11 match the settings arrays directly.
void ReadNames(FormatSettings& s, const char* localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_MEDIUM, UDAT_SHORT, localeId, nullptr, 0, nullptr, 0, &status),
        &udat_close);
    if (U_FAILURE(status))
        throw EEngineError(std::string("Cannot read the date formats of locale ") + localeId);
    // The names as words on their own ("март", not the genitive "марта"), as a
    // list of month and day names shows them.
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = Symbol(format.get(), UDAT_STANDALONE_MONTHS, i);
        s.ShortMonthNames[i] = Symbol(format.get(), UDAT_STANDALONE_SHORT_MONTHS, i);
    }
    for (int i = 0; i < 7; ++i) {  // ICU's weekday symbols start at index 1, Sunday
        s.LongDayNames[i] = Symbol(format.get(), UDAT_STANDALONE_WEEKDAYS, i + 1);
        s.ShortDayNames[i] = Symbol(format.get(), UDAT_STANDALONE_SHORT_WEEKDAYS, i + 1);
    }
    s.TimeAMString = Symbol(format.get(), UDAT_AM_PMS, 0);
    s.TimePMString = Symbol(format.get(), UDAT_AM_PMS, 1);
    // Both words are replaced together, so a locale never ends up with one ICU word and one
    // English one.
    if (s.TimeAMString.empty() || s.TimePMString.empty()) {
        s.TimeAMString = "AM";
        s.TimePMString = "PM";
    }
}

// If ICU cannot open the formatter, the en-US separators from the starting settings stay.
void ReadNumberSymbols(FormatSettings& s, const char* localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_DECIMAL, nullptr, 0, localeId, nullptr, &status), &unum_close);
    if (U_FAILURE(status))
        return;
    s.DecimalSeparator = NumberSymbol(format.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL, '.');
    s.ThousandSeparator = NumberSymbol(format.get(), UNUM_GROUPING_SEPARATOR_SYMBOL,
                                       s.DecimalSeparator == ',' ? '.' : ',');
    // The two separators are kept distinct. If ICU reports ',' for both, the thousands separator
    // becomes '.'.
    if (s.ThousandSeparator == s.DecimalSeparator)
        s.ThousandSeparator = s.DecimalSeparator == ',' ? '.' : ',';
}

} // namespace

// Runs of one repeated letter form a field. Everything else collects in literal until the next
// kept field, so literals around dropped fields merge. Trace: "dd.MM.yy" gives "dd", then ".",
// then "MM", then ".", then "yyyy".
std::string PatternFromIcu(std::u16string_view icuPattern)
{
    std::string out;
    std::u16string literal;
    char previousLetter = 0;
    std::size_t pos = 0;
    while (pos < icuPattern.size()) {
        const char16_t c = icuPattern[pos];
        // Two quote marks are a literal quote mark, inside or outside a quoted run. A single mark
        // opens a run that ends at the next lone mark.
        if (c == u'\'') {
            if (pos + 1 < icuPattern.size() && icuPattern[pos + 1] == u'\'') {
                literal += u'\'';
                pos += 2;
                continue;
            }
            std::size_t end = pos + 1;
            while (end < icuPattern.size()) {
                if (icuPattern[end] == u'\'') {
                    if (end + 1 < icuPattern.size() && icuPattern[end + 1] == u'\'') {
                        literal += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                literal += PlainBlank(icuPattern[end]);
                ++end;
            }
            // This steps past the closing quote. An unclosed quote runs to the end, and pos then
            // lands beyond the size, which ends the loop.
            pos = end + 1;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            literal += PlainBlank(c);
            ++pos;
            continue;
        }
        std::size_t count = 1;
        while (pos + count < icuPattern.size() && icuPattern[pos + count] == c)
            ++count;
        pos += count;
        const std::string letters = FieldLetters(c, count, previousLetter);
        if (letters.empty())
            continue;  // a field we do not write; its surrounding literals stay
        AppendQuotedLiteral(out, literal);
        literal.clear();
        out += letters;
        // A dropped field leaves previousLetter unchanged. Minutes written as "n" are recorded as
        // 'N', and any other letter is upper-cased.
        previousLetter = static_cast<char>(letters[0] == 'n' ? 'N' : (letters[0] & ~0x20));
    }
    // Literal text after the last kept field is written here, and then the outer blanks are
    // trimmed.
    AppendQuotedLiteral(out, literal);
    TrimBlanks(out);
    return out;
}

// Any field not assigned here, in ReadNames or in ReadNumberSymbols keeps its en-US value.
FormatSettings FormatSettingsFromIcu(const char* icuLocaleId)
{
    FormatSettings s = EnglishUSFormatSettings();
    s.ShortDateFormat = PatternFromIcu(IcuPattern(UDAT_NONE, UDAT_SHORT, icuLocaleId));
    s.LongTimeFormat = PatternFromIcu(IcuPattern(UDAT_MEDIUM, UDAT_NONE, icuLocaleId));
    s.ShortTimeFormat = PatternFromIcu(IcuPattern(UDAT_SHORT, UDAT_NONE, icuLocaleId));
    // This must follow the pattern assignments above, since the separators are read from the
    // rewritten patterns, not from ICU.
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, '/');
    s.TimeSeparator = SeparatorOf(s.LongTimeFormat, ':');
    ReadNames(s, icuLocaleId);
    ReadNumberSymbols(s, icuLocaleId);
    return s;
}

} // namespace filomark::platform
