// Every statement kind and the syntax errors of the language, driven by one
// table: the expected native code (0 = parses) and the line and column the
// message names.
#include "errors/VTblException.h"
#include "platform/Locale.h"
#include "sql/parser/TSQLScriptProcessor.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

// One row of a case table. Fields after Code may be left out of a brace initializer and then stay
// 0.
struct ParseCase {
    const char* Sql;
    int Code;        // 0: the text parses
    int Line = 0;    // 0: the message carries no position (or it is not checked)
    int Column = 0;
};

// Parses the whole script by constructing the processor. It returns 0 if that succeeds, and
// otherwise the exception's native code, storing the exception text in message for the position
// check.
int ParseCode(const char* sql, std::string& message)
{
    try {
        TSQLScriptProcessor script(sql);
        return 0;
    } catch (const VTblException& e) {
        message = e.what();
        return e.NativeError();
    }
}

// Compares the code first and looks for the position only when the code matched and a line was
// given, so a wrong code is not also reported as a position failure.
void Check(const ParseCase& c)
{
    std::string message;
    int code = ParseCode(c.Sql, message);
    EXPECT_EQ(code, c.Code) << c.Sql << "\n" << message;
    if (c.Line > 0 && code == c.Code) {
        std::string where = "line " + std::to_string(c.Line) + ", column " + std::to_string(c.Column);
        EXPECT_NE(message.find(where), std::string::npos) << c.Sql << "\n" << message;
    }
}

class ParseTest : public ::testing::Test {
protected:
    // Sets en-US once before the suite's cases run, so every case parses under the same locale.
    static void SetUpTestSuite() { platform::Locale::SetCurrent("en-US"); }
};

TEST_F(ParseTest, StatementsThatParse)
{
    // Keywords work as names only where the grammar allows. Brackets make [Select] and [Order]
    // into names, Absolute is an identifier, and Primary and Password are accepted inside the
    // column lists of Create Table and Alter Table. A script of several commands ending in a
    // comment also parses.
    const ParseCase cases[] = {
        {"Select * From Res", 0},
        {"select distinct top 10, 5 IdRes, NmRes As Title, Res.*, 1 + 2 Three From Res R "
         "Where IdCat In (3, 5, 8) Order By NmRes Desc, R.IdRes Asc", 0},
        {"Select * From Link, Res Where Link.IdRes=Res.IdRes and Link.IdCat=5", 0},
        {"Select IdCat, Count(*) as N, Max(IdRes) From Res Group By IdCat, Res.IdRes "
         "Having Count(*) > 1", 0},
        {"Select * From Res Where NmRes Like \"%ab%\" Order By NmRes", 0},
        {"Select a From T1 Union All Select b From T2 Intersect Select c From T3 Minus Select d From T4", 0},
        {"(Select a From T1) Except Corresponding By (a, b) (Select a From T2)", 0},
        {"Select * From A Left Outer Join B On A.x = B.x Cross Join C Natural Full Join D Using (k, l)", 0},
        {"Select * From (A Inner Join B On A.x = B.y) Right Join C On C.z = B.y", 0},
        {"Select * Into Memory Db.Copy From Memory Res As R Password 'pw'", 0},
        {"Select * From Memory Where x = 1", 0},
        {"Select Sum(Distinct a), Avg(a), Min(a), Count(a) From T", 0},
        {"Select Upper(a), Lower(a), Trim(a), LTrim(a), RTrim(a), Length(a), Pos('x', a), "
         "Position('x' In a), Substring(a From 1 For 2), Substring(a, 1), ToString(d, 'DD.MM.YYYY'), "
         "ToDate('1.2.2004', 'D.M.YYYY'), SysDate, Now, Current_Timestamp, Current_Date, "
         "Current_Time, Cast(a As VarChar), Cast(Null, Integer), LastAutoInc(Memory T Password 'p') "
         "From T", 0},
        {"Select * From T Where a Between 1 And 2 And b Not Between 3 And 4 Or c Is Null Or "
         "d Is Not Null Or Not e Not Like 'x%' And (f = 1) Is Not False And (a + 1) * 2 > b", 0},
        {"Select [Value], [Select].[From] From [Order]", 0},
        {"Select Absolute From T", 0},
        {"Insert Into List (IdItem) Values (5)", 0},
        {"Insert Into Cat Values (1, 0, 'a' || 'b')", 0},
        {"Insert Into Memory List Password 'p' (IdItem) Select IdCat From Cat Where IdPrCat=5", 0},
        {"Insert Into List (Select IdCat From Cat)", 0},
        {"Update Cat Set NmCat=\"It\"\"s\" Where IdCat=3", 0},
        {"Update Memory Res Password 'p' Set Mark=1, NmRes = NmRes || '!'", 0},
        {"Delete From List", 0},
        {"Delete from Res Where Mark=1", 0},
        {"Create Table Res (IdRes integer, NmRes string(70), AddDt DateTime, CommRes Memo, "
         "ImgRes Graphic, Primary Key (IdRes))", 0},
        {"Create Table Memory T (Name String(30) Not Null, Password 'x', BlobCompressionLevel Max, "
         "BlobBlockSize 512, LastAutoInc 7, NoAutoIndexes, Primary Integer Null)", 0},
        {"Alter Table Res Add (Extra integer)", 0},
        {"Alter Table T Modify (Name string(50), Other Not Null)", 0},
        {"Alter Table T Drop (Missing)", 0},
        {"Alter Table T Add (New Password 'n', Password 'old')", 0},
        {"CREATE INDEX iName ON Res (NmRes DESC NOCASE)", 0},
        {"Create UNIQUE Index iCat ON Link(IdCat ASC CASE,IdRes, Password 'p')", 0},
        {"Drop Table Memory T", 0},
        {"Drop Index Res.iName Password 'p'", 0},
        {"Delete From List;\nInsert Into List (IdItem) Values (3);\n"
         "Select Count(IdItem) as IdNum From List;\n-- done\n", 0},
    };
    // Check uses EXPECT_* only, so one failing case does not stop the rest.
    for (const auto& c : cases)
        Check(c);
}

