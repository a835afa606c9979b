// Filling a table from another cursor with TVellTable::ImportTable.

#include "ComponentTestSupport.h"
#include "framework/MemoryDataSet.h"

#include "api/framework/TDataSource.h"

namespace filomark::api_test {
namespace {

using testing::MemoryColumn;
using testing::MemoryRow;
using testing::TMemoryDataSet;

// Helpers that wrap raw field bytes for memory rows; Int uses the same EncodeInt32 form as the
// other encoded columns.
std::optional<TFieldData> Bytes(std::initializer_list<std::uint8_t> bytes) { return TFieldData(bytes); }
std::optional<TFieldData> Text(const std::string& text) { return TFieldData(text.begin(), text.end()); }
std::optional<TFieldData> Int(std::int32_t value) { return EncodeInt32(value); }

// Each test gets its own database, a unique target table name, and a report string that
// ImportTable appends its messages to.
class ImportTest : public ::testing::Test {
protected:
    // Imports source into a new table; returns the result and keeps the report.
    bool Import(TDataSet& source, const TIndexDefs* indexes = nullptr)
    {
        // The target cursor lives only for the import; tests then read the result through a
        // separate cursor from OpenTarget.
        TVellTable target;
        Bind(target, db, tableName);
        // ImportTable takes a data source, not a dataset, so the source is wrapped in a
        // TDataSource first.
        TDataSource link(&source);
        return target.ImportTable(&link, indexes, report);
    }
    void OpenTarget(TVellTable& t)
    {
        Bind(t, db, tableName);
        t.Open();
    }

