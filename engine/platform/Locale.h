#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace filomark::platform {

// The locale's date, time and number settings. Patterns use the desktop
// format letters, in either case:
//   d dd       day of the month; ddd dddd short and long day name; ddddd the short date
//   m mm       month; mmm mmmm short and long month name
//   yy yyyy    year with two or four digits (y counts as yy, yyy as yyyy)
//   h hh       hour: 1-12 when the pattern holds an AM/PM word, else 0-23
//   n nn       minute; m and mm also mean minutes when the previous format
//              letter was an hour ("h:mm" is hour and minutes)
//   s ss       second; z zzz millisecond
//   AMPM       the locale's TimeAMString / TimePMString; am/pm and a/p write the
//              word in the letters and case of the pattern
//   c          short date, then a blank and the long time unless it is midnight
//   t tt       short and long time
//   / :        the DateSeparator and TimeSeparator
//   '..' ".."  literal text; any other character stands for itself.
// Locales other than en-US keep their own separators as literals ("dd.MM.yyyy").
struct FormatSettings {
    std::string ShortDateFormat;   // en-US: "M/d/yyyy"
    std::string LongTimeFormat;    // en-US: "h:mm:ss AMPM"
    std::string ShortTimeFormat;   // en-US: "h:mm AMPM"
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    std::string TimeAMString;      // en-US: "AM"
    std::string TimePMString;      // en-US: "PM"
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 7> LongDayNames;   // Sunday first
    std::array<std::string, 7> ShortDayNames;  // Sunday first
};

// The user locale: collation and casing through ICU, formats through
// FormatSettings. Text is UTF-8 (std::string) or UTF-16 (std::u16string).
// Comparisons return <0, 0 or >0.
class Locale {
public:
    explicit Locale(const std::string& name);  // "en-US", "de-DE", "tr-TR", ...
    ~Locale();
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    // The process locale: FILOMARK_LOCALE, else LC_ALL, LC_COLLATE, LANG. Built
    // once and cached; any thread may read it. A Locale is immutable, and every
    // one Current() has returned stays alive until the process ends.
    static const Locale& Current();
    // Pins the process locale (the shell's --locale, tests). Names are language
    // tags ("de-DE") or POSIX names ("de_DE.UTF-8"); "C", "POSIX" and "" mean
    // en-US; a name that is no locale at all raises EEngineError.
    static void SetCurrent(const std::string& name);
    // The name Current() starts from: the first of the variables above that is
    // set and not empty, else "en-US". Current() falls back to en-US when the
    // name is no locale.
    static std::string NameFromEnvironment();

    const std::string& Name() const;
    bool IsTurkish() const;
    const FormatSettings& Settings() const;

    // Case-sensitive: ICU's collator at tertiary strength ("a" < "A" < "b"); text
    // it cannot tell apart (ignorable characters, other normal forms) is
    // ordered by code point, so 0 means identical text.
    int CompareStr(std::string_view a, std::string_view b) const;
    // Case-insensitive: secondary strength (accents count, case does not).
    int CompareText(std::string_view a, std::string_view b) const;
    // Compares at most the first count characters (code points) of each side.
    int CompareFirst(std::string_view a, std::string_view b, std::size_t count,
                     bool caseInsensitive) const;
    int CompareWide(std::u16string_view a, std::u16string_view b, bool caseInsensitive) const;

    std::string UpperCase(std::string_view text) const;
    std::string LowerCase(std::string_view text) const;
    std::u16string UpperCase(std::u16string_view text) const;
    std::u16string LowerCase(std::u16string_view text) const;

    // Formats a calendar value by a pattern of the format letters above; an
    // empty pattern means "c".
    std::string FormatDateTime(std::string_view pattern, double calendar) const;
    std::string DateToStr(double calendar) const;      // short date
    std::string TimeToStr(double calendar) const;      // long time
    std::string DateTimeToStr(double calendar) const;  // a whole day prints the date alone
    // Parsing accepts what formatting produces, leniently (1- or 2-digit fields,
    // optional seconds, AM/PM words, two-digit years within 50 years of today):
    // TryStrToDate a date alone, TryStrToTime a time alone (on 30 December
    // 1899), TryStrToDateTime a date, a date followed by a time, or a time.
    bool TryStrToDate(std::string_view text, double& calendar) const;
    bool TryStrToTime(std::string_view text, double& calendar) const;
    bool TryStrToDateTime(std::string_view text, double& calendar) const;

    // Shortest text that reads back to the same double, with the locale's
    // decimal separator ("1.5", "1E20", "-0.001"); an exponent is written when
    // the value is 1E15 or more, or less than 1E-4, in magnitude. Not-a-number
    // and infinities write "NAN", "INF" and "-INF", which TryStrToFloat reads back.
    // TryStrToFloat takes an optional sign, digits with the locale's separator,
    // an optional exponent and surrounding blanks; nothing else.
    std::string FloatToStr(double value) const;
    bool TryStrToFloat(std::string_view text, double& value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// UTF-8 <-> UTF-16 helpers shared by the engine (invalid input is replaced, not thrown).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Number of code points in UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// Byte offset of the code point with the given index (the text size when the
// text has fewer code points).
std::size_t Utf8ByteOffset(std::string_view text, std::size_t codePointIndex);
// The longest prefix of at most maxBytes bytes that does not cut a UTF-8 sequence.
std::size_t Utf8FitBytes(std::string_view text, std::size_t maxBytes);

} // namespace filomark::platform
