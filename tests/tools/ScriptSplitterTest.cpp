/*
 * Checks how SplitScript cuts a script into SQL statements and dot commands, how SqlOfScript
 * blanks the commands, and how EndsStatement decides whether typed input is complete. Statements
 * are padded with spaces and line breaks so their text keeps its place in the script.
 */
#include "ScriptSplitter.h"

#include <gtest/gtest.h>

namespace filomark::shell {
namespace {

// The items of a script as "S:" + statement (placement stripped) or "D:" + command.
std::vector<std::string> Items(const std::string& script)
{
    std::vector<std::string> items;
    for (const ScriptItem& item : SplitScript(script)) {
        std::string text = item.Text;
        // Drops that placement padding so the cases can compare the bare statement text.
        text.erase(0, text.find_first_not_of(" \n"));
        items.push_back((item.ItemKind == ScriptItem::Kind::Sql ? "S:" : "D:") + text);
    }
    return items;
}

TEST(ScriptSplitterTest, StatementsEndAtSemicolonsOutsideQuotesAndComments)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"select 1; select 2", {"S:select 1", "S:select 2"}},
        {"select 1;;  ;\n", {"S:select 1"}},
        {"insert into t values ('a;b', \"c;\"\"d\")", {"S:insert into t values ('a;b', \"c;\"\"d\")"}},
        {"select [x;y] from t; select 'it''s;'", {"S:select [x;y] from t", "S:select 'it''s;'"}},
        {"select 1 -- not; here\n; select 2", {"S:select 1 -- not; here\n", "S:select 2"}},
        {"select /* a; b */ 1;", {"S:select /* a; b */ 1"}},
        {"-- only a comment;\n/* and; another */;", {}},
        {"select 'open; string", {"S:select 'open; string"}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(Items(script), expected);
    }
}

TEST(ScriptSplitterTest, DotCommandsStandOnLinesOfTheirOwnBetweenStatements)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {".tables\nselect 1;\n  .schema T  \r\n", {"D:.tables", "S:select 1", "D:.schema T"}},
        // Inside a pending statement, a line starting with '.' belongs to it.
        {"select a\n.b from t;", {"S:select a\n.b from t"}},
        {"select 1; .tables", {"S:select 1", "S:.tables"}},
        {"/* c */\n.check\n", {"D:.check"}},
        {"select '\n.tables\n';", {"S:select '\n.tables\n'"}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(Items(script), expected);
    }
}

TEST(ScriptSplitterTest, StatementsKeepTheirLineAndColumn)
{
    const std::vector<ScriptItem> items = SplitScript("select 1;\n.tables\n  \xC3\xA9t\xC3\xA9; select 3");
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].Line, 2);
    EXPECT_EQ(items[2].Line, 3);
    EXPECT_EQ(items[2].Text, "  \xC3\xA9t\xC3\xA9");
    // Column 8 of line 3 counts each two-byte letter once.
    EXPECT_EQ(items[3].Text, "       select 3");
}

TEST(ScriptSplitterTest, SqlOfScriptBlanksDotCommandsInPlace)
{
    // Each command line turns into spaces of its length and line breaks stay, so the lines and
    // columns of the remaining SQL do not move.
    EXPECT_EQ(SqlOfScript("select 1;\n.read x\nselect 2"), "select 1;\n       \nselect 2");
    EXPECT_TRUE(IsBlankSql(SqlOfScript(".tables\n.check\n")));
    EXPECT_FALSE(IsBlankSql("-- c\nx"));
}

TEST(ScriptSplitterTest, InteractiveInputRunsWhenAStatementEnds)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"select 1;\n", true},
        {"select 1; -- done\n", true},
        {"select 1\n", false},
        {"select ';\n", false},
        {"select 1; select\n", false},
        {"select [a;\n", false},
        {"select /* ; */\n", false},
        {"", false},
    };
    for (const auto& [text, ends] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(EndsStatement(text), ends);
    }
}

} // namespace
} // namespace filomark::shell
