/*
 * Turns the shell's command-line words into a ShellOptions value or a single usage error, and
 * builds the help and version texts. ParseArguments walks the words once, uses LooksLikeOption to
 * split options from operands, and takes option values either inline after '=' or from the next
 * word. Operands are checked only after the walk: the first is the database and the second is the
 * SQL.
 */
#include "ShellOptions.h"

#include "api/TVellDataset.h"

#include <algorithm>
#include <cctype>

namespace filomark::shell {

namespace {

// "-x", "--name" or "--name=value" with a name of letters and hyphens; other
// words that start with '-' (an SQL text opening with a "--" comment, "-")
// are operands.
bool LooksLikeOption(const std::string& arg)
{
    // Only the part before '=' is tested, so "--format=a b" still counts as an option. The prefix
    // "--" means the name starts at index 2; otherwise it starts at 1.
    const std::string name = arg.substr(0, arg.find('='));
    const std::size_t start = name.rfind("--", 0) == 0 ? 2 : 1;
    // "-5" and "-- note\nSELECT 1" both fail here because the character after the prefix is not a
    // letter, so they become operands.
    if (name.size() <= start || name[0] != '-' || !std::isalpha(static_cast<unsigned char>(name[start])))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '-';
    });
}

std::string TrimRight(std::string text)
{
    // Only spaces and tabs are dropped, and only from the end.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

} // namespace

// Names are compared exactly, so "CSV" or "Json" give nullopt.
std::optional<OutputFormat> ParseFormatName(const std::string& name)
{
    if (name == "table")
        return OutputFormat::Table;
    if (name == "tsv")
        return OutputFormat::Tsv;
    if (name == "csv")
        return OutputFormat::Csv;
    if (name == "json")
        return OutputFormat::Json;
    return std::nullopt;
}

ParsedArguments ParseArguments(const std::vector<std::string>& args)
{
    ParsedArguments result;
    ShellOptions& options = result.Options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    // The walk stops at the first error, so only that error is reported.
    for (std::size_t i = 0; i < args.size() && result.Ok(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // After "--", even "--help" is kept as an operand.
        if (optionsEnded || !LooksLikeOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Only long options split at '='; a short option such as "-h" never gets an inline value.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        // Without an inline value, this takes the next word and advances i past it, whatever it
        // holds. For example, "--password --readonly" sets the password to "--readonly".
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            result.Error = "option " + name + " needs a value";
            return std::nullopt;
        };
        // The flag is set even when an error is recorded for an inline value, but the error still
        // ends the parse.
        auto flag = [&](bool& target) {
            if (inlineValue)
                result.Error = "option " + name + " takes no value";
            target = true;
        };
        if (name == "--format") {
            if (auto text = value()) {
                options.Format = ParseFormatName(*text);
                if (!options.Format)
                    result.Error = "unknown format \"" + *text + "\" (table, tsv, csv or json)";
            }
        } else if (name == "--password") {
            if (auto text = value())
                options.Password = *text;
        } else if (name == "--locale") {
            if (auto text = value())
                options.Locale = *text;
        } else if (name == "--readonly") {
            flag(options.ReadOnly);
        } else if (name == "--version") {
            flag(options.ShowVersion);
        } else if (name == "--help" || name == "-h") {
            flag(options.ShowHelp);
        } else {
            result.Error = "unknown option " + name;
        }
    }
    // Help and version skip the operand checks, so "--help" alone succeeds without a database.
    if (!result.Ok() || options.ShowHelp || options.ShowVersion)
        return result;
    if (operands.empty())
        result.Error = "no database given";
    else if (operands.size() > 2)
        result.Error = "unexpected argument \"" + operands[2] + "\"";
    else {
        // For the words "db.fm --format csv SELECT 1", the operands are "db.fm" and "SELECT 1".
        options.Database = operands[0];
        if (operands.size() == 2)
            options.Sql = operands[1];
    }
    return result;
}

std::string UsageText()
{
    return "usage: filomark-sql [options] DATABASE [SQL]\n"
           "\n"
           "DATABASE is a container file (created when missing), a folder of table\n"
           "files, or MEMORY. The SQL comes from the argument, else from standard\n"
           "input; on a terminal without SQL the shell reads statements interactively.\n"
           "\n"
           "options:\n"
           "  --format table|tsv|csv|json  how result rows are printed (default: table\n"
           "                               on a terminal, tsv otherwise)\n"
           "  --password TEXT              password of an encrypted container\n"
           "  --locale NAME                locale for dates, numbers and collation\n"
           "  --readonly                   open the database read-only\n"
           "  --version                    print the version and exit\n"
           "  --help                       print this help and exit\n"
           "\n"
           "Dot commands (on a line of their own): .tables, .schema [TABLE], .files,\n"
           ".check, .read FILE, .help\n";
}

std::string VersionText()
{
    // Trailing blanks in the engine's version are removed before it goes inside the parentheses.
    return "filomark-sql 0.1.0 (engine " + TrimRight(kCurrentVersion) + ")";
}

} // namespace filomark::shell
