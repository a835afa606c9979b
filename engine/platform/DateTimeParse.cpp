/*
 * Parses date and time text leniently with a small cursor, Scanner, over the UTF-8 input. ScanDate
 * reads two or three numbers joined by the settings' DateSeparator, assigns them to day, month and
 * year in the order of ShortDateFormat, and yields a day number. ScanTime reads an hour with
 * optional minutes, seconds and a fraction, plus an AM/PM word before or after it, and yields
 * milliseconds of the day. Each public TryParse function runs a fresh Scanner and accepts only
 * when nothing but blanks remains. Dates of two fields and two-digit years depend on the clock's
 * current year.
 */
#include "platform/Calendar.h"
#include "platform/DateTimeFormat.h"

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

namespace filomark::platform {

namespace {

// Two-digit years are taken within this many years either side of today.
constexpr int kTwoDigitYearWindow = 50;

// Changes ASCII letters only; every other byte, including UTF-8 bytes, passes unchanged.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsAscii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Callers pass views of equal byte length, which the ASCII loop relies on. Non-ASCII text is
// compared by ICU with full case folding.
bool SameWordNoCase(std::string_view a, std::string_view b)
{
    if (IsAscii(a) && IsAscii(b)) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (Upper(a[i]) != Upper(b[i]))
                return false;
        return true;
    }
    const std::u16string wa = Utf8ToUtf16(a);
    const std::u16string wb = Utf8ToUtf16(b);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result = u_strCaseCompare(wa.data(), static_cast<int32_t>(wa.size()), wb.data(),
                                            static_cast<int32_t>(wb.size()),
                                            U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) && result == 0;
}

// Char and Number consume what they match and never move back by themselves. Callers that back out
// restore a position saved through Position.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // Blanks include the no-break spaces and direction marks that locale
    // patterns put between fields, which people cannot see to type or omit.
    void SkipBlanks()
    {
        // Each pass consumes one space, one tab or one listed sequence, and the loop repeats until
        // none matches.
        for (;;) {
            if (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
                ++pos_;
                continue;
            }
            const std::string_view rest = text_.substr(pos_);
            std::size_t length = 0;
            for (std::string_view invisible : {"\xC2\xA0", "\xE2\x80\xAF", "\xE2\x80\x8E",
                                               "\xE2\x80\x8F", "\xD8\x9C"})
                if (rest.substr(0, invisible.size()) == invisible)
                    length = invisible.size();
            if (length == 0)
                return;
            pos_ += length;
        }
    }
    bool AtEnd() const { return pos_ == text_.size(); }
    std::size_t Position() const { return pos_; }
    void Rewind(std::size_t pos) { pos_ = pos; }

