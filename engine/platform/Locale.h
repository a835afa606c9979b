#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace filomark::platform {

// The locale's date, time and number settings. Patterns use the desktop
// format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// AMPM am/pm a/p and quoted literals; "/" and ":" stand for the separators.
struct FormatSettings {
    std::string ShortDateFormat;   // en-US: "M/d/yyyy"
    std::string LongTimeFormat;    // en-US: "h:mm:ss AMPM"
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

    // The process locale: FILOMARK_LOCALE, else LC_ALL, LC_COLLATE, LANG.
    static const Locale& Current();
    // Pins the process locale (the shell's --locale, tests).
    static void SetCurrent(const std::string& name);

    const std::string& Name() const;
    bool IsTurkish() const;
    const FormatSettings& Settings() const;

    int CompareStr(std::string_view a, std::string_view b) const;   // case-sensitive
    int CompareText(std::string_view a, std::string_view b) const;  // case-insensitive
    // Compares at most the first count characters (code points) of each side.
    int CompareFirst(std::string_view a, std::string_view b, std::size_t count,
                     bool caseInsensitive) const;
    int CompareWide(std::u16string_view a, std::u16string_view b, bool caseInsensitive) const;

    std::string UpperCase(std::string_view text) const;
    std::string LowerCase(std::string_view text) const;
    std::u16string UpperCase(std::u16string_view text) const;
    std::u16string LowerCase(std::u16string_view text) const;

    // Formats a calendar value by a pattern of the format letters above.
    std::string FormatDateTime(std::string_view pattern, double calendar) const;
    std::string DateToStr(double calendar) const;      // short date
    std::string TimeToStr(double calendar) const;      // long time
    std::string DateTimeToStr(double calendar) const;  // a whole day prints the date alone
    // Parsing accepts what formatting produces: a date alone, a time alone
    // (TryStrToTime), or a date followed by a time.
    bool TryStrToDate(std::string_view text, double& calendar) const;
    bool TryStrToTime(std::string_view text, double& calendar) const;
    bool TryStrToDateTime(std::string_view text, double& calendar) const;

    // Shortest text that reads back to the same double, with the locale's
    // decimal separator ("1.5", "1E20", "-0.001").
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

} // namespace filomark::platform
