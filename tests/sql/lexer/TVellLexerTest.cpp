/*
 * Tests the SQL lexer. Building a lexer from a text splits it into commands at semicolons and
 * tokenizes each command up front, so lexing errors come out of the constructor. The helpers copy
 * one command's tokens into plain Tok records and compare kind and text, plus line and column
 * where those are nonzero. The remaining tests drive the reading cursor (NextCommand, Advance,
 * Peek, Position, Expect) and feed values through IParamSource, which the lexer turns into typed
 * tokens.
 */
#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/lexer/TVellLexer.h"

#include <gtest/gtest.h>

#include <map>

namespace filomark {
namespace {

// Answers parameter lookups from a std::map keyed by exact name. An unknown name returns false and
// leaves value untouched, and the lexer then keeps it as a parameter token (see :Missing below).
class MapParams : public IParamSource {
public:
    std::map<std::string, TVellValue> Values;
    bool FindParam(const std::string& name, TVellValue& value) const override
    {
        auto it = Values.find(name);
        if (it == Values.end())
            return false;
        value = it->second;
        return true;
    }
};

// Holds the four token fields a test compares. Line and Column default to 0, which ExpectTokens
// reads as "not checked".
struct Tok {
    int Kind;
    std::string Text;
    int Line = 0;
    int Column = 0;
};

// Copies the tokens of the command at the given index into Tok records, so expected lists can be
// written as brace initializers.
std::vector<Tok> TokensOf(const TVellLexer& lexer, int command)
{
    std::vector<Tok> out;
    for (const auto& t : lexer.CommandTokens(command))
        out.push_back({t.Kind, t.Text, t.Line, t.Column});
    return out;
}

// Requires the text to lex into exactly one command. The ASSERT_* macros return only from this
// helper, so a wrong count skips the per-token checks but the calling test goes on. Each message
// carries the SQL and the token index.
void ExpectTokens(const std::string& sql, const std::vector<Tok>& expected)
{
    TVellLexer lexer(sql);
    ASSERT_EQ(lexer.CommandCount(), 1) << sql;
    auto actual = TokensOf(lexer, 0);
    ASSERT_EQ(actual.size(), expected.size()) << sql;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].Kind, expected[i].Kind) << sql << " token " << i;
        EXPECT_EQ(actual[i].Text, expected[i].Text) << sql << " token " << i;
        // A zero in the expected record skips the position check, so many cases give only kind and
        // text.
        if (expected[i].Line) {
            EXPECT_EQ(actual[i].Line, expected[i].Line) << sql << " token " << i;
        }
        if (expected[i].Column) {
            EXPECT_EQ(actual[i].Column, expected[i].Column) << sql << " token " << i;
        }
    }
}

// The table holds 248 entries indexed 0 to 247. Lookup accepts the hyphenated END-EXEC and returns
// -1 for a word outside the table, here a column name.
TEST(LexerTest, KeywordTable)
{
    EXPECT_EQ(kKeywordCount, 248);
    EXPECT_EQ(KeywordText(0), "ABSOLUTE");
    EXPECT_EQ(KeywordText(247), "NOAUTOINDEXES");
    EXPECT_EQ(FindKeyword("END-EXEC"), kwEND_EXEC);
    EXPECT_EQ(FindKeyword("POSITION"), kwPOSITION);
    EXPECT_EQ(FindKeyword("NMRES"), -1);
}

