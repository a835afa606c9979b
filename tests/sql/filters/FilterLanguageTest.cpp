/*
 * Checks the filter language of TSearchParser against the fixture's standard rows, ids 1 to 12.
 * Each FilterCase gives a text, an options byte and the ids it must select through indexes, by a
 * scan and record by record. Each ErrorCase gives a text whose compile must throw EEngineError
 * with exactly the given message. Further tests look at the compiled operation list, at blank and
 * failed compiles, at how many conditions an index answers, and at a bit set that follows the
 * table as records are added and deleted.
 */
#include "FilterFixture.h"

#include "errors/Exception.h"

#include <gtest/gtest.h>

using namespace filomark;
using namespace filomark::filter_test;

namespace {

constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kCase = TSearchParser::foCaseInsensitive;
// Short names for the option flags, combined with | in the cases below; under kNone a text compare
// may match a prefix, so Name = 'Ab' keeps four rows where kExact keeps one.
constexpr std::uint8_t kExact = TSearchParser::foNoPartialCompare;

struct FilterCase {
    const char* text;
    std::uint8_t options;
    std::set<std::int32_t> expected;
};

// Prints a case in gtest's output as its text and its options as a number; the int cast keeps the
// uint8_t from printing as a character.
std::ostream& operator<<(std::ostream& out, const FilterCase& c)
{
    return out << '"' << c.text << "\" options " << int(c.options);
}

// Ids of all twelve standard rows, the answer for a filter that keeps everything.
const std::set<std::int32_t> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

class FilterSets : public ::testing::TestWithParam<FilterCase> {};

// Every filter gives the same records through indexes, by a scan and one
// record at a time.
TEST_P(FilterSets, SelectTheExpectedRecords)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    const FilterCase& c = GetParam();
    // One Evaluate call gives all three answers, so the indexed, scanned and one-by-one paths are
    // checked against the same expected set.
    const auto answers = table.Evaluate(c.text, c.options);
    EXPECT_EQ(answers.indexed, c.expected);
    EXPECT_EQ(answers.scanned, c.expected);
    EXPECT_EQ(answers.oneByOne, c.expected);
}

