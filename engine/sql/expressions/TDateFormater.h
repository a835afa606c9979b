#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace filomark {

// A date format of TOSTRING and TODATE: words such as YYYY, MM, DD, HH24, NN,
// SS and AMPM, with everything else kept as literal text.
class TDateFormater {
public:
    enum Word {
        dfLiteral, dfYYYY, dfYY, dfYEAR, dfQ, dfMONTH, dfMON, dfMM, dfM, dfRM, dfDDD, dfDD,
        dfDAY, dfDY, dfDW, dfD, dfHH12, dfHH24, dfHH, dfH12, dfH24, dfH, dfNN, dfN, dfSS,
        dfS, dfAMPM,
    };

    void Parse(std::string_view format);
    const std::string& Format() const { return format_; }
    const std::vector<std::pair<Word, std::string>>& Tokens() const { return tokens_; }

    std::string FormatDate(double calendar) const;
    // Reads text positionally by the format; returns the calendar value.
    double ParseDate(std::string_view text) const;
    // Width of a TOSTRING result.
    int Width() const;

private:
    std::string format_;
    std::vector<std::pair<Word, std::string>> tokens_;
};

} // namespace filomark
