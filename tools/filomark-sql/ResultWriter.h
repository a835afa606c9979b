#pragma once

#include "ShellOptions.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace filomark::shell {

enum class ColumnKind { Text, Number, Boolean };

struct ResultColumn {
    std::string Name;
    ColumnKind Kind = ColumnKind::Text;
};

// One value of a result row as the shell prints it.
struct ResultCell {
    bool Null = true;
    std::string Text;    // as the locale writes it
    std::string Number;  // a number written for machines ("1.5", never "1,5"); empty when not one

    static ResultCell Of(std::string text, std::string number = {})
    {
        return ResultCell{false, std::move(text), std::move(number)};
    }
};

// Prints the results of statements, one Begin ... End per result.
class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    virtual void Begin(const std::vector<ResultColumn>& columns) = 0;
    virtual void Row(const std::vector<ResultCell>& cells) = 0;
    virtual void End() = 0;
};

std::unique_ptr<ResultWriter> MakeResultWriter(OutputFormat format, std::ostream& out);

// The escapes of each format, for one value.
std::string EscapeTsv(std::string_view text);
std::string QuoteCsv(std::string_view text);
std::string JsonString(std::string_view text);
// Control characters made visible for an aligned table.
std::string VisibleText(std::string_view text);

} // namespace filomark::shell