// Read together, the cases show the rules. Mark = 1 keeps rows 1, 5 and 8. With brackets around
// the OR, row 1 drops out because its notes are not 0, which shows that an unbracketed AND binds
// before OR. By default an empty string means NULL, which is row 5, while with kExact it is the
// empty name of row 11.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterSets,
    ::testing::Values(
        // partial compare: names that begin with Ab, by case
        FilterCase{"[Name] = 'Ab'", kNone, {1, 2, 4, 7}},
        FilterCase{"[Name] = 'Ab'", kExact, {1}},
        FilterCase{"Name <> 'Ab'", kNone, {3, 5, 6, 8, 9, 10, 11, 12}},
        FilterCase{"Name = 'ab'", kCase | kExact, {1, 3}},
        FilterCase{"Name = 'AB'", kCase, {1, 2, 3, 4, 6, 7}},
        // a trailing * is dropped only while partial compare is allowed
        FilterCase{"Name = 'Ab*'", kNone, {1, 2, 4, 7}},
        FilterCase{"Name = 'Ab*'", kExact, {4}},
        // the empty string stands for NULL unless compares are exact
        FilterCase{"Name = ''", kNone, {5}},
        FilterCase{"Name <> ''", kNone, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}},
        FilterCase{"Name = ''", kExact, {11}},
        FilterCase{"Name = \"\"", kNone, {5}},
        // LIKE never keeps NULL names, either way round
        FilterCase{"Name like 'a%'", kCase, {1, 2, 3, 4, 6, 7, 9}},
        FilterCase{"Name not like 'a%'", kCase, {8, 10, 11, 12}},
        FilterCase{"Name like 'a%'", kNone, {3, 6, 9}},
        FilterCase{"Wide like 'A_d'", kNone, {7}},
        FilterCase{"Wide LIKE 'a_d'", kCase, {6, 7}},
        FilterCase{"not Name like 'a%'", kNone, {1, 2, 4, 5, 7, 8, 10, 11, 12}},
        // precedence: NOT binds tightest, then AND, then OR
        FilterCase{"IdRes > 5 and not (Mark = 1 or Mark is null)", kNone, {6, 9, 10, 11, 12}},
        FilterCase{"Mark = 1 or Mark = 2 and [notes] = 0", kNone, {1, 2, 5, 8}},
        FilterCase{"(Mark = 1 or Mark = 2) and [notes] = 0", kNone, {2, 5, 8}},
        FilterCase{"not Mark = 1 and [notes] = 1", kNone, {3, 7, 9, 11}},
        FilterCase{"not not (Mark = 1)", kNone, {1, 5, 8}},
        FilterCase{"((Mark = 4))", kNone, {9}},
        // nesting deeper than the first five bit sets of the evaluation stack
        FilterCase{"Mark = 1 or (Mark = 2 or (Mark = 3 or (Mark = 4 or (Mark = 5 or (Mark = 6 or (not Mark <> 7 "
                   "and Flag = false))))))",
                   kNone, {1, 2, 4, 5, 6, 8, 9, 10, 11, 12}},
        // a field whose name begins with "not" needs brackets
        FilterCase{"[notes] = 1", kNone, {1, 3, 7, 9, 11}},
        FilterCase{"[ notes ]=1 and[Mark]>=2", kNone, {9, 11}},
        // one stray character at the end is tolerated
        FilterCase{"Mark = 1 x", kNone, {1, 5, 8}},
        FilterCase{"Mark = 1   ", kNone, {1, 5, 8}},
        // order operators: NULL sorts lowest
        FilterCase{"Mark < 2", kNone, {1, 3, 5, 7, 8}},
        FilterCase{"Mark >= 5", kNone, {10, 11, 12}},
        FilterCase{"Mark <= -1", kNone, {3, 7}},
        FilterCase{"Mark > +4", kNone, {10, 11, 12}},
        FilterCase{"Name >= 'b'", kExact, {8, 10}},
        // keywords and operators ignore case and blanks
        FilterCase{"Mark IS NOT NULL AND Name Is Null", kNone, {5}},
        FilterCase{"Name isnotnull and Mark<>1", kNone, {2, 3, 4, 6, 7, 9, 10, 11, 12}},
        FilterCase{"Mark = 3 OR Mark = 4", kNone, {4, 9}},
        // values of every kind
        FilterCase{"Flag = true", kNone, {1, 3, 5, 7, 9, 11}},
        FilterCase{"Flag = FALSE", kNone, {2, 4, 6, 8, 10, 12}},
        FilterCase{"Price >= 2.5 and Price < 9", kNone, {2, 4, 7, 8}},
        FilterCase{"Price = '1.5'", kNone, {1}},
        FilterCase{"Made = '1/2/2024'", kNone, {1}},
        FilterCase{"Made > '1/2/2024'", kNone, {2}},
        FilterCase{"Made is null", kNone, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        FilterCase{"Name = 'b''x'", kExact, {10}},
        FilterCase{"Name = \"b'x\"", kExact, {10}},
        FilterCase{"Name = '\xC3\x84'", kNone, {12}},
        FilterCase{"Wide = 'Ab'", kNone, {1, 2, 4, 7}},
        FilterCase{"Wide = 'ab'", kCase | kExact, {1, 3}},
        // the row identifier
        FilterCase{"IdRes = 3", kNone, {3}},
        FilterCase{"idres <= 2 or IDRES > 11", kNone, {1, 2, 12}},
        FilterCase{"IdRes is null", kNone, {}},
        FilterCase{"IdRes is not null", kNone, kAll}));

// A text that must fail to compile, the options to compile it with, and the exact what() text
// expected.
struct ErrorCase {
    const char* text;
    std::uint8_t options;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c)
{
    return out << '"' << c.text << '"';
}

class FilterErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FilterErrors, RaiseTheirTexts)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    const ErrorCase& c = GetParam();
    // The parser is compiled directly rather than through Evaluate, so the error checked is the
    // one Compile itself raises.
    TSearchParser parser(table.dm.get());
    try {
        parser.Compile(c.text, c.options);
        FAIL() << "compiled";
    } catch (const EEngineError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// Messages are compared character for character, spaces included. notes = 1 fails because the text
// is read as the keyword not followed by a field named es. Mark = 1 x compiles while Mark = 1 xy
// does not, since only one stray trailing character is tolerated.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterErrors,
    ::testing::Values(
        ErrorCase{"notes = 1", kNone, "Error in TVellDataManager.InternalGetFieldNo - field \"es\" not found!"},
        ErrorCase{"Nome = 'x'", kNone, "Error in TVellDataManager.InternalGetFieldNo - field \"Nome\" not found!"},
        ErrorCase{"Mark = 1 xy", kNone, "End of line expected, but \" xy\" found"},
        ErrorCase{"Mark = maybe", kNone, "Number expected, but \"maybe\"  found"},
        ErrorCase{"Mark = fals", kNone, "Unexpected meet of \"fals\"  found"},
        ErrorCase{"Mark = ", kNone, "Number expected, but \"\"  found"},
        ErrorCase{"Mark ~ 1", kNone, "Operator expected, but \" ~ 1\"  found"},
        ErrorCase{"Mark", kNone, "Operator expected, but \"\"  found"},
        ErrorCase{"(Mark = 1 or Mark = 2", kNone, "Closing bracket \")\" expected, but \"\" found"},
        ErrorCase{"(Mark = 1] ", kNone, "Closing bracket \")\" expected, but \"] \" found"},
        ErrorCase{"[Mark = 1", kNone, "Closing square bracket \"]\" expected, but not found in \"[Mark = 1\""},
        ErrorCase{"[  ] = 1", kNone, "Invalid field name \"  \""},
        ErrorCase{"Name = 'Ab", kNone, "Unterminated string Ab'Ab"},
        ErrorCase{"Mark like 'a%'", kNone,
                  "Error in TVellDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!"},
        ErrorCase{"Mark = 1.5", kNone, "'1.5' is not a valid integer value"},
        ErrorCase{"Mark = 99999999999", kNone, "'99999999999' is out of range for field \"Mark\""},
        ErrorCase{"Price = 1-2", kNone, "'1-2' is not a valid floating point value"},
        ErrorCase{"Made = 'soon'", kNone, "'soon' is not a valid date"},
        ErrorCase{"Mark = 1 and", kNone, "Error in TVellDataManager.InternalGetFieldNo - field \"\" not found!"}));

TEST(FilterCompile, BracketsAroundOneConditionAreDroppedOthersKept)
{
    FilterTable table;
    TSearchParser parser(table.dm.get());
    // Double brackets around a single condition leave exactly one operation, a condition, with no
    // bracket operations.
    parser.Compile("((Mark = 1))");
    ASSERT_EQ(parser.OperationCount(), 1);
    EXPECT_EQ(parser.Operation(0).Kind, skCondition);

    // These brackets hold a NOT and a condition, so they are kept, giving six operations in the
    // order of the text.
    parser.Compile("(not Mark = 1) or Name = 'x'");
    std::vector<int> kinds;
    for (std::int32_t i = 0; i < parser.OperationCount(); ++i)
        kinds.push_back(parser.Operation(i).Kind);
    EXPECT_EQ(kinds, (std::vector<int>{skOpenBracket, skNot, skCondition, skCloseBracket, skOr, skCondition}));
    // The Name condition compiled with default options is marked Partial, a prefix compare; the
    // field number is resolved at compile time to the fixture's kMark.
    EXPECT_TRUE(parser.Operation(5).Partial);
    EXPECT_EQ(parser.Operation(2).FieldName, "Mark");
    EXPECT_EQ(parser.Operation(2).FieldNo, kMark);
}

TEST(FilterCompile, BlankTextCompilesEmptyAndCannotBeEvaluated)
{
    FilterTable table;
    TSearchParser parser(table.dm.get());
    parser.Compile("  \t ");
    EXPECT_TRUE(parser.IsEmpty());
    // Asked with the same blank text and options 0, IsCompiled reports true even though no
    // operation was produced.
    EXPECT_TRUE(parser.IsCompiled("  \t ", 0));
    try {
        // Evaluating an empty compile throws instead of returning an empty or a full set.
        parser.EvaluateAll();
        FAIL() << "evaluated";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(), "TSearchParser.Parse - Expression is blank.");
    }
}

