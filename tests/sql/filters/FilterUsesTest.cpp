/*
 * Tests the helpers around filter evaluation: the TBitsArray bit set, the condition text
 * MasterDetailCondition builds from field and value pairs, the options and record order used by
 * find operations, and the parsing of numbers under another locale. Master-detail texts are also
 * run against the standard rows, to check that they select exactly the linked records.
 */
#include "FilterFixture.h"

#include "errors/Exception.h"
#include "sql/filters/FilterUses.h"

#include <gtest/gtest.h>

using namespace filomark;
using namespace filomark::filter_test;

namespace {

TEST(BitsArray, SetTestInvertCombineAndResize)
{
    TBitsArray a(10), b(10);
    // Ten bits take two bytes, rounded up to whole bytes.
    EXPECT_EQ(a.Bytes().size(), 2u);
    a.SetBit(1);
    a.SetBit(9);
    b.SetBit(9);
    b.SetBit(4);
    EXPECT_TRUE(a.TestBit(9));
    EXPECT_FALSE(a.TestBit(10));  // past the end
    // Bits 1 and 9 were set, so inverting ten bits leaves eight set; AND with b's bits 4 and 9
    // then keeps only 4, and OR brings 9 back.
    a.InvertAll();
    EXPECT_EQ(a.CountSet(), 8);   // the six unused bits of the last byte stay clear
    EXPECT_FALSE(a.TestBit(1));
    a.AndWith(b);
    EXPECT_EQ(a.CountSet(), 1);
    EXPECT_TRUE(a.TestBit(4));
    a.OrWith(b);
    EXPECT_EQ(a.CountSet(), 2);
    a.SetAll(true);
    EXPECT_EQ(a.CountSet(), 10);
    // Shrinking to 3 bits keeps bits 0 to 2, which are all set after SetAll.
    a.Resize(3);
    EXPECT_EQ(a.CountSet(), 3);
    a.Resize(20);
    EXPECT_EQ(a.CountSet(), 3);  // grown bits start clear
    EXPECT_FALSE(a.TestBit(15));
}

TEST(MasterDetail, ConditionTextQuotesTextAndNamesNulls)
{
    // Each pair is a field, a type, a null flag and a value text. Conditions are bracketed and
    // joined with and; text is quoted with inner quotes doubled, integers stay bare, and dates and
    // floats are quoted too. An empty string value gives IS NULL just as the null flag does, and
    // the exact spacing of both forms is part of the expected text.
    EXPECT_EQ(MasterDetailCondition({{"IdCat", ftInteger, false, "5"}}), "([IdCat] = 5)");
    EXPECT_EQ(MasterDetailCondition({{"IdCat", ftInteger, false, "5"}, {"Name", ftString, false, "O'Neil"}}),
              "([IdCat] = 5) and ([Name] = 'O''Neil')");
    EXPECT_EQ(MasterDetailCondition({{"Name", ftString, false, ""}, {"IdCat", ftInteger, true, ""}}),
              "([Name] IS NULL ) and ([IdCat] IS NULL)");
    EXPECT_EQ(MasterDetailCondition({{"Made", ftDate, false, "1/2/2024"}, {"Price", ftFloat, false, "1E20"}}),
              "([Made] = '1/2/2024') and ([Price] = '1E20')");
}

TEST(MasterDetail, ConditionSelectsExactlyTheMastersDetails)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    struct Link {
        std::vector<TMasterDetailPair> pairs;
        std::set<std::int32_t> expected;
    };
    for (const Link& link : {
             // "Ab" must not bring in Abc, Abd and Ab* (no prefix match)
             Link{{{"Name", ftString, false, "Ab"}}, {1}},
             Link{{{"Name", ftString, false, "Ab*"}}, {4}},
             Link{{{"Name", ftString, false, "b'x"}, {"Mark", ftInteger, false, "5"}}, {10}},
             Link{{{"Mark", ftInteger, true, ""}}, {3, 7}},
             Link{{{"Name", ftString, false, ""}}, {5}},
             Link{{{"Made", ftDate, false, "1/3/2024"}}, {2}},
             Link{{{"Price", ftFloat, false, "2.5"}, {"Flag", ftBoolean, false, "False"}}, {2}},
         }) {
        const std::string text = MasterDetailCondition(link.pairs);
        SCOPED_TRACE(text);
        // Under kMasterDetailOptions, Name = 'Ab' selects row 1 alone, whereas default options
        // would also match Abc, Abd and Ab* by prefix.
        const auto answers = table.Evaluate(text, kMasterDetailOptions);
        EXPECT_EQ(answers.indexed, link.expected);
        EXPECT_EQ(answers.scanned, link.expected);
    }
}

