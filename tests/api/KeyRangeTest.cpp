// Key ranges on the current index of a table cursor.

#include "ComponentTestSupport.h"

namespace filomark::api_test {
namespace {

// Seven records: six with counts 1 to 5, where c and d share 3, and g with a null Count; three
// indexes give ascending, descending and two-field orders.
class KeyRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TVellTable maker;
        Bind(maker, db, "Items");
        maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
        maker.FieldDefs().Add("Count", TFieldType::ftInteger);
        maker.IndexDefs().Add("iCount", "Count");
        maker.IndexDefs().Add("iCountDown", "Count", TIndexOptions{TIndexOption::ixDescending});
        maker.IndexDefs().Add("iNameCount", "Name;Count");
        maker.CreateTable();
        // The fixture cursor stays open for each test; Names and the range cases move it.
        Bind(table, db, "Items");
        table.Open();
        for (const auto& [name, count] : std::vector<std::pair<std::string, int>>{
                 {"e", 4}, {"a", 1}, {"c", 3}, {"b", 2}, {"d", 3}, {"f", 5}})
            table.AppendRecord({TVariant(name), TVariant(count)});
        table.AppendRecord({TVariant("g")});  // NULL count
    }

    // The names of the visible records in order.
    std::string Names()
    {
        std::string names;
        // Starting from First visits only the records the current range or filter lets through.
        for (table.First(); !table.Eof(); table.Next())
            names += table.FieldByName("Name").AsString();
        return names;
    }

    TestDatabase db{false};
    TVellTable table;
};

struct RangeCase {
    const char* index;
    // One value per leading index field; an empty list leaves that end without a bound.
    TVariants start, end;
    bool startExclusive, endExclusive;
    // Letters of the expected rows, in the order the index gives them.
    std::string names;  // of the rows kept, in index order
};

TEST_F(KeyRangeTest, BoundsSelectTheRowsBetweenThem)
{
    // Worked example: on iCount, 2 to 4 inclusive keeps b(2), c(3), d(3), e(4); excluding the
    // start drops b, and excluding the end drops e.
    const std::vector<RangeCase> cases{
        {"iCount", {TVariant(2)}, {TVariant(4)}, false, false, "bcde"},
        {"iCount", {TVariant(2)}, {TVariant(4)}, true, false, "cde"},
        {"iCount", {TVariant(2)}, {TVariant(4)}, false, true, "bcd"},
        {"iCount", {TVariant(3)}, {TVariant(3)}, false, false, "cd"},
        {"iCount", {TVariant(3)}, {TVariant(3)}, true, true, ""},
        {"iCount", {TVariant(4)}, {TVariant(2)}, false, false, ""},
        {"iCount", {TVariant()}, {TVariant(1)}, false, false, "ga"},
        {"iCount", {}, {TVariant(2)}, true, false, "gab"},
        {"iCount", {TVariant(5)}, {}, false, false, "f"},
        {"iCount", {TVariant("2")}, {TVariant(2.5)}, false, false, "b"},
        {"iCount", {TVariant(-100000)}, {TVariant(int64_t{1} << 40)}, false, false, "abcdef"},
        {"iCountDown", {TVariant(4)}, {TVariant(2)}, false, false, "ecdb"},
        {"iNameCount", {TVariant("c")}, {TVariant("e")}, false, false, "cde"},
        {"iNameCount", {TVariant("c"), TVariant(3)}, {TVariant("d"), TVariant(2)}, false, false, "c"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " -> " + c.names);
        table.SetIndexName(c.index);
        table.SetRange(c.start, c.end, c.startExclusive, c.endExclusive);
        std::string names = Names();
        // c and d share a key: either may come first.
        if (const std::size_t at = names.find("dc"); at != std::string::npos)
            names.replace(at, 2, "cd");
        EXPECT_EQ(names, c.names);
        // RecordCount honours the range as well as navigation does.
        EXPECT_EQ(table.RecordCount(), static_cast<int>(c.names.size()));
        table.CancelRange();
        // CancelRange brings back all seven records, so the cases stay independent.
        EXPECT_EQ(table.RecordCount(), 7);
    }
}

TEST_F(KeyRangeTest, ARangeWorksWithFiltersLocateAndOtherCursors)
{
    table.SetIndexName("iCount");
    table.SetRange({TVariant(2)}, {TVariant(4)});
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 2);  // on the first record of the range
    // Locate searches only inside the range: a (Count 1) lies outside it.
    EXPECT_FALSE(table.Locate("Name", TVariant("a")));
    EXPECT_TRUE(table.Locate("Name", TVariant("e")));

    table.SetFilter("Name <> 'c'");
    table.SetFiltered(true);
    // The filter works within the range: b, d and e remain once c is dropped.
    EXPECT_EQ(table.RecordCount(), 3);
    table.SetFiltered(false);

    TVellTable other;
    Bind(other, db, "Items");
    other.Open();
    other.AppendRecord({TVariant("h"), TVariant(3)});
    other.AppendRecord({TVariant("i"), TVariant(9)});
    // h (3) falls inside the range and i (9) outside it, so this cursor counts 5 without
    // reopening.
    EXPECT_EQ(table.RecordCount(), 5);

    // A bound its field cannot hold leaves the range as it was.
    EXPECT_THROW(table.SetRange({TVariant("many")}, {TVariant(9)}), Exception);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_TRUE(table.HasRange());
}

TEST_F(KeyRangeTest, ARangeSetWhileClosedAppliesOnOpen)
{
    table.Close();
    table.SetIndexName("iCount");
    // Index and range are set while the cursor is closed and take effect at Open.
    table.SetRange({TVariant(5)}, {TVariant(9)});
    table.Open();
    EXPECT_EQ(Names(), "f");
    table.Close();
    // Cancelling while closed also holds: the next Open shows all seven records.
    table.CancelRange();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 7);
}

} // namespace
} // namespace filomark::api_test