TEST(LexerTest, TokenKindsTextsAndPositions)
{
    // Positions count from 1: "Select " is seven characters, so * sits at column 8. Names and
    // operators share one kind number, text in double or single quotes shares another, and
    // keywords have a third.
    ExpectTokens("Select * From Res Where NmRes Like \"%ab%\" Order By NmRes",
                 {{6, "Select", 1, 1}, {1, "*", 1, 8}, {6, "From", 1, 10}, {1, "Res", 1, 15},
                  {6, "Where", 1, 19}, {1, "NmRes", 1, 25}, {6, "Like", 1, 31},
                  {2, "%ab%", 1, 36}, {6, "Order", 1, 43}, {6, "By", 1, 49}, {1, "NmRes", 1, 52}});
    ExpectTokens("Update Cat Set NmCat=\"It\"\"s\" Where IdCat=3",
                 {{6, "Update"}, {1, "Cat"}, {6, "Set"}, {1, "NmCat"}, {1, "="}, {2, "It\"s"},
                  {6, "Where"}, {1, "IdCat"}, {1, "="}, {4, "3"}});
    ExpectTokens("Select 1.5e+3 From Res",
                 {{6, "Select"}, {5, "1.5e+3", 1, 8}, {6, "From"}, {1, "Res"}});
    ExpectTokens("a<=b<>c>=d||e<f>g|h",
                 {{1, "a"}, {1, "<="}, {1, "b"}, {1, "<>"}, {1, "c"}, {1, ">="}, {1, "d"},
                  {1, "||"}, {1, "e"}, {1, "<"}, {1, "f"}, {1, ">"}, {1, "g"}, {1, "|"}, {1, "h"}});
    ExpectTokens("x-1+y*2/.5", {{1, "x"}, {1, "-"}, {4, "1"}, {1, "+"}, {1, "y"}, {1, "*"},
                                {4, "2"}, {1, "/"}, {5, ".5"}});
    ExpectTokens("Res.IdRes, T.*", {{1, "Res"}, {11, "."}, {1, "IdRes"}, {10, ","}, {1, "T"},
                                     {11, "."}, {1, "*"}});
    // Brackets and quotes both escape by doubling: a]]b gives a]b and 'it''s' gives it's, with the
    // delimiters dropped from the text.
    ExpectTokens("[Value] [a]]b] 'it''s'", {{3, "Value"}, {3, "a]b"}, {2, "it's"}});
    // ABSOLUTE is in the keyword table yet lexes with the identifier kind, while Position lexes as
    // a keyword.
    ExpectTokens("Absolute Position", {{1, "Absolute"}, {6, "Position"}});
    ExpectTokens("a\n  /* x\n y */ b -- c\n\r\td",
                 {{1, "a", 1, 1}, {1, "b", 3, 7}, {1, "d", 4, 2}});
    // Columns count characters, not bytes.
    ExpectTokens("'\xC3\xA9t\xC3\xA9' x", {{2, "\xC3\xA9t\xC3\xA9", 1, 1}, {1, "x", 1, 7}});
}

// IsKeyword(kwAny) matches the current keyword whatever it is. Advance returns the token it moves
// to, and absolute carries kwAny as its Keyword while its kind stays tkIdentifier.
TEST(LexerTest, KeywordsKnowTheirPosition)
{
    TVellLexer lexer("select Position absolute");
    ASSERT_TRUE(lexer.NextCommand());
    EXPECT_TRUE(lexer.IsKeyword(kwSELECT));
    EXPECT_TRUE(lexer.IsKeyword(kwAny));
    EXPECT_EQ(lexer.Advance().Keyword, kwPOSITION);
    EXPECT_EQ(lexer.Advance().Keyword, kwAny);
    EXPECT_EQ(lexer.Current().Kind, tkIdentifier);
}

// Tokens of later commands keep their line in the whole text. Commands left empty once comments
// are removed are not counted, and a semicolon inside quotes does not split.
TEST(LexerTest, CommandsSplitAtSemicolons)
{
    TVellLexer lexer("Delete From List;\nSelect * From Cat;\n-- the end\n");
    ASSERT_EQ(lexer.CommandCount(), 2);
    EXPECT_EQ(lexer.CommandTokens(1)[0].Line, 2);
    TVellLexer onlyComments("-- nothing\n;; /* more */ ;");
    EXPECT_EQ(onlyComments.CommandCount(), 0);
    TVellLexer quotedSemicolon("Select ';' From T");
    EXPECT_EQ(quotedSemicolon.CommandCount(), 1);
}

TEST(LexerTest, ReadingApi)
{
    TVellLexer lexer("a b c");
    // Reading starts only after NextCommand; until then the current token is an empty tkNone
    // token.
    EXPECT_EQ(lexer.Current().Kind, tkNone);  // before the first command
    ASSERT_TRUE(lexer.NextCommand());
    TVellToken t;
    ASSERT_TRUE(lexer.CurrentToken(t));
    EXPECT_EQ(t.Text, "a");
    ASSERT_TRUE(lexer.Peek(t));
    EXPECT_EQ(t.Text, "b");
    int saved = lexer.Position();
    lexer.Advance();
    lexer.Advance();
    EXPECT_EQ(lexer.Current().Text, "c");
    EXPECT_EQ(lexer.Advance().Kind, tkNone);
    EXPECT_FALSE(lexer.CurrentToken(t));
    lexer.SetPosition(saved);
    EXPECT_EQ(lexer.Current().Text, "a");
    // Expect advances before it checks, so from a it returns b. The next call lands on c, fails,
    // and throws the code passed in together with the found text and its position (c is at column
    // 5 of "a b c").
    EXPECT_EQ(lexer.Expect(KindBit(tkIdentifier), 1009).Text, "b");
    try {
        lexer.Expect(KindBit(tkInteger), 2009);
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 2009);
        EXPECT_NE(std::string(e.what()).find("'c' found at line 1, column 5"), std::string::npos);
    }
    try {
        // The failed call still moved the cursor, now past the last token, and there the error
        // code is 1008 whatever code is passed.
        lexer.Expect(KindBit(tkInteger), 2009);
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 1008);
    }
    // With false as the third argument, a failed Expect returns a tkNone token instead of
    // throwing.
    EXPECT_EQ(lexer.Expect(KindBit(tkInteger), 2009, false).Kind, tkNone);
    // The text forms a single command, so there is no second one to move to.
    EXPECT_FALSE(lexer.NextCommand());
}