    bool Char(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A run of 1..maxDigits digits; a longer run is refused rather than split.
    bool Number(int maxDigits, int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (++digits > maxDigits)
                return false;
            value = value * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        return digits > 0;
    }

    bool Word(std::string_view word)
    {
        // An empty word never matches, so OptionalWord with an empty literal leaves the position
        // where it was.
        if (word.empty() || text_.size() - pos_ < word.size())
            return false;
        if (!SameWordNoCase(text_.substr(pos_, word.size()), word))
            return false;
        pos_ += word.size();
        return true;
    }

    // An optional literal: taken when present (blanks before it allowed).
    void OptionalWord(std::string_view word)
    {
        // On a miss the skipped blanks are restored too.
        const std::size_t save = pos_;
        SkipBlanks();
        if (!Word(word))
            pos_ = save;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool IsField(const PatternToken& token)
{
    return token.Letter != 0 && token.Letter != '/' && token.Letter != ':';
}

// The literal text a pattern writes after its last field ("." in "yyyy. MM. dd.").
std::string TrailingLiteral(const FormatSettings& settings, std::string_view pattern)
{
    const std::vector<PatternToken> tokens = TokenizePattern(pattern);
    std::string text;
    for (const PatternToken& token : tokens) {
        if (IsField(token))
            text.clear();
        else if (token.Letter == '/')
            text += settings.DateSeparator;
        else if (token.Letter == ':')
            text += settings.TimeSeparator;
        else
            text += token.Text;
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The order of day, month and year in the short date, as "MDY", "DMY" or "YMD".
std::string DateOrder(const FormatSettings& settings)
{
    std::string order;
    for (const PatternToken& token : TokenizePattern(settings.ShortDateFormat)) {
        const bool numericDay = token.Letter == 'D' && token.Count <= 2;
        if ((numericDay || token.Letter == 'M' || token.Letter == 'Y') &&
            order.find(token.Letter) == std::string::npos)
            order += token.Letter;
    }
    for (char letter : {'M', 'D', 'Y'})
        if (order.find(letter) == std::string::npos)
            order += letter;
    return order;
}

int CurrentYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(NowCalendar(), year, month, day);
    return year;
}

// Example, in a year 2030: the base is 1980. "45" becomes 1945, which is below 1980, so it moves
// to 2045; "85" stays 1985. A year of three or more digits is taken as written.
int WidenYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const int centuryBase = CurrentYear() - kTwoDigitYearWindow;
    year += centuryBase / 100 * 100;
    if (year < centuryBase)
        year += 100;
    return year;
}

bool ScanDate(Scanner& s, const FormatSettings& settings, std::int32_t& dayNumber)
{
    const std::string order = DateOrder(settings);
    int values[3] = {};
    int digits[3] = {};
    int count = 0;
    s.SkipBlanks();
    while (count < 3) {
        // The position is saved before the blanks, so a rewind also leaves the blanks unread.
        const std::size_t beforeSeparator = s.Position();
        if (count > 0) {
            s.SkipBlanks();
            if (!s.Char(settings.DateSeparator)) {
                s.Rewind(beforeSeparator);
                break;
            }
            s.SkipBlanks();
        }
        // Only a three-field date has a year; the year may take four digits.
        if (!s.Number(4, values[count], digits[count])) {
            // A separator with no number after it ends the date only once two fields are read.
            if (count < 2)
                return false;
            s.Rewind(beforeSeparator);  // a trailing separator, perhaps the pattern's own
            break;
        }
        ++count;
    }
    if (count < 2)
        return false;
    // With two fields the year is dropped from the order, e.g. "DMY" becomes "DM", and the year
    // stays the current one.
    const std::string fields =
        count == 3 ? order : std::string(order).erase(order.find('Y'), 1);
    int year = CurrentYear();
    int month = 0;
    int day = 0;
    for (int i = 0; i < count; ++i) {
        switch (fields[i]) {
        case 'Y': year = WidenYear(values[i], digits[i]); break;
        // A month or day of three or more digits is set to 0 rather than taken.
        case 'M': month = digits[i] <= 2 ? values[i] : 0; break;
        default: day = digits[i] <= 2 ? values[i] : 0; break;
        }
    }
    const std::string trailing = TrailingLiteral(settings, settings.ShortDateFormat);
    if (!trailing.empty())
        s.OptionalWord(trailing);
    else if (settings.DateSeparator == '.')
        s.Char('.');  // where a dot marks the numbers as ordinals: "5.3."
    double calendar = 0;
    if (!TryEncodeDate(year, month, day, calendar))
        return false;
    dayNumber = DayNumberFromCalendar(calendar);
    return true;
}

// 0 no word, 1 AM, 2 PM. The locale's words first, then the English ones that
// people type anyway.
int ScanAmPm(Scanner& s, const FormatSettings& settings)
{
    if (s.Word(settings.TimeAMString))
        return 1;
    if (s.Word(settings.TimePMString))
        return 2;
    if (s.Word("AM"))
        return 1;
    if (s.Word("PM"))
        return 2;
    return 0;
}

// A fraction of a second as written: "5" is 500 ms, "05" 50 ms.
int FractionToMilliseconds(int value, int digits)
{
    for (; digits < 3; ++digits)
        value *= 10;
    return value;
}

// Worked cases: "3 PM" gives 15:00, "12 AM" gives 0:00, "12 PM" gives 12:00. "13 PM" is refused.
// Seconds are only read after minutes, and a fraction only after seconds.
bool ScanTime(Scanner& s, const FormatSettings& settings, std::int32_t& milliseconds)
{
    s.SkipBlanks();
    int amPm = ScanAmPm(s, settings);
    s.SkipBlanks();
    int hour = 0, minute = 0, second = 0, ms = 0, digits = 0;
    if (!s.Number(2, hour, digits))
        return false;
    bool hasMinutes = false;
    if (s.Char(settings.TimeSeparator)) {
        if (!s.Number(2, minute, digits))
            return false;
        hasMinutes = true;
        if (s.Char(settings.TimeSeparator)) {
            if (!s.Number(2, second, digits))
                return false;
            // The fraction accepts the locale's decimal separator or a dot.
            if (s.Char(settings.DecimalSeparator) || s.Char('.')) {
                if (!s.Number(3, ms, digits))
                    return false;
                ms = FractionToMilliseconds(ms, digits);
            }
        }
    }
    // A word after the time is looked for only when none came before. A miss restores the blanks
    // as well.
    if (amPm == 0) {
        const std::size_t save = s.Position();
        s.SkipBlanks();
        amPm = ScanAmPm(s, settings);
        if (amPm == 0)
            s.Rewind(save);
    }
    // A bare number is no time; "3 PM" is.
    if (!hasMinutes && amPm == 0)
        return false;
    if (amPm != 0) {
        if (hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        if (amPm == 2)
            hour += 12;
    }
    // The long time pattern's trailing literal may follow, for locales that end times with text.
    s.OptionalWord(TrailingLiteral(settings, settings.LongTimeFormat));
    double time = 0;
    if (!TryEncodeTime(hour, minute, second, ms, time))
        return false;
    milliseconds = MillisecondsOfDay(time);
    return true;
}

bool Finished(Scanner& s)
{
    s.SkipBlanks();
    return s.AtEnd();
}

} // namespace

// calendar is written only on success and left untouched on failure.
bool TryParseDate(const FormatSettings& settings, std::string_view text, double& calendar)
{
    Scanner s(text);
    std::int32_t day = 0;
    if (!ScanDate(s, settings, day) || !Finished(s))
        return false;
    calendar = CalendarFromDayNumber(day);
    return true;
}

bool TryParseTime(const FormatSettings& settings, std::string_view text, double& calendar)
{
    Scanner s(text);
    std::int32_t ms = 0;
    if (!ScanTime(s, settings, ms) || !Finished(s))
        return false;
    calendar = CalendarFromDayNumber(kDayNumberOf30Dec1899, ms);
    return true;
}

// If the date reads but what follows is no time, the whole text is tried again from its start as a
// time alone, with a new Scanner, since s has moved on.
bool TryParseDateTime(const FormatSettings& settings, std::string_view text, double& calendar)
{
    Scanner s(text);
    std::int32_t day = 0;
    if (ScanDate(s, settings, day)) {
        if (Finished(s)) {
            calendar = CalendarFromDayNumber(day);
            return true;
        }
        std::int32_t ms = 0;
        if (ScanTime(s, settings, ms) && Finished(s)) {
            calendar = CalendarFromDayNumber(day, ms);
            return true;
        }
    }
    return TryParseTime(settings, text, calendar);
}

} // namespace filomark::platform
