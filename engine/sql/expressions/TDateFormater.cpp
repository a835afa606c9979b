/*
 * Converts between calendar values and text using a TOSTRING/TODATE format pattern. Parse must run
 * first: it splits the pattern once into tokens_, a list of recognised words and merged literal
 * runs. FormatDate, ParseDate and Width then walk that same list. FormatDate builds text, taking
 * month and day names from the current locale. ParseDate reads the input positionally through
 * Reader, one token at a time. Width adds up a fixed width per word from kWords.
 */
#include "sql/expressions/TDateFormater.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"

#include <array>
#include <cmath>

namespace filomark {

namespace {

// Width is the column count that Width() adds for the word. It is fixed per word and does not
// depend on the locale, so MONTH counts 9 and DAY counts 12 whatever names the locale uses.
struct WordSpelling {
    std::string_view Text;
    TDateFormater::Word Word;
    int Width;
};

// Longest spellings first, so MONTH wins over MON and MM over M.
constexpr std::array<WordSpelling, 26> kWords = {{
    {"MONTH", TDateFormater::dfMONTH, 9}, {"YYYY", TDateFormater::dfYYYY, 4},
    {"YEAR", TDateFormater::dfYEAR, 4},   {"HH12", TDateFormater::dfHH12, 2},
    {"HH24", TDateFormater::dfHH24, 2},   {"AMPM", TDateFormater::dfAMPM, 2},
    {"MON", TDateFormater::dfMON, 3},     {"DDD", TDateFormater::dfDDD, 3},
    {"DAY", TDateFormater::dfDAY, 12},    {"H12", TDateFormater::dfH12, 2},
    {"H24", TDateFormater::dfH24, 2},     {"YY", TDateFormater::dfYY, 2},
    {"MM", TDateFormater::dfMM, 2},       {"RM", TDateFormater::dfRM, 2},
    {"DD", TDateFormater::dfDD, 2},       {"DY", TDateFormater::dfDY, 2},
    {"DW", TDateFormater::dfDW, 2},       {"HH", TDateFormater::dfHH, 2},
    {"NN", TDateFormater::dfNN, 2},       {"SS", TDateFormater::dfSS, 2},
    {"Q", TDateFormater::dfQ, 1},         {"M", TDateFormater::dfM, 2},
    {"D", TDateFormater::dfD, 2},         {"H", TDateFormater::dfH, 2},
    {"N", TDateFormater::dfN, 2},         {"S", TDateFormater::dfS, 2},
}};

// Only ASCII lowercase letters of 'text' are raised to uppercase, so 'word' must already be
// uppercase. A text shorter than the word never matches.
bool StartsWithIgnoreCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c != word[i])
            return false;
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes of 0x80 and above count as letters, so SkipLetters passes over a whole UTF-8 month or day
// name, including one with accented letters.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}

// Pads a single character to two, so 7 becomes "07". Longer results are kept whole.
std::string TwoDigits(int n)
{
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Months outside 1..12 give empty text instead of an index out of range.
std::string Roman(int month)
{
    static const std::array<const char*, 12> numerals = {
        "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
    return month >= 1 && month <= 12 ? numerals[static_cast<std::size_t>(month - 1)] : "";
}

// The message quotes the whole input text, not only the part that failed.
[[noreturn]] void InvalidDate(std::string_view text)
{
    throw EEngineError("'" + std::string(text) + "' is not a valid date and time");
}

// Positional reader over the TODATE text.
class Reader {
public:
    // pos_ only moves forward, and Skip and Take clamp it to the end of the text.
    explicit Reader(std::string_view text) : text_(text) {}

    // Stops early and returns what it has read when the text ends, so Digits(2) on "7" gives 7 and
    // on "" gives 0. A non-digit before the end throws InvalidDate.
    int Digits(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (pos_ >= text_.size())
                return value;
            if (!IsDigit(text_[pos_]))
                InvalidDate(text_);
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }
    // One digit when the character after the first is not a digit, else two.
    int OneOrTwoDigits()
    {
        // For example, "7/3" reads 7 as one digit, while "12/3" reads 12.
        bool two = pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]);
        return Digits(two ? 2 : 1);
    }
    void SkipLetters() { while (pos_ < text_.size() && IsLetter(text_[pos_])) ++pos_; }
    void SkipDigits() { while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_; }
    void Skip(std::size_t count) { pos_ = std::min(text_.size(), pos_ + count); }
    // Near the end the returned part can be shorter than 'count'.
    std::string_view Take(std::size_t count)
    {
        std::string_view part = text_.substr(std::min(pos_, text_.size()), count);
        Skip(count);
        return part;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// Quoted text in ' or " becomes literal text up to the matching quote, with no escape, and an
// unclosed quote takes the rest. Words match case-insensitively and keep their written spelling.
// Neighbouring literal characters merge into one token. For example, "dd.mm.yyyy" becomes DD, ".",
// MM, ".", YYYY.
void TDateFormater::Parse(std::string_view format)
{
    format_ = std::string(format);
    tokens_.clear();
    std::size_t i = 0;
    auto addLiteral = [&](std::string_view text) {
        if (!tokens_.empty() && tokens_.back().first == dfLiteral)
            tokens_.back().second += text;
        else
            tokens_.emplace_back(dfLiteral, std::string(text));
    };
    while (i < format.size()) {
        char c = format[i];
        if (c == '\'' || c == '"') {
            std::size_t end = format.find(c, i + 1);
            if (end == std::string_view::npos)
                end = format.size();
            addLiteral(format.substr(i + 1, end - i - 1));
            // When the quote is unclosed, end is format.size(), so i goes one past the size and
            // the loop ends.
            i = end + 1;
            continue;
        }
        bool matched = false;
        for (const auto& w : kWords) {
            if (StartsWithIgnoreCase(format.substr(i), w.Text)) {
                tokens_.emplace_back(w.Word, std::string(format.substr(i, w.Text.size())));
                i += w.Text.size();
                matched = true;
                break;
            }
        }
        // Any other character, including a letter that starts no word, becomes literal text.
        if (!matched) {
            addLiteral(format.substr(i, 1));
            ++i;
        }
    }
}

// Literals count UTF-8 characters, not bytes. Each word appears once in kWords, so it adds its
// width once. For example, "DD.MM.YYYY" gives 2 + 1 + 2 + 1 + 4 = 10.
int TDateFormater::Width() const
{
    int width = 0;
    for (const auto& [word, text] : tokens_) {
        if (word == dfLiteral) {
            width += static_cast<int>(platform::Utf8Length(text));
            continue;
        }
        for (const auto& w : kWords)
            if (w.Word == word)
                width += w.Width;
    }
    return width;
}

// The date and time parts are both decoded from the same calendar value. Locale names are indexed
// by month - 1 and weekday - 1.
std::string TDateFormater::FormatDate(double calendar) const
{
    const auto& settings = platform::Locale::Current().Settings();
    int year, month, day, hour, minute, second, ms;
    platform::DecodeDate(calendar, year, month, day);
    platform::DecodeTime(calendar, hour, minute, second, ms);
    const int weekday = platform::DayOfWeek(calendar);  // 1 = Sunday
    std::string out;
    for (const auto& [word, text] : tokens_) {
        switch (word) {
        case dfLiteral: out += text; break;
        case dfYYYY:
        case dfYEAR: {
            std::string y = std::to_string(year);
            // The year is zero-padded to four digits, so 987 becomes "0987".
            out += std::string(y.size() < 4 ? 4 - y.size() : 0, '0') + y;
            break;
        }
        case dfYY: out += TwoDigits(year % 100); break;
        // Month 5 gives (5 - 1) / 3 + 1 = 2.
        case dfQ: out += std::to_string((month - 1) / 3 + 1); break;
        case dfMONTH: out += settings.LongMonthNames[static_cast<std::size_t>(month - 1)]; break;
        case dfMON: out += settings.ShortMonthNames[static_cast<std::size_t>(month - 1)]; break;
        case dfMM: out += TwoDigits(month); break;
        case dfM: out += std::to_string(month); break;
        case dfRM: out += Roman(month); break;
        // Day of year is whole days since January 1 plus one, so February 1 gives 31 + 1 = 32.
        case dfDDD: {
            double first = 0;
            platform::TryEncodeDate(year, 1, 1, first);
            out += std::to_string(static_cast<int>(std::floor(calendar) - first) + 1);
            break;
        }
        case dfDD: out += TwoDigits(day); break;
        case dfD: out += std::to_string(day); break;
        case dfDAY: out += settings.LongDayNames[static_cast<std::size_t>(weekday - 1)]; break;
        case dfDY: out += settings.ShortDayNames[static_cast<std::size_t>(weekday - 1)]; break;
        // Sunday (1) becomes 7 and Monday (2) becomes 1.
        case dfDW: out += std::to_string(weekday == 1 ? 7 : weekday - 1); break;
        case dfHH12:
        // The 12-hour forms take hour % 12, so 15 gives "03".
        case dfHH: out += TwoDigits(hour % 12); break;
        case dfHH24: out += TwoDigits(hour); break;
        case dfH12:
        case dfH: out += std::to_string(hour % 12); break;
        case dfH24: out += std::to_string(hour); break;
        case dfNN: out += TwoDigits(minute); break;
        case dfN: out += std::to_string(minute); break;
        case dfSS: out += TwoDigits(second); break;
        case dfS: out += std::to_string(second); break;
        case dfAMPM: out += hour < 12 ? settings.TimeAMString : settings.TimePMString; break;
        }
    }
    return out;
}

// Words that carry no stored value (names, day of year, weekday, H, H12, H24) only skip
// characters. Literals skip their byte length without checking what is there. Fields that never
// appear stay 0.
double TDateFormater::ParseDate(std::string_view text) const
{
    Reader in(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int ampm = 0;  // 1 AM, 2 PM
    for (const auto& [word, literal] : tokens_) {
        switch (word) {
        case dfLiteral: in.Skip(literal.size()); break;
        case dfYYYY:
        case dfYEAR: year = in.Digits(4); break;
        case dfYY: year = in.Digits(2); break;
        // The first month of the quarter (quarter 1 is January).
        case dfQ: month = 3 * in.Digits(1) - 2; break;
        case dfMONTH:
        case dfMON:
        case dfDAY:
        case dfDY:
        case dfRM: in.SkipLetters(); break;
        case dfDDD:
        case dfDW:
        case dfH12:
        case dfH:
        case dfH24: in.SkipDigits(); break;
        case dfMM: month = in.Digits(2); break;
        case dfM: month = in.OneOrTwoDigits(); break;
        case dfDD: day = in.Digits(2); break;
        case dfD: day = in.OneOrTwoDigits(); break;
        case dfHH12:
        case dfHH: hour = in.OneOrTwoDigits(); break;
        case dfHH24: hour = in.Digits(2); break;
        case dfNN: minute = in.Digits(2); break;
        case dfN: minute = in.OneOrTwoDigits(); break;
        case dfSS: second = in.Digits(2); break;
        case dfS: second = in.OneOrTwoDigits(); break;
        case dfAMPM: {
            // Exactly two characters are taken. Anything other than AM or PM in any case, or fewer
            // than two characters at the end, throws with what was read.
            std::string_view word = in.Take(2);
            if (StartsWithIgnoreCase(word, "PM") && word.size() == 2)
                ampm = 2;
            else if (StartsWithIgnoreCase(word, "AM") && word.size() == 2)
                ampm = 1;
            else
                throw VTblException(2146, {}, {std::string(word)});
            break;
        }
        }
    }
    // Twelve o'clock is noon with PM and midnight with AM.
    if (ampm == 2 && hour < 12)
        hour += 12;
    else if (ampm == 1 && hour == 12)
        hour = 0;
    // The date part is encoded only when year, month and day are all set. Otherwise it stays 0, so
    // format "HH24:NN" with "14:30" returns the time alone.
    double date = 0, time = 0;
    if (year != 0 && month != 0 && day != 0 && !platform::TryEncodeDate(year, month, day, date))
        InvalidDate(text);
    if (!platform::TryEncodeTime(hour, minute, second, 0, time))
        InvalidDate(text);
    // For a negative date the time is subtracted, so date -2 with time 0.25 gives -2.25.
    return date >= 0 ? date + time : date - time;
}

} // namespace filomark
