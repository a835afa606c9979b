/*
 * Formats calendar values through picture patterns in the style of desktop date formatting.
 * TokenizePattern turns a pattern into letter tokens with run counts and merged literal text.
 * FormatCalendar splits the value into a Moment once, then a Formatter walks the tokens, pulling
 * names, separators and nested patterns from a FormatSettings. Tokenized patterns are cached per
 * thread, and nested patterns expand at most one level deep.
 */
#include "platform/DateTimeFormat.h"

#include "platform/Calendar.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace filomark::platform {

namespace {

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool StartsWithNoCase(std::string_view text, std::size_t pos, std::string_view word)
{
    if (text.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Upper(text[pos + i]) != Upper(word[i]))
            return false;
    return true;
}

std::size_t RunLength(std::string_view pattern, std::size_t pos)
{
    const char letter = Upper(pattern[pos]);
    std::size_t end = pos + 1;
    while (end < pattern.size() && Upper(pattern[end]) == letter)
        ++end;
    return end - pos;
}

void AppendLiteral(std::vector<PatternToken>& tokens, std::string_view text)
{
    // Adjacent literal text joins the last literal token, so each gap between letter tokens is one
    // token; letter 0 marks a literal.
    if (!tokens.empty() && tokens.back().Letter == 0)
        tokens.back().Text.append(text);
    else
        tokens.push_back({0, 0, std::string(text)});
}

// An "a" starts an AM/PM word only in one of its three spellings; otherwise it
// is a plain letter.
std::size_t AmPmWordLength(std::string_view pattern, std::size_t pos)
{
    // Matching ignores case, and the returned length becomes the token's run, which AppendAmPm
    // later tells apart by size.
    if (StartsWithNoCase(pattern, pos, "AM/PM"))
        return 5;
    if (StartsWithNoCase(pattern, pos, "AMPM"))
        return 4;
    if (StartsWithNoCase(pattern, pos, "A/P"))
        return 3;
    return 0;
}

std::string Digits(int value, int width)
{
    // Dates are formatted for every row a grid or a query shows.
    if (value < 0) {
        // Negative values go through snprintf, where the zero-padded width includes the minus
        // sign.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
        return buffer;
    }
    char buffer[16];
    int at = 16;
    // Digits are written from the right end of the buffer; width pads with leading zeros but never
    // cuts: 7 at width 2 is "07", 2024 at width 2 stays "2024".
    do {
        buffer[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 0);
    while (16 - at < width && at > 0)
        buffer[--at] = '0';
    return std::string(buffer + at, static_cast<std::size_t>(16 - at));
}

struct Moment {
    int year = 0, month = 0, day = 0, dayOfWeek = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool wholeDay = true;
};

Moment Decompose(double calendar)
{
    Moment m;
    DecodeDate(calendar, m.year, m.month, m.day);
    DecodeTime(calendar, m.hour, m.minute, m.second, m.millisecond);
    // dayOfWeek stays 0 for years below 1, which makes the day-name tokens print nothing.
    if (m.year > 0)
        m.dayOfWeek = DayOfWeek(calendar);
    // wholeDay decides whether the "c" pattern appends a time after the date.
    m.wholeDay = MillisecondsOfDay(calendar) == 0;
    return m;
}

// The same few patterns are formatted again and again; their tokens are
// kept (elements of the map stay where they are while others are added).
const std::vector<PatternToken>& Tokens(std::string_view pattern, std::vector<PatternToken>& scratch)
{
    constexpr std::size_t kKeptPatterns = 64;
    // Keyed by the exact pattern text, case included, since AM/PM tokens keep their written case.
    thread_local std::unordered_map<std::string, std::vector<PatternToken>> known;
    const std::string key(pattern);
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    if (known.size() < kKeptPatterns)
        return known.emplace(key, TokenizePattern(pattern)).first->second;
    // Once 64 patterns are kept, further patterns are tokenized into the caller's scratch on every
    // call, so the returned reference lives only as long as that scratch.
    scratch = TokenizePattern(pattern);
    return scratch;
}

class Formatter {
public:
    Formatter(const FormatSettings& settings, const Moment& moment)
        : settings_(settings), moment_(moment)
    {
    }

    // Nested patterns (c, t, ddddd) go one level deep, so a locale pattern
    // that names itself cannot recurse without end.
    void Append(std::string_view pattern, int depth)
    {
        // Each nesting level gets its own scratch, so an inner Append cannot overwrite tokens the
        // outer loop is still reading.
        std::vector<PatternToken> scratch;
        const std::vector<PatternToken>& tokens = Tokens(pattern, scratch);
        bool twelveHour = false;
        // Any AM/PM token in this pattern switches every hour in it to a 12-hour clock, even hours
        // written before it.
        for (const PatternToken& token : tokens)
            twelveHour = twelveHour || token.Letter == 'A';
        for (const PatternToken& token : tokens)
            AppendToken(token, twelveHour, depth);
    }

    std::string Result() { return std::move(out_); }

private:
    void AppendToken(const PatternToken& token, bool twelveHour, int depth)
    {
        const Moment& m = moment_;
        const int n = token.Count;
        switch (token.Letter) {
        case 0: out_ += token.Text; break;
        case '/': out_ += settings_.DateSeparator; break;
        case ':': out_ += settings_.TimeSeparator; break;
        // One or two y print the year modulo 100 in two digits; three or more print at least four
        // digits, so year 5 as "yyy" is "0005".
        case 'Y': out_ += n <= 2 ? Digits(m.year % 100, 2) : Digits(m.year, 4); break;
        case 'M':
            // m and mm print the number, unpadded or two digits; mmm prints the short name and
            // four or more the long name; month 0 prints no name.
            if (n <= 2)
                out_ += Digits(m.month, n);
            else if (m.month >= 1)
                out_ += n == 3 ? settings_.ShortMonthNames[m.month - 1]
                               : settings_.LongMonthNames[m.month - 1];
            break;
        case 'D': AppendDay(n, depth); break;
        case 'H': {
            int hour = m.hour;
            if (twelveHour) {
                hour %= 12;
                // Example: hour 0 prints as 12 and hour 13 as 1 when the pattern holds an AM/PM
                // token.
                if (hour == 0)
                    hour = 12;
            }
            out_ += Digits(hour, n >= 2 ? 2 : 1);
            break;
        }
        case 'N': out_ += Digits(m.minute, n >= 2 ? 2 : 1); break;
        case 'S': out_ += Digits(m.second, n >= 2 ? 2 : 1); break;
        case 'Z': out_ += Digits(m.millisecond, n >= 2 ? 3 : 1); break;
        case 'A': AppendAmPm(token.Text); break;
        case 'T':
            // t gives the short time pattern; tt or longer gives the long time pattern.
            if (depth < 1)
                Append(n == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat, depth + 1);
            break;
        case 'C':
            if (depth < 1) {
                Append(settings_.ShortDateFormat, depth + 1);
                if (!m.wholeDay) {
                    out_ += ' ';
                    Append(settings_.LongTimeFormat, depth + 1);
                }
            }
            break;
        default: break;
        }
    }

    void AppendDay(int count, int depth)
    {
        const Moment& m = moment_;
        // d and dd print the day number, ddd and dddd the short and long day name, and five or
        // more d the short date pattern.
        if (count <= 2)
            out_ += Digits(m.day, count);
        else if (count <= 4) {
            if (m.dayOfWeek >= 1)
                out_ += count == 3 ? settings_.ShortDayNames[m.dayOfWeek - 1]
                                   : settings_.LongDayNames[m.dayOfWeek - 1];
        } else if (depth < 1)
            Append(settings_.ShortDateFormat, depth + 1);
    }

    // The word is the pattern text as written: for "am/pm" characters 0-1 or 3-4 are copied,
    // keeping the pattern's case, and for "a/p" character 0 or 2; only "ampm" uses the locale
    // strings.
    void AppendAmPm(const std::string& word)
    {
        const bool pm = moment_.hour >= 12;
        if (word.size() == 4)  // AMPM
            out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
        else if (word.size() == 5)  // am/pm as written
            out_ += pm ? word.substr(3, 2) : word.substr(0, 2);
        else  // a/p as written
            out_ += pm ? word.substr(2, 1) : word.substr(0, 1);
    }

    const FormatSettings& settings_;
    const Moment& moment_;
    std::string out_;
};

} // namespace

std::vector<PatternToken> TokenizePattern(std::string_view pattern)
{
    std::vector<PatternToken> tokens;
    char lastLetter = 0;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        // Quoted text is copied verbatim without the quotes; an unclosed quote runs to the end of
        // the pattern.
        if (c == '"' || c == '\'') {
            const std::size_t close = pattern.find(c, pos + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            AppendLiteral(tokens, pattern.substr(pos + 1, end - pos - 1));
            pos = end == pattern.size() ? end : end + 1;
            continue;
        }
        // Separators become their own tokens so the Formatter can replace them with the settings'
        // separators.
        if (c == '/' || c == ':') {
            tokens.push_back({c, 1, std::string(1, c)});
            ++pos;
            continue;
        }
        // Non-letters take the continue path and leave lastLetter alone: in "h:mm" the mm still
        // follows H and becomes minutes.
        if (!IsAsciiLetter(c)) {
            AppendLiteral(tokens, pattern.substr(pos, 1));
            ++pos;
            continue;
        }
        char letter = Upper(c);
        std::size_t length = 1;
        switch (letter) {
        case 'Y': case 'M': case 'D': case 'H': case 'N': case 'S': case 'Z': case 'T':
            length = RunLength(pattern, pos);
            break;
        case 'C':
            break;
        case 'A':
            length = AmPmWordLength(pattern, pos);
            if (length == 0) {
                length = 1;
                letter = 0;
            }
            break;
        default:
            letter = 0;
            break;
        }
        // An m run after an h run is minutes: "hh mm" yields H then N, while "hh a mm" keeps
        // month, because the lone a is a literal letter that resets lastLetter.
        if (letter == 'M' && lastLetter == 'H')
            letter = 'N';
        // Any letter, even a literal one, ends the "minutes after hours" reading.
        lastLetter = letter == 0 ? Upper(c) : letter;
        if (letter == 0)
            AppendLiteral(tokens, pattern.substr(pos, length));
        else
            tokens.push_back({letter, static_cast<int>(length),
                              std::string(pattern.substr(pos, length))});
        pos += length;
    }
    return tokens;
}

std::string FormatCalendar(const FormatSettings& settings, std::string_view pattern,
                           double calendar)
{
    const Moment moment = Decompose(calendar);
    Formatter formatter(settings, moment);
    // An empty pattern formats as "c": the short date, plus the long time when the value has a
    // time part.
    formatter.Append(pattern.empty() ? std::string_view("c") : pattern, 0);
    return formatter.Result();
}

FormatSettings EnglishUSFormatSettings()
{
    FormatSettings s;
    s.ShortDateFormat = "M/d/yyyy";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.ShortTimeFormat = "h:mm AMPM";
    s.DateSeparator = '/';
    s.TimeSeparator = ':';
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                      "Saturday"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    return s;
}

} // namespace filomark::platform
