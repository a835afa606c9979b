// Locate and Lookup on a cursor ordered by an index whose leading fields are
// the located ones must find exactly what a record-by-record search finds.

#include "ComponentTestSupport.h"

namespace filomark::api_test {
namespace {

// Six records get Ids 1 to 6 in append order: b, a(3), B, a(2), c, a(3); the indexes cover single
// and two-field, descending, case-insensitive and date orders.
class LocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TVellTable maker;
        Bind(maker, db, "Items");
        maker.FieldDefs().Add("Id", TFieldType::ftAutoInc);
        maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
        maker.FieldDefs().Add("Count", TFieldType::ftInteger);
        maker.FieldDefs().Add("Day", TFieldType::ftDate);
        maker.FieldDefs().Add("Price", TFieldType::ftFloat);
        maker.IndexDefs().Add("iName", "Name");
        maker.IndexDefs().Add("iNameCount", "Name;Count");
        maker.IndexDefs().Add("iCountDown", "Count", TIndexOptions{TIndexOption::ixDescending});
        TIndexDef& nocase = maker.IndexDefs().Add("iNameNoCase", "Name", TIndexOptions{TIndexOption::ixCaseInsensitive});
        // The case-insensitive index also lists Name in CaseInsFields.
        nocase.CaseInsFields = "Name";
        maker.IndexDefs().Add("iDay", "Day");
        maker.CreateTable();
        Bind(table, db, "Items");
        table.Open();
        struct Row {
            const char* name;
            int count;
            double day;
            double price;
        };
        for (const Row& r : std::vector<Row>{{"b", 2, 45000, 1.5},
                                             {"a", 3, 45001, 2},
                                             {"B", 2, 45000, 1.5},
                                             {"a", 2, 45002, 3},
                                             {"c", 1, 45001, 2},
                                             {"a", 3, 45000, 4}}) {
            table.Append();
            table.FieldByName("Name").SetAsString(r.name);
            table.FieldByName("Count").SetAsInteger(r.count);
            table.FieldByName("Day").SetAsDateTime(r.day);
            table.FieldByName("Price").SetAsFloat(r.price);
            table.Post();
        }
    }

    // The Id the record-by-record rule picks: the first record in the
    // current order whose fields match; 0 when none does.
    int ScanFor(const std::vector<std::string>& names, const TVariants& values, TLocateOptions options)
    {
        // Walks the records in the current index order, so the answer depends on which index is
        // set.
        for (table.First(); !table.Eof(); table.Next()) {
            bool same = true;
            // Compares field by field and stops at the first mismatch, using the same case and
            // partial-key options that Locate receives.
            for (std::size_t i = 0; i < names.size() && same; ++i)
                same = VariantMatchesKey(table.FieldByName(names[i]).AsVariant(), values[i],
                                         options.Contains(TLocateOption::loCaseInsensitive),
                                         options.Contains(TLocateOption::loPartialKey));
            if (same)
                return table.FieldByName("Id").AsInteger();
        }
        return 0;
    }

    TestDatabase db{false};
    TVellTable table;
};

struct LocateCase {
    const char* index;
    std::string fields;
    TVariants values;
    TLocateOptions options;
    bool found;
};

TEST_F(LocateTest, IndexedLocateFindsWhatAScanFinds)
{
    const std::vector<LocateCase> cases{
        {"iName", "Name", {TVariant("a")}, {}, true},
        {"iName", "Name", {TVariant("B")}, {}, true},
        {"iName", "Name", {TVariant("z")}, {}, false},
        {"iNameCount", "Count;Name", {TVariant(2), TVariant("a")}, {}, true},
        {"iNameCount", "Name;Count", {TVariant("a"), TVariant(3)}, {}, true},
        {"iNameCount", "Name", {TVariant("c")}, {}, true},
        {"iCountDown", "Count", {TVariant(2)}, {}, true},
        {"iCountDown", "Count", {TVariant(int64_t{7})}, {}, false},
        // Case-insensitive order: the scan rule still tells case apart.
        {"iNameNoCase", "Name", {TVariant("B")}, {}, true},
        {"iNameNoCase", "Name", {TVariant("b")}, TLocateOptions{TLocateOption::loCaseInsensitive}, true},
        {"iName", "Name", {TVariant("A")}, TLocateOptions{TLocateOption::loCaseInsensitive}, true},
        // A date key with a time of day matches no date.
        {"iDay", "Day", {TVariant::FromDateTime(45001)}, {}, true},
        {"iDay", "Day", {TVariant::FromDateTime(45001.5)}, {}, false},
        // Text for a number is read as a number.
        {"iCountDown", "Count", {TVariant("3")}, {}, true},
        // Fields that do not lead the index.
        {"iName", "Count", {TVariant(1)}, {}, true},
        {"iName", "Price", {TVariant(2)}, {}, true},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.fields);
        table.SetIndexName(c.index);
        std::vector<std::string> names;
        // Splits the field list so the scan compares the same fields that Locate gets.
        for (const std::string& name : SplitFieldList(c.fields))
            names.push_back(name);
        const int expectedId = ScanFor(names, c.values, c.options);
        // The scan must agree with the case's expected outcome before Locate is compared with it.
        ASSERT_EQ(expectedId != 0, c.found);
        // Parks the cursor on the second record, so a failed Locate can be seen to leave it there
        // rather than at First.
        table.First();
        table.Next();
        const int before = table.FieldByName("Id").AsInteger();
        const bool found = table.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found);
        // A successful Locate lands on the record the scan picked; a failed one leaves the cursor
        // on the parked record.
        EXPECT_EQ(table.FieldByName("Id").AsInteger(), found ? expectedId : before);
        if (c.options.Empty()) {  // Lookup has no options
            const TVariant looked = table.Lookup(c.fields, c.values, "Id");
            // Lookup returns null when nothing matches, which is compared here as 0.
            EXPECT_EQ(looked.IsNull() ? 0 : looked.AsInteger(), expectedId);
        }
        // Lookup leaves the cursor where Locate left it.
        EXPECT_EQ(table.FieldByName("Id").AsInteger(), found ? expectedId : before);
    }
}

TEST_F(LocateTest, IndexedLocateSeesOnlyVisibleRecords)
{
    table.SetIndexName("iNameCount");
    // Only the two a records with Count 3 pass the filter.
    table.SetFilter("Count > 2");
    table.SetFiltered(true);
    EXPECT_TRUE(table.Locate("Name", TVariant("a")));
    EXPECT_EQ(table.FieldByName("Count").AsInteger(), 3);
    // a with Count 2 exists but is filtered out, so Locate fails.
    EXPECT_FALSE(table.Locate("Name;Count", TVariants{TVariant("a"), TVariant(2)}));
    table.SetFiltered(false);
    // A record added through another cursor is found without reopening.
    TVellTable other;
    Bind(other, db, "Items");
    other.Open();
    other.AppendRecord({TVariant("aa"), TVariant(9)});
    EXPECT_TRUE(table.Locate("Name;Count", TVariants{TVariant("aa"), TVariant(9)}));
    // The new record is the seventh append, so it gets Id 7.
    EXPECT_EQ(table.FieldByName("Id").AsInteger(), 7);
    // Deleting the located record leaves no stale answer behind.
    other.Last();
    other.Delete();
    // After the other cursor deletes aa, this cursor must not find it again.
    EXPECT_FALSE(table.Locate("Name", TVariant("aa")));
}

} // namespace
} // namespace filomark::api_test
