// A deterministic stand-in for the fuzzer in the normal test run: a few
// thousand texts mutated from real statements with a fixed seed, plus the
// inputs the fuzzer once found faults with.
#include "platform/Locale.h"
#include "sql/fuzz/SqlFuzzTarget.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace filomark {
namespace {

// Built once, on the first call, and shared by both uses below. The seeds are statements of each
// kind: queries, joins and set operations, inserts with expressions and functions, updates,
// deletes, table and index definitions, and unusual literals.
const std::vector<std::string>& Seeds()
{
    static const std::vector<std::string> seeds = {
        "Select * From Link, Res Where Link.IdRes=Res.IdRes and Link.IdCat=5",
        "Select Distinct Top 10, 5 IdRes, NmRes As T From Res R Where NmRes Like '%a_%' Order By T Desc",
        "Select Count(*), Max(IdRes) From Res Group By IdCat Having Count(*) > 1",
        "(Select a From T1) Union All Select b From T2 Intersect Corresponding By (b) Select c From T3",
        "Select * From A Left Outer Join B On A.x = B.x Natural Join C Using (k)",
        "Insert Into List (IdItem) Values (5 + NULL, 'it''s', -3 * (2 / 4), Cast('7' As Integer))",
        "Insert Into T Values (TOSTRING(TODATE('2004-03-01 12:30 PM', 'YYYY-MM-DD HH:NN AMPM'), 'DD.MM.YYYY DAY'))",
        "Insert Into T Values (SUBSTRING('abc' FROM 2 FOR 1) || UPPER('x') || POS('b' IN 'abc'), LENGTH('\xC3\xA9'))",
        "Update Cat Set NmCat=\"It\"\"s\", Mark = Mark + 1 Where IdCat In (3, 5, NULL)",
        "Delete From Res Where Mark=1 And Not (IdRes Between 1 And 3) Or NmRes Is Not Null",
        "Create Table Res (IdRes integer, NmRes string(70), AddDt DateTime, Primary Key (IdRes))",
        "Alter Table T Modify (Name string(50) Not Null, New Password 'p')",
        "CREATE UNIQUE INDEX iName ON Res (NmRes DESC NOCASE, Password 'x')",
        "Drop Index Res.iName; Drop Table Memory T; -- done\n/* comment */",
        "Select 1.5e+3, .5, [a]]b], LastAutoInc(Memory T Password 'p') From T",
    };
    return seeds;
}

// Tokens and keywords that Mutate inserts whole, so that mutants keep meeting partial constructs
// such as open comments, unclosed quotes and the opening of a function call.
const char* const kFragments[] = {
    "(", ")", "'", "\"", "[", "]", ",", ".", ";", "--", "/*", "*/", "||", "<=", "<>", ">=",
    "+", "-", "*", "/", ":", "1e", "1.", " NULL ", " NOT ", " IS ", " AND ", " OR ", " IN ",
    " LIKE ", " BETWEEN ", " SELECT ", " FROM ", " JOIN ", " ON ", " UNION ", " TOP ", " AS ",
    " CAST(", " TODATE(", " TOSTRING(", " SUBSTRING(", " COUNT(", " PASSWORD ", " MEMORY ",
    "\n", "\xC3\xA9", "\xFF", "12ab", " Position ",
};

std::string Mutate(const std::string& seed, std::mt19937& random)
{
    std::string text = seed;
    // One to four edits per mutant.
    std::uniform_int_distribution<int> edits(1, 4);
    const int count = edits(random);
    for (int i = 0; i < count; ++i) {
        // at runs from 0 to the length inclusive. An insert there appends, delete and replace skip
        // that position, and a cut there keeps the whole text.
        std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 4) {
        case 0:  // insert a fragment
            text.insert(at, kFragments[random() % (sizeof kFragments / sizeof kFragments[0])]);
            break;
        case 1:  // delete a run
            if (!text.empty() && at < text.size())
                text.erase(at, 1 + random() % 8);
            break;
        case 2:  // replace a byte
            if (!text.empty() && at < text.size())
                text[at] = static_cast<char>(random() % 256);
            break;
        default:  // cut
            text.resize(at);
            break;
        }
    }
    return text;
}

void Feed(const std::string& text)
{
    testing::RunSqlFuzzInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

TEST(SqlFuzzTest, MutatedStatementsNeverCrash)
{
    // Number and date parsing follow the locale, so fixing it keeps the run the same on every
    // machine.
    platform::Locale::SetCurrent("en-US");
    // The fixed seed gives the same 4000 mutants on every run; any change in how Mutate draws
    // numbers changes all of them.
    std::mt19937 random(20041);
    for (const auto& seed : Seeds())
        Feed(seed);
    for (int i = 0; i < 4000; ++i) {
        // Seeds are taken in turn, so each seed gets about the same share of mutants.
        const std::string& seed = Seeds()[static_cast<std::size_t>(i) % Seeds().size()];
        Feed(Mutate(seed, random));
    }
}

TEST(SqlFuzzTest, InputsThatOnceFailed)
{
    // std::string("\0", 1) keeps the NUL byte as a one-character text, where the plain literal
    // alone would give an empty string; the deeply bracketed input nests eight levels.
    const std::string inputs[] = {
        std::string("Select"),
        std::string("("),
        std::string("Select * From T Where ((((((((a = 1))))))))"),
        std::string("\0", 1),
    };
    for (const auto& input : inputs)
        Feed(input);
}

} // namespace
} // namespace filomark