TEST(LexerTest, ErrorsWithTheirPositions)
{
    struct Case { const char* sql; int code; const char* where; };
    // Each position is matched as a substring of the message. In "Select 12ab" the digits fill
    // columns 8 and 9, so the bad letter is at 10. An unclosed quote or parenthesis is reported at
    // its opening column, a later command reports its own line, and a semicolon inside parentheses
    // still ends the command.
    const Case cases[] = {
        {"Select 12ab From Res", 44, "'a' at line 1, column 10"},
        {"Select 1_ From Res", 44, "'_' at line 1, column 9"},
        {"Select (IdCat From Cat", 1, "line 1, column 8"},
        {"Select IdCat) From Cat", 2, "line 1, column 13"},
        {"Select (a, (b)\n From Cat", 1, "line 1, column 12"},
        {"Select 'abc From Cat", 3, "line 1, column 8"},
        {"Select x From T;\nSelect [abc", 3, "line 2, column 8"},
        {"Select (a; Select b", 1, "line 1, column 8"},
    };
    for (const auto& c : cases) {
        try {
            TVellLexer lexer(c.sql);
            ADD_FAILURE() << c.sql << " passed";
        } catch (const VTblException& e) {
            EXPECT_EQ(e.NativeError(), c.code) << c.sql;
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
    }
}

TEST(LexerTest, ParametersBecomeTypedTokens)
{
    // Set first because the date parameter is rendered as text in en-US short form, 3/1/2004.
    platform::Locale::SetCurrent("en-US");
    MapParams params;
    double march1 = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2004, 3, 1, march1));
    params.Values["IdCat"].SetDate(march1);
    params.Values["N"].SetInteger(42);
    params.Values["F"].SetFloat(2.5);
    params.Values["S"].SetString("it's");
    params.Values["W"].SetWideString(u"\u00e9");
    params.Values["B"].SetBoolean(true);
    params.Values["Z"].SetNull(ftInteger);
    // Each resolved parameter replaces the colon and name with one typed token placed at the
    // colon: "x=" takes columns 1 and 2, so :IdCat is at column 3. Dates become strings and
    // numbers keep integer or decimal kind. A wide string keeps its UTF-16 text in WideText,
    // booleans and nulls become keywords, and an unknown name stays a parameter token without the
    // colon.
    TVellLexer lexer("x=:IdCat :N :F :S :W :B :Z :Missing", &params);
    auto tokens = TokensOf(lexer, 0);
    ASSERT_EQ(tokens.size(), 10u);
    EXPECT_EQ(tokens[2].Kind, tkString);
    EXPECT_EQ(tokens[2].Text, "3/1/2004");
    EXPECT_EQ(tokens[2].Column, 3);
    EXPECT_EQ(tokens[3].Kind, tkInteger);
    EXPECT_EQ(tokens[3].Text, "42");
    EXPECT_EQ(tokens[4].Kind, tkDecimal);
    EXPECT_EQ(tokens[4].Text, "2.5");
    EXPECT_EQ(tokens[5].Kind, tkString);
    EXPECT_EQ(tokens[5].Text, "it's");
    EXPECT_EQ(tokens[6].Kind, tkString);
    EXPECT_TRUE(lexer.CommandTokens(0)[6].IsWide);
    EXPECT_EQ(lexer.CommandTokens(0)[6].WideText, u"\u00e9");
    EXPECT_EQ(tokens[7].Kind, tkKeyword);  // true
    EXPECT_EQ(tokens[8].Kind, tkKeyword);  // NULL
    EXPECT_EQ(tokens[9].Kind, tkParameter);
    EXPECT_EQ(tokens[9].Text, "Missing");

    // Without a parameter source no substitution happens.
    TVellLexer withoutParams("x=:IdCat");
    EXPECT_EQ(TokensOf(withoutParams, 0)[2].Kind, tkParameter);
}

} // namespace
} // namespace filomark