    TestDatabase db{false};
    std::string tableName = UniqueName("Imported");
    // Filled by ImportTable; tests compare it exactly, with each message ending in "\r\n".
    std::string report;
};

TEST_F(ImportTest, TypesAreMappedAndValuesCopied)
{
    // Name has size 15 and its fourth value marks it as required; Wide, Raw and Exact also carry
    // sizes.
    TMemoryDataSet source({{"Name", TFieldType::ftString, 15, true},
                           {"Small", TFieldType::ftSmallint},
                           {"Big", TFieldType::ftLargeint},
                           {"Flag", TFieldType::ftBoolean},
                           {"Price", TFieldType::ftCurrency},
                           {"Day", TFieldType::ftDate},
                           {"Stamp", TFieldType::ftDateTime},
                           {"Notes", TFieldType::ftMemo},
                           {"Wide", TFieldType::ftWideString, 20},
                           {"Raw", TFieldType::ftBytes, 3},
                           {"Exact", TFieldType::ftBCD, 8}});
    // The first row gives every column a value except Exact, which is std::nullopt.
    source.AddRow({Text("first"), EncodeInt16(-3), EncodeInt64(1LL << 40), TFieldData{1}, EncodeDouble(2.25),
                   EncodeInt32(DateDataFromCalendar(45000)), EncodeDouble(DateTimeDataFromCalendar(45000.5)),
                   Text("memo text"), TFieldData{'w', 0, 0xDF, 0}, Bytes({1, 2, 3}), std::nullopt});
    // Every column except Name is empty here, so the second record checks that empty source values
    // arrive as nulls.
    source.AddRow({Text("second"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    source.Open();
    EXPECT_TRUE(Import(source));
    // An empty report means no field or index was skipped.
    EXPECT_EQ(report, "");

    TVellTable t;
    OpenTarget(t);
    struct Expected {
        const char* name;
        TFieldType type;
        int size;
    };
    // Sized string and byte types keep their sizes; BCD arrives as Float with size 0, and every
    // other type has size 0.
    const std::vector<Expected> types{{"Name", TFieldType::ftString, 15},    {"Small", TFieldType::ftSmallint, 0},
                                      {"Big", TFieldType::ftLargeint, 0},    {"Flag", TFieldType::ftBoolean, 0},
                                      {"Price", TFieldType::ftCurrency, 0},  {"Day", TFieldType::ftDate, 0},
                                      {"Stamp", TFieldType::ftDateTime, 0},  {"Notes", TFieldType::ftMemo, 0},
                                      {"Wide", TFieldType::ftWideString, 20}, {"Raw", TFieldType::ftBytes, 3},
                                      {"Exact", TFieldType::ftFloat, 0}};
    // Eleven field definitions, one per source column, so nothing was added or dropped.
    ASSERT_EQ(t.FieldDefs().Count(), static_cast<int>(types.size()));
    for (const Expected& e : types) {
        SCOPED_TRACE(e.name);
        const TFieldDef* def = t.FieldDefs().Find(e.name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->DataType, e.type);
        EXPECT_EQ(def->Size, e.size);
    }
    EXPECT_TRUE(t.FieldDefs().Find("Name")->Required);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "first");
    EXPECT_EQ(t.FieldByName("Small").AsInteger(), -3);
    EXPECT_EQ(t.FieldByName("Big").AsLargeInt(), 1LL << 40);
    EXPECT_TRUE(t.FieldByName("Flag").AsBoolean());
    EXPECT_DOUBLE_EQ(t.FieldByName("Price").AsFloat(), 2.25);
    EXPECT_DOUBLE_EQ(t.FieldByName("Day").AsDateTime(), 45000);
    EXPECT_DOUBLE_EQ(t.FieldByName("Stamp").AsDateTime(), 45000.5);
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "memo text");
    // The four source bytes of Wide are read back as this two-character string.
    EXPECT_EQ(t.FieldByName("Wide").AsString(), "wß");
    EXPECT_EQ(t.FieldByName("Raw").AsBytes(), (TFieldData{1, 2, 3}));
    t.Next();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "second");
    EXPECT_TRUE(t.FieldByName("Small").IsNull());
    EXPECT_TRUE(t.FieldByName("Notes").IsNull());
}

TEST_F(ImportTest, SkippedFieldsLongNamesAndSkippedIndexesAreReported)
{
    // 254 characters, one over the 253 limit named in the report, so the name is cut to its first
    // 253.
    const std::string longName = std::string(250, 'L') + "Tail";
    TMemoryDataSet source({{"Id", TFieldType::ftInteger}, {"Var", TFieldType::ftVarBytes, 8}, {longName, TFieldType::ftInteger}});
    source.AddRow({Int(1), Bytes({9}), Int(77)});
    source.Open();
    TIndexDefs indexes;
    indexes.Add("iVar", "Id;Var");
    indexes.Add("iId", "Id", TIndexOptions{TIndexOption::ixUnique});
    // iLong uses the long name both in its field list and as a descending field, so truncation has
    // to rewrite both.
    indexes.Add("iLong", longName + ";Id").DescFields = longName;
    // ImportTable returns false because messages were reported, although the table is still
    // created.
    EXPECT_FALSE(Import(source, &indexes));
    // Messages come in this order: the skipped field, then the truncated name, then the index that
    // used the skipped field; iId uses no skipped field and is not reported.
    EXPECT_EQ(report, "Field type not supported! FieldName = Var. Field skipped.\r\n"
                      "Field name longer than 253 chars is not supported! FieldName = " + longName +
                          " is truncated.\r\n"
                          "Index contains skipped field! IndexName = iVar. Index skipped.\r\n");
    TVellTable t;
    OpenTarget(t);
    EXPECT_EQ(t.FindField("Var"), nullptr);
    EXPECT_NE(t.IndexDefs().Find("iId"), nullptr);
    EXPECT_EQ(t.IndexDefs().Find("iVar"), nullptr);
    // An index on the cut name follows it.
    ASSERT_NE(t.IndexDefs().Find("iLong"), nullptr);
    EXPECT_EQ(t.IndexDefs().Find("iLong")->Fields, longName.substr(0, 253) + ";Id");
    EXPECT_EQ(t.IndexDefs().Find("iLong")->DescFields, longName.substr(0, 253));
    t.First();
    // The column under its cut name still receives its values.
    EXPECT_EQ(t.FieldByName(longName.substr(0, 253)).AsInteger(), 77);
}

TEST_F(ImportTest, ASourceWithoutUsableFieldsIsRefused)
{
    // The only column has an unsupported type, so nothing is left to create a table from.
    TMemoryDataSet source({{"Var", TFieldType::ftVarBytes, 8}});
    source.Open();
    // The message is thrown only after the report already holds both lines checked below.
    ExpectMessage([&] { Import(source); }, "Cannot create table without fields");
    EXPECT_EQ(report, "Field type not supported! FieldName = Var. Field skipped.\r\n"
                      "All fields in table were skipped, so table is also skipped.\r\n");
}

TEST_F(ImportTest, WrappedBitmapsInTheFirstRowMakeGraphicColumns)
{
    // Ten bytes: an eight-byte wrapper followed by the 'B','M' bitmap start.
    const TFieldData wrapped{1, 0, 0, 1, 7, 7, 7, 7, 'B', 'M'};
    struct Case {
        const char* name;
        TFieldType sourceType;
        std::optional<TFieldData> firstValue;
        TFieldType expected;
    };
    // The failing cases alter the wrapped value in three ways: one byte too short, a different
    // fourth byte, or 'N' in place of 'M'; a null first value also keeps the column a Blob.
    const std::vector<Case> cases{
        {"Bitmap", TFieldType::ftBlob, wrapped, TFieldType::ftGraphic},
        {"MemoBitmap", TFieldType::ftMemo, wrapped, TFieldType::ftGraphic},
        {"TooShort", TFieldType::ftBlob, TFieldData(wrapped.begin(), wrapped.end() - 1), TFieldType::ftBlob},
        {"WrongHeader", TFieldType::ftBlob, TFieldData{1, 0, 0, 2, 7, 7, 7, 7, 'B', 'M'}, TFieldType::ftBlob},
        {"NoBM", TFieldType::ftBlob, TFieldData{1, 0, 0, 1, 7, 7, 7, 7, 'B', 'N'}, TFieldType::ftBlob},
        {"Empty", TFieldType::ftBlob, std::nullopt, TFieldType::ftBlob},
    };
    std::vector<MemoryColumn> columns;
    MemoryRow first, second;
    for (const Case& c : cases) {
        columns.push_back({c.name, c.sourceType});
        first.push_back(c.firstValue);
        second.push_back(wrapped);  // only the first row decides
    }
    TMemoryDataSet source(columns);
    source.AddRow(first);
    source.AddRow(second);
    source.Open();
    // Import succeeds although the second row puts a wrapped bitmap into the Blob columns.
    EXPECT_TRUE(Import(source));
    TVellTable t;
    OpenTarget(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.FieldDefs().Find(c.name)->DataType, c.expected);
    }
    t.First();
    // Storage keeps a bitmap without its 8-byte wrapper.
    EXPECT_EQ(t.FieldByName("Bitmap").AsBytes(), TFieldData(wrapped.begin() + 8, wrapped.end()));
}

// The unique index on Count refuses b and d, which repeat the counts of a and c.
TEST_F(ImportTest, AFailingRowIsReportedAndTheCopyGoesOn)
{
    TMemoryDataSet source({{"Name", TFieldType::ftString, 10}, {"Count", TFieldType::ftInteger}});
    for (const auto& [name, count] : std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 1}, {"c", 2}, {"d", 2}})
        source.AddRow({Text(name), Int(count)});
    source.Open();
    TIndexDefs indexes;
    indexes.Add("iCount", "Count", TIndexOptions{TIndexOption::ixUnique});
    std::vector<double> progress;
    TVellTable target;
    Bind(target, db, tableName);
    // Progress goes to the target's handler, and every call is tagged as an import.
    target.OnProgress = [&](TVellDataset&, double percent, TzkProgressProcess process) {
        EXPECT_EQ(process, TzkProgressProcess::zkppImport);
        progress.push_back(percent);
    };
    TDataSource link(&source);
    EXPECT_FALSE(target.ImportTable(&link, &indexes, report));
    // The target cursor is left closed after the import, even though it failed.
    EXPECT_FALSE(target.Active());
    // Record numbers are 1-based source row positions with a "!" in front: rows 2 and 4.
    EXPECT_EQ(report, "Insert records error, record number = !2\r\nInsert records error, record number = !4\r\n");
    // Four rows give five calls: 0 before the first row, then 25 after each row up to 100.
    EXPECT_EQ(progress, (std::vector<double>{0, 25, 50, 75, 100}));
    TVellTable t;
    OpenTarget(t);
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.FieldByName("Name").AsString());
    // The failed rows are left out; the rows on either side of them are kept.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ImportTest, ARowThatFailsMidwayIsKeptAsFarAsItWasFilled)
{
    // A BCD value has no floating-point reading in this framework: moving it
    // into the Float column it maps to fails after Name was filled.
    TMemoryDataSet source({{"Name", TFieldType::ftString, 10}, {"Exact", TFieldType::ftBCD, 8},
                           {"Count", TFieldType::ftInteger}});
    source.AddRow({Text("kept"), EncodeDouble(1.5), Int(3)});
    source.AddRow({Text("whole"), std::nullopt, Int(4)});
    source.Open();
    EXPECT_FALSE(Import(source));
    // Record 1 is the BCD row; the null Exact in row 2 needs no conversion, so that row goes in
    // whole.
    EXPECT_EQ(report, "Insert records error, record number = !1\r\n");
    TVellTable t;
    OpenTarget(t);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_EQ(t.FieldByName("Name").AsString(), "kept");
    EXPECT_TRUE(t.FieldByName("Exact").IsNull());
    // Count comes after Exact, so it was never filled when the row failed and stays null in the
    // stored record.
    EXPECT_TRUE(t.FieldByName("Count").IsNull());
    t.Next();
    EXPECT_EQ(t.FieldByName("Count").AsInteger(), 4);
}