TEST(FindOperations, SearchExactlyUnlessAPrefixIsAsked)
{
    constexpr std::uint8_t ci = TSearchParser::foCaseInsensitive, exact = TSearchParser::foNoPartialCompare;
    // In these cases, exact compare is added unless the value ends in a star, and then the
    // caller's byte is returned unchanged; a lone star still gets exact compare.
    EXPECT_EQ(FindOperationOptions("Name = 'Ab'", 0), exact);
    EXPECT_EQ(FindOperationOptions("Name = 'Ab'", ci), ci | exact);
    EXPECT_EQ(FindOperationOptions("Name = 'Ab*'", 0), 0);
    EXPECT_EQ(FindOperationOptions("Name = 'Ab*'", exact), exact);
    EXPECT_EQ(FindOperationOptions("*", 0), exact);

    // Empty text gives false. With the second argument true, the result follows the third; with
    // both false, it is true.
    EXPECT_FALSE(FindUsesFilter("", false, true));
    EXPECT_FALSE(FindUsesFilter("Mark = 1", true, false));
    EXPECT_TRUE(FindUsesFilter("Mark = 1", true, true));
    EXPECT_TRUE(FindUsesFilter("Mark = 1", false, false));
}

TEST(FindOperations, FoundRecordsKeepTheCursorsOrder)
{
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    TSearchParser finder(table.dm.get());
    const std::string filter = "Name = 'Ab'";
    finder.Compile(filter, FindOperationOptions(filter, 0));
    // visible records in some cursor order (physical numbers)
    const std::vector<std::int32_t> visible = {11, 3, 1, 2, 0, 6};
    EXPECT_EQ(SelectRecords({11, 3, 1, 2, 6}, finder.EvaluateAll()), (std::vector<std::int32_t>{}));
    EXPECT_EQ(SelectRecords(visible, finder.EvaluateAll()), (std::vector<std::int32_t>{0}));

    const std::string prefix = "Name = 'Ab*'";
    finder.Compile(prefix, FindOperationOptions(prefix, 0));
    // The prefix finds 3, 1, 0 and 6 in the order visible lists them, not in sorted order.
    EXPECT_EQ(SelectRecords(visible, finder.EvaluateAll()), (std::vector<std::int32_t>{3, 1, 0, 6}));
}

// The decimal separator of numbers is the locale's.
TEST(FilterLocale, NumbersUseTheLocalesDecimalSeparator)
{
    struct Restore {
        // The destructor puts en-US back when the scope ends, even if an exception leaves it
        // early.
        ~Restore() { platform::Locale::SetCurrent("en-US"); }
    } restore;
    FilterTable table;
    for (const Row& row : StandardRows())
        table.Add(row);
    platform::Locale::SetCurrent("de-DE");
    // Under de-DE the comma is the decimal separator, so 1,5 and 2,5 are read as numbers.
    EXPECT_EQ(table.Evaluate("Price = 1,5 or Price = 2,5", 0).scanned, (std::set<std::int32_t>{1, 2}));
    TSearchParser parser(table.dm.get());
    EXPECT_THROW(parser.Compile("Price = 1.5 or Price = 2"), EEngineError);  // ".5 or ..." is left unread
}

} // namespace