TEST_F(ParseTest, ScriptAndLexerErrors)
{
    const ParseCase cases[] = {
        {"", 1001},
        {"-- only a comment\n;  ; /* and this */", 1001},
        {"Select 12ab From Res", 44, 1, 10},
        {"Select (IdCat From Cat", 1, 1, 8},
        {"Select IdCat) From Cat", 2, 1, 13},
        {"Select 'abc From Cat", 3, 1, 8},
        {"Selec * From T", 1059, 1, 1},
        {"Grant x To y", 1003, 1, 1},
        {"Create View v", 2002, 1, 8},
        {"Create", 2001},
        {"Drop", 2036},
        {"Alter", 2036},
        {"Alter Index x", 2035, 1, 7},
        {"Drop View x", 2035, 1, 6},
        {"Select * From T;\nSelect * From U;\n  Selct x", 1059, 3, 3},
    };
    for (const auto& c : cases)
        Check(c);
}

TEST_F(ParseTest, SelectErrors)
{
    // A position names the token where parsing stopped, not the start of the clause. In "Select *
    // From T a b" the alias a is accepted and b at column 19 is refused. Cases without a line run
    // out of input. Value fails with 1090, the same code as a comparison missing its right side,
    // while Position is read as a function and fails at From, column 17.
    const ParseCase cases[] = {
        {"Select * Res", 1014, 1, 10},
        {"Select From T", 1017, 1, 8},
        {"Select a, From T", 1021, 1, 11},
        {"Select Value From T", 1090, 1, 8},
        {"Select Position From T", 2132, 1, 17},
        {"Select a As = From T", 1010, 1, 13},
        {"Select TOP x a From T", 1091, 1, 12},
        {"Select TOP 1, y a From T", 1092, 1, 15},
        {"Select * Into = From T", 1012, 1, 15},
        {"Select * From =", 1015, 1, 15},
        {"Select * From T As =", 1018, 1, 20},
        {"Select * From T Password x", 1058, 1, 26},
        {"Select * From T a b", 1006, 1, 19},
        {"Select * From T Where", 1039},
        {"Select * From T Where a = 1 Or Order By a", 1037, 1, 32},
        {"Select * From T Where a = 1 And Order By a", 1038, 1, 33},
        {"Select * From T Where Not Order By a", 1040, 1, 27},
        {"Select * From T Where Group By a", 1041, 1, 23},
        {"Select * From T Where (a = 1) Is x", 1042, 1, 34},
        {"Select * From T Where (a = 1) Is Not x", 1043, 1, 38},
        {"Select * From T Where (a = 1) Is Order", 1044, 1, 34},
        {"Select * From T Where a = ", 1090},
        {"Select * From T Order a", 1045, 1, 23},
        {"Select * From T Order By", 1048},
        {"Select * From T Order By a,", 1047},
        {"Select * From T Order By =", 1049, 1, 26},
        {"Select * From T Order By T.=", 1050, 1, 28},
        {"Select * From T Group a", 1063, 1, 23},
        {"Select * From T Group By 1", 1066, 1, 26},
        {"Select * From T Group By a, 1", 1064, 1, 29},
        {"Select * From T Group By a.=", 1065, 1, 28},
        {"Select * From T Cross x Join U", 1026, 1, 23},
        {"Select * From T Natural x Join U", 1025, 1, 25},
        {"Select * From T Inner x Join U", 1027, 1, 23},
        {"Select * From T Left x Join U", 1028, 1, 22},
        {"Select * From T Right x Join U", 1029, 1, 23},
        {"Select * From T Full x Join U", 1030, 1, 22},
        {"Select * From T Left Outer x", 1031, 1, 28},
        {"Select * From T Left Outer Where a = 1", 1024, 1, 28},
        {"Select * From T Join = ", 1032, 1, 22},
        {"Select * From T Join U Using x", 1033, 1, 30},
        {"Select a From T Union Update", 1061, 1, 23},
        {"Select a From T Union Corresponding By x", 1060, 1, 40},
        {"Select *\nFrom T\nWhere a = 1\n  Order x", 1045, 4, 9},
        {"Select Upper x From T", 2094, 1, 14},
        {"Select Upper(=) From T", 2096, 1, 14},
        {"Select Upper(a b) From T", 2095, 1, 16},
        {"Select Length(a b) From T", 2139, 1, 17},
        {"Select Substring('abc' 2) From T", 2128, 1, 24},
        {"Select Substring('abc', 'x') From T", 2129, 1, 25},
        {"Select Substring('abc', 1 2) From T", 2130, 1, 27},
        {"Select Pos('a' 'b') From T", 2135, 1, 16},
        {"Select ToString(d, DD) From T", 2144, 1, 20},
        {"Select ToString(d 'DD') From T", 2149, 1, 19},
        {"Select ToDate('x' 'DD') From T", 2143, 1, 19},
        {"Select Cast(a As Blob) From T", 2115},
        {"Select Cast(a As Integer x) From T", 2116, 1, 26},
        {"Select Count(* x) From T", 2103, 1, 16},
        {"Select Sum() From T", 2105, 1, 12},
        {"Select Max(a b) From T", 2106, 1, 14},
        {"Select LastAutoInc(Memory =) From T", 2152, 1, 27},
        {"Select LastAutoInc(T Password x) From T", 2153, 1, 31},
    };
    for (const auto& c : cases)
        Check(c);
}