TEST_F(ImportTest, AutoIncrementValuesAreKept)
{
    // An AutoInc source column stays AutoInc in the target.
    TMemoryDataSet source({{"Id", TFieldType::ftAutoInc}, {"Name", TFieldType::ftString, 10}});
    // Out of order, and one value twice (as a join repeats a row).
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{{5, "e"}, {2, "b"}, {9, "i"}, {5, "again"}})
        source.AddRow({Int(id), Text(name)});
    source.Open();
    EXPECT_TRUE(Import(source));
    TVellTable t;
    OpenTarget(t);
    EXPECT_EQ(t.FieldDefs().Find("Id")->DataType, TFieldType::ftAutoInc);
    std::map<std::string, int> ids;
    for (t.First(); !t.Eof(); t.Next())
        ids[t.FieldByName("Name").AsString()] = t.FieldByName("Id").AsInteger();
    // Stored values 5, 2 and 9 are kept; the repeated 5 instead gets 10, one past the highest
    // value so far.
    EXPECT_EQ(ids, (std::map<std::string, int>{{"e", 5}, {"b", 2}, {"i", 9}, {"again", 10}}));
    EXPECT_EQ(t.LastAutoInc(), 10);
    t.Append();
    t.FieldByName("Name").SetAsString("new");
    t.Post();
    // The counter carries on from the imported values: the next append gets 11.
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 11);
}

