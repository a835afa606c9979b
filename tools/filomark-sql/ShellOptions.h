#pragma once

#include <optional>
#include <string>
#include <vector>

namespace filomark::shell {

enum class OutputFormat { Table, Tsv, Csv, Json };

// What the command line asks for.
struct ShellOptions {
    std::string Database;              // container file, folder, or MEMORY
    std::optional<std::string> Sql;    // the SQL argument; standard input otherwise
    std::optional<OutputFormat> Format;  // unset: table on a terminal, tsv otherwise
    std::optional<std::string> Password;
    std::string Locale;
    bool ReadOnly = false;
    bool ShowVersion = false;
    bool ShowHelp = false;
};

struct ParsedArguments {
    ShellOptions Options;
    std::string Error;  // a usage error; empty when the arguments are sound
    bool Ok() const { return Error.empty(); }
};

// Parses the arguments after the program name. Options may come before or
// after the operands, as "--name VALUE" or "--name=VALUE"; "--" ends them.
ParsedArguments ParseArguments(const std::vector<std::string>& args);
std::optional<OutputFormat> ParseFormatName(const std::string& name);

std::string UsageText();
// "filomark-sql 0.1.0 (engine 5.40)".
std::string VersionText();

} // namespace filomark::shell