TEST(FilterCompile, FailedCompileKeepsThePreviousFilter)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    TSearchParser parser(table.dm.get());
    parser.Compile("Mark = 4");
    // The failed compile must leave Mark = 4 in force, both its text and its results; only row 9
    // has mark 4.
    EXPECT_THROW(parser.Compile("Mark = maybe"), EEngineError);
    EXPECT_EQ(parser.Text(), "Mark = 4");
    EXPECT_FALSE(parser.IsCompiled("Mark = maybe", 0));
    EXPECT_EQ(table.Ids(parser.EvaluateAll()), (std::set<std::int32_t>{9}));
}

TEST(FilterIndexes, ComparisonsUseAMatchingIndexButPartialTextAndLikeScan)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    struct Use {
        const char* text;
        std::uint8_t options;
        std::int32_t indexed;
    };
    // indexed is the expected number of conditions an index answers, or -1 for a text that must
    // throw. A prefix compare on Name under kNone and a LIKE both give 0, while Mark > 1 and Flag
    // = true gives 2.
    for (const Use& use : {Use{"Mark = 1", kNone, 1}, Use{"Mark > 1 and Flag = true", kNone, 2},
                           Use{"Name = 'Ab'", kExact, 1}, Use{"Name = 'ab'", kCase | kExact, 1},
                           Use{"Price < 3", kNone, 1}, Use{"IdRes >= 4", kNone, 1}, Use{"Name is null", kNone, 1},
                           Use{"Name = 'Ab'", kNone, 0}, Use{"Name like 'A%'", kNone, 0},
                           Use{"notes = 1", kNone, -1}, Use{"[notes] = 1", kNone, 0}, Use{"Wide = 'x'", kExact, 0}}) {
        SCOPED_TRACE(use.text);
        if (use.indexed < 0) {
            EXPECT_THROW(table.Evaluate(use.text, use.options), EEngineError);
            continue;
        }
        EXPECT_EQ(table.Evaluate(use.text, use.options).indexedConditions, use.indexed);
    }
}

TEST(FilterEvaluation, EmptyTableGivesAnEmptySet)
{
    FilterTable table;
    TSearchParser parser(table.dm.get());
    // Name like '%' could match any non-NULL name, but with no records the bit set holds no bits,
    // so Count is 0.
    parser.Compile("Mark = 1 or Name like '%'");
    EXPECT_EQ(parser.EvaluateAll().Count(), 0);
}

TEST(FilterEvaluation, BitSetFollowsTheTableAsItGrowsAndShrinks)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    TSearchParser parser(table.dm.get());
    parser.Compile("Mark >= 5 or Mark is null");
    // Mark >= 5 contributes rows 10, 11 and 12, and Mark is null contributes rows 3 and 7.
    EXPECT_EQ(table.Ids(parser.EvaluateAll()), (std::set<std::int32_t>{3, 7, 10, 11, 12}));
    table.Add({13, "new", 9, 0, false, 0, std::nullopt});
    // Count is the size of the bit set, one bit per record, not the number of bits set: it is 13
    // after the add while six bits are set.
    EXPECT_EQ(parser.EvaluateAll().Count(), 13);
    EXPECT_EQ(table.Ids(parser.EvaluateAll()), (std::set<std::int32_t>{3, 7, 10, 11, 12, 13}));
    // Slot 0 holds id 1, which the filter does not select, and id 13 moves into that slot, so the
    // ids stay the same while the size falls to 12.
    table.dm->zkDeleteRecord(-1, 0);  // the last record moves into slot 0
    EXPECT_EQ(table.Ids(parser.EvaluateAll()), (std::set<std::int32_t>{3, 7, 10, 11, 12, 13}));
    EXPECT_EQ(parser.EvaluateAll().Count(), 12);
}

} // namespace