TEST_F(ImportTest, ATableImportsFromAnotherTableCursor)
{
    TVellTable maker;
    Bind(maker, db, "Origin");
    maker.FieldDefs().Add("Id", TFieldType::ftAutoInc);
    maker.FieldDefs().Add("Notes", TFieldType::ftMemo);
    maker.CreateTable();
    maker.Open();
    // Only the Notes value is given; Id is filled in automatically with 1, 2 and 3.
    for (const char* note : {"one", "two", "three"})
        maker.AppendRecord({TVariant(std::string(note))});
    maker.First();
    // Deletes record 1, so the open cursor being imported shows two records.
    maker.Delete();
    EXPECT_TRUE(Import(maker));
    TVellTable t;
    OpenTarget(t);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    // The source Id 2 is kept, not renumbered from 1.
    EXPECT_EQ(t.FieldByName("Id").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("Notes").AsString(), "two");
}

TEST_F(ImportTest, RefusalsOfTheTargetAndTheSource)
{
    TMemoryDataSet source({{"Id", TFieldType::ftInteger}});
    TVellTable target;
    Bind(target, db, tableName);
    // A null source pointer and a TDataSource with no dataset are refused with distinct messages.
    ExpectMessage([&] { target.ImportTable(nullptr, nullptr, report); },
                  "Error in TVellDataset.ImportTable - dataSource 0 pointer.");
    TDataSource empty;
    ExpectMessage([&] { target.ImportTable(&empty, nullptr, report); },
                  "Error in TVellDataset.ImportTable - dataSet 0 pointer.");
    // A closed source is opened for the copy and closed again.
    source.AddRow({Int(4)});
    TDataSource link(&source);
    // The same target cursor can still import after the two refusals above.
    EXPECT_TRUE(target.ImportTable(&link, nullptr, report));
    // The source was closed before the call and is closed again afterwards.
    EXPECT_FALSE(source.Active());

    TVellTable user;
    OpenTarget(user);
    // The table now exists and user holds it open, so importing through another cursor reports it
    // busy.
    ExpectMessage([&] { target.ImportTable(&link, nullptr, report); },
                  "TVellDataSet.InternalImportTable - Table is busy, table " + tableName);
    // Importing through the cursor that has the table open gives a different refusal.
    ExpectMessage([&] { user.ImportTable(&link, nullptr, report); },
                  "Error in TVellDataset.InternalImportTable - table is opened.");
}

} // namespace
} // namespace filomark::api_test
