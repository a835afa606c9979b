/*
 * Table-driven checks of ParseArguments. Each accepted command line is compared field by field
 * with the ShellOptions it must yield, and each rejected one with its exact Error text. --help and
 * --version are shown to parse without a database. The cases pin down these rules: the first free
 * word is the database and the second the SQL; "--" ends option parsing; an option value comes
 * either as the next word or after '='.
 */
#include "ShellOptions.h"

#include <gtest/gtest.h>

namespace filomark::shell {
namespace {

// One accepted command line and the options it must produce. nullopt means the option stays unset,
// while an empty string, as for --password "", is a value that was given.
struct AcceptedCase {
    std::vector<std::string> args;
    std::string database;
    std::optional<std::string> sql;
    std::optional<OutputFormat> format;
    std::optional<std::string> password;
    std::string locale;
    bool readOnly;
};

TEST(ShellOptionsTest, AcceptedCommandLines)
{
    const std::vector<AcceptedCase> cases = {
        {{"db.vdb"}, "db.vdb", std::nullopt, std::nullopt, std::nullopt, "", false},
        {{"MEMORY", "select 1"}, "MEMORY", "select 1", std::nullopt, std::nullopt, "", false},
        {{"--format", "csv", "db"}, "db", std::nullopt, OutputFormat::Csv, std::nullopt, "", false},
        {{"db", "--format=json", "x"}, "db", "x", OutputFormat::Json, std::nullopt, "", false},
        {{"--password", "", "db"}, "db", std::nullopt, std::nullopt, "", "", false},
        {{"--password=a=b", "db"}, "db", std::nullopt, std::nullopt, "a=b", "", false},
        {{"--locale", "de-DE", "--readonly", "db"}, "db", std::nullopt, std::nullopt, std::nullopt, "de-DE", true},
        {{"--format", "table", "--", "-odd name", "--not-an-option"}, "-odd name", "--not-an-option",
         OutputFormat::Table, std::nullopt, "", false},
        {{"db", "-"}, "db", "-", std::nullopt, std::nullopt, "", false},
        // SQL opening with a comment is no option.
        {{"db", "-- all rows\nselect 1"}, "db", "-- all rows\nselect 1", std::nullopt, std::nullopt, "", false},
        {{"db", "-1"}, "db", "-1", std::nullopt, std::nullopt, "", false},
    };
    for (const AcceptedCase& c : cases) {
        // Labels any failure with its argument list, since all cases share one test body.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedArguments parsed = ParseArguments(c.args);
        // ASSERT returns from the whole test, so a rejected line stops the remaining cases instead
        // of comparing fields of a failed parse.
        ASSERT_TRUE(parsed.Ok()) << parsed.Error;
        const ShellOptions& o = parsed.Options;
        EXPECT_EQ(o.Database, c.database);
        EXPECT_EQ(o.Sql, c.sql);
        EXPECT_EQ(o.Format, c.format);
        EXPECT_EQ(o.Password, c.password);
        EXPECT_EQ(o.Locale, c.locale);
        EXPECT_EQ(o.ReadOnly, c.readOnly);
    }
}

TEST(ShellOptionsTest, UsageErrorsNameTheProblem)
{
    // Each pair is an argument list and the whole Error text it must produce.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no database given"},
        {{"--readonly"}, "no database given"},
        {{"db", "sql", "more"}, "unexpected argument \"more\""},
        {{"--format", "xml", "db"}, "unknown format \"xml\" (table, tsv, csv or json)"},
        {{"db", "--format"}, "option --format needs a value"},
        {{"--password"}, "option --password needs a value"},
        {{"--verbose", "db"}, "unknown option --verbose"},
        {{"-x", "db"}, "unknown option -x"},
        {{"--readonly=yes", "db"}, "option --readonly takes no value"},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(ParseArguments(args).Error, error);
    }
}

TEST(ShellOptionsTest, HelpAndVersionNeedNoDatabase)
{
    EXPECT_TRUE(ParseArguments({"--help"}).Options.ShowHelp);
    EXPECT_TRUE(ParseArguments({"--version"}).Ok());
    EXPECT_EQ(VersionText(), "filomark-sql 0.1.0 (engine 5.40)");
}

} // namespace
} // namespace filomark::shell