TEST_F(ParseTest, DataChangeErrors)
{
    // A missing comma between assignments fails at b, column 20. Text after a complete statement
    // has its own code for each statement kind. Delete Res fails with 1014, the same code as
    // Select * Res, where From is also missing.
    const ParseCase cases[] = {
        {"Insert List Values (1)", 2071, 1, 8},
        {"Insert Into = Values (1)", 2072, 1, 13},
        {"Insert Into List Password x Values (1)", 2080, 1, 27},
        {"Insert Into List (a b) Values (1)", 2074, 1, 21},
        {"Insert Into List (1) Values (1)", 2156, 1, 19},
        {"Insert Into List Values 1", 2077, 1, 25},
        {"Insert Into List Values (1) x", 2068, 1, 29},
        {"Update = Set a = 1", 2083, 1, 8},
        {"Update T Password x Set a = 1", 2084, 1, 19},
        {"Update T x = 1", 2085, 1, 10},
        {"Update T Set a 1", 2086, 1, 16},
        {"Update T Set a = 1 b = 2", 2088, 1, 20},
        {"Update T Set a = 1,", 2087},
        {"Update T Set a = 1 Where b = 2 c", 2069, 1, 32},
        {"Delete", 2081},
        {"Delete From T x y", 2067, 1, 17},
        {"Delete Res", 1014, 1, 8},
    };
    for (const auto& c : cases)
        Check(c);
}

