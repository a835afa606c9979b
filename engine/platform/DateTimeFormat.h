#pragma once

#include "platform/Locale.h"

#include <string>
#include <string_view>
#include <vector>

// The machinery behind Locale's date and time text: the pattern language of
// FormatSettings (see Locale.h), formatting, lenient parsing, and the settings
// of a locale read from ICU. Locale forwards to these; they are public so the
// pattern rules can be tested and reused without a Locale object.
namespace filomark::platform {

// One piece of a pattern. Letter is the upper-case format letter ('Y', 'M',
// 'D', 'H', 'N', 'S', 'Z', 'T', 'C'), 'A' for an AM/PM word (Text holds it as
// written: "AMPM", "am/pm", "A/P"), '/' or ':' for a separator, or 0 for
// literal Text. A month letter right after an hour letter is already 'N'.
struct PatternToken {
    char Letter = 0;
    int Count = 0;
    std::string Text;
};

std::vector<PatternToken> TokenizePattern(std::string_view pattern);

std::string FormatCalendar(const FormatSettings& settings, std::string_view pattern,
                           double calendar);

// Parsing of what formatting produces, leniently: 1- or 2-digit fields, blanks
// around fields, optional seconds and milliseconds, AM/PM words before or after
// the time, a date of two fields in the current year, two-digit years within
// 50 years of today.
bool TryParseDate(const FormatSettings& settings, std::string_view text, double& calendar);
bool TryParseTime(const FormatSettings& settings, std::string_view text, double& calendar);
// A date, a date followed by a time, or a time alone (on 30 December 1899).
bool TryParseDateTime(const FormatSettings& settings, std::string_view text, double& calendar);

// The fixed settings of en-US.
FormatSettings EnglishUSFormatSettings();
// The settings of any other locale from ICU's data (an ICU locale id such as "de_DE").
FormatSettings FormatSettingsFromIcu(const char* icuLocaleId);
// An ICU date/time pattern in the pattern language above, with two-digit years
// widened to four and fields this language lacks (era, zone, quarter) left out.
std::string PatternFromIcu(std::u16string_view icuPattern);

} // namespace filomark::platform