TEST_F(ParseTest, DefinitionErrors)
{
    // String without a size is refused at the next token, the comma at column 28 of "Create Table
    // T (Name String, Id Integer)". Trailing text after Create Table and Drop Table shares 2015,
    // and a bad name after Memory shares 2152 with LastAutoInc(Memory =). Drop Index takes
    // Table.Index, and a space instead of the dot, a missing index name and no name at all each
    // get their own code.
    const ParseCase cases[] = {
        {"Create Table T (Name String, Id Integer)", 2008, 1, 28},
        {"Create Table 'T' (a Integer)", 2003, 1, 14},
        {"Create Table Memory = (a Integer)", 2152, 1, 21},
        {"Create Table T Name", 2004, 1, 16},
        {"Create Table T (= Integer)", 2005, 1, 17},
        {"Create Table T (Name 'x')", 2006, 1, 22},
        {"Create Table T (Name Text(5))", 2007, 1, 22},
        {"Create Table T (Name String(x))", 2009, 1, 29},
        {"Create Table T (Name String(5 6))", 2010, 1, 31},
        {"Create Table T (Name Integer = 1)", 2044, 1, 30},
        {"Create Table T (Name Integer Not Nul)", 2011, 1, 34},
        {"Create Table T (Password x)", 2016, 1, 26},
        {"Create Table T (Password 'x' y)", 2017, 1, 30},
        {"Create Table T (BlobCompressionLevel 5)", 2019, 1, 38},
        {"Create Table T (BlobCompressionLevel Huge)", 2020, 1, 38},
        {"Create Table T (BlobBlockSize x)", 2023, 1, 31},
        {"Create Table T (LastAutoInc 1.5)", 2026, 1, 29},
        {"Create Table T (Primary Key (a b))", 2120, 1, 32},
        {"Create Table T (Primary Key ('a'))", 2119, 1, 30},
        {"Create Table T (Name Integer) x", 2015, 1, 31},
        {"Alter Table T Rename (a)", 2041, 1, 15},
        {"Alter Table T Add a", 2004, 1, 19},
        {"Alter Table T Add (New x 'p')", 2016, 1, 24},
        {"Create Unique x", 2052, 1, 15},
        {"Create Index = On T (a)", 2053, 1, 14},
        {"Create Index i Res (a)", 2054, 1, 16},
        {"Create Index i On = (a)", 2055, 1, 19},
        {"Create Index i On T a", 2056, 1, 21},
        {"Create Index i On T (=)", 2057, 1, 22},
        {"Create Index i On T (Password x)", 2059, 1, 31},
        {"Create Index i On T (a) x", 2050, 1, 25},
        {"Drop Table T x", 2015, 1, 14},
        {"Drop Table", 2037},
        {"Drop Index T i", 2064, 1, 14},
        {"Drop Index T", 2063},
        {"Drop Index T.", 2065},
        {"Drop Index", 2060},
        {"Drop Index T.i Password x", 2066, 1, 25},
        {"Drop Index T.i x", 2061, 1, 16},
    };
    for (const auto& c : cases)
        Check(c);
}

TEST_F(ParseTest, DeepNestingIsRefusedLongChainsAreNot)
{
    // The select list and the Where clause each get 5000 nested parentheses, and the third input
    // nests 3000 Upper calls. All three are expected to fail with 1090 instead of parsing.
    std::string deep = "Select " + std::string(5000, '(') + "1" + std::string(5000, ')') + " From T";
    std::string message;
    EXPECT_EQ(ParseCode(deep.c_str(), message), 1090);
    std::string deepWhere = "Select * From T Where " + std::string(5000, '(') + "a = 1" +
                            std::string(5000, ')');
    EXPECT_EQ(ParseCode(deepWhere.c_str(), message), 1090);
    std::string deepFunctions = "Select ";
    for (int i = 0; i < 3000; ++i)
        deepFunctions += "Upper(";
    deepFunctions += "a" + std::string(3000, ')') + " From T";
    EXPECT_EQ(ParseCode(deepFunctions.c_str(), message), 1090);

    // Flat chains joined by Or, * or - are expected to parse.
    std::string ors = "Select * From T Where a = 0";
    std::string products = "Select 1";
    std::string sums = "Select 1";
    // Starting at 1 on top of the first term gives each chain 20000 terms.
    for (int i = 1; i < 20000; ++i) {
        ors += " Or a = " + std::to_string(i);
        products += " * 1";
        sums += " - 1";
    }
    EXPECT_EQ(ParseCode(ors.c_str(), message), 0) << message;
    EXPECT_EQ(ParseCode((products + " From T").c_str(), message), 0) << message;
    EXPECT_EQ(ParseCode((sums + " From T").c_str(), message), 0) << message;
    // Unlike the longer chains above, a chain of 2000 divisions is expected to fail with 1090.
    std::string quotients = "Select 1";
    for (int i = 0; i < 2000; ++i)
        quotients += " / 1";
    EXPECT_EQ(ParseCode((quotients + " From T").c_str(), message), 1090);
}

} // namespace
} // namespace filomark
