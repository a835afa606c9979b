/*
 * Builds a table with one field of each of several less common types and three rows. It then
 * checks that filter values are parsed by the type of the field they are compared with, and that
 * out-of-range values and unsupported fields are refused at compile time. Select compiles a text,
 * takes the evaluated bit set and checks every record against EvaluateRecord, so both evaluation
 * paths must agree before the ids are returned.
 */
#include "storage/StorageTestSupport.h"

#include "errors/Exception.h"
#include "platform/Calendar.h"
#include "sql/filters/TSearchParser.h"

#include <gtest/gtest.h>

#include <set>

using namespace filomark;
using namespace filomark::storage_test;

namespace {

// Values are converted by the type of the field they are compared with.
class FilterValueTypes : public ::testing::Test {
protected:
    // Field numbers in the order the fields are defined below; the field named Count is reached
    // through kWord.
    enum : std::int32_t { kSmall, kWord, kLarge, kTime, kStamp, kMoney, kBcd, kMemo };

    // The table is created with an index on Stamp only, then opened through OpenManager before any
    // row is added.
    FilterValueTypes() : stores(true)
    {
        TVellDataManager creator("T", *stores.access);
        creator.CreateTable({Def("Small", ftSmallint), Def("Count", ftWord), Def("Large", ftLargeint),
                             Def("At", ftTime), Def("Stamp", ftDateTime), Def("Money", ftCurrency),
                             Def("Amount", ftBCD), Def("Memo", ftMemo)},
                            {TIndexDefinition{"iStamp", "Stamp", 0, "", ""}});
        dm = OpenManager(stores, "T", client);
        // Row 1 has the largest word, 65535, and a Large value beyond the 32-bit range; row 3
        // holds the only 2023 date and the only hour 0.
        Add(1, -5, 65535, 5000000000LL, 9, 2024, 1, 2, 10.25);
        Add(2, 7, 3, -1, 13, 2024, 1, 2, 0);
        Add(3, 300, 0, 0, 0, 2023, 12, 31, -3.5);
    }

    void Add(std::int32_t id, std::int16_t small, std::uint16_t word, std::int64_t large, int hour, int year,
             int month, int day, double money)
    {
        Image image(*dm);
        image.RowId(id).I16(kSmall, small).I64(kLarge, large).Dbl(kMoney, money);
        // The word value is written straight into the image bytes at the field's offset.
        storage_bytes::PutU16(const_cast<std::uint8_t*>(image.Data()) + dm->FieldOffset(kWord), word);
        // Times are milliseconds since midnight, so hour 9 stores 32400000.
        image.Int(kTime, hour * 3600000);
        double date = 0;
        platform::TryEncodeDate(year, month, day, date);
        // The stamp is the day number times 86400000 plus the hour in milliseconds, so 1/2/2024
        // 9:00 AM is that day's value plus 32400000.
        image.Dbl(kStamp, static_cast<double>(platform::DayNumberFromCalendar(date)) * 86400000.0 + hour * 3600000.0);
        image.Null(kBcd).Null(kMemo);
        dm->InsertRecord(image.Data(), -1);
    }

    std::set<std::int32_t> Select(const std::string& text)
    {
        TSearchParser parser(dm.get());
        parser.Compile(text);
        std::set<std::int32_t> ids;
        const TBitsArray& bits = parser.EvaluateAll();
        // Every record is checked both ways: a set bit must agree with EvaluateRecord returning
        // true, and a clear bit with false.
        for (std::int32_t r = 0; r < dm->RecordCount(); ++r)
            if (bits.TestBit(r)) {
                ids.insert(Image(*dm, dm->GetRecord(r)).RowIdValue());
                EXPECT_TRUE(parser.EvaluateRecord(r)) << text;
            } else {
                EXPECT_FALSE(parser.EvaluateRecord(r)) << text;
            }
        return ids;
    }

    TestStores stores;
    TestClient client;
    std::unique_ptr<TVellDataManager> dm;
};

TEST_F(FilterValueTypes, NumbersDatesAndTimesCompareByTheirFieldsType)
{
    EXPECT_EQ(Select("Small < 0"), (std::set<std::int32_t>{1}));
    EXPECT_EQ(Select("Small >= -5 and Small < 300"), (std::set<std::int32_t>{1, 2}));
    // Row 2 holds 3, which is not above 3, and row 3 holds 0.
    EXPECT_EQ(Select("Count > 3"), (std::set<std::int32_t>{1}));  // Word compares unsigned
    EXPECT_EQ(Select("Large > 4000000000"), (std::set<std::int32_t>{1}));
    EXPECT_EQ(Select("Money = -3.5 or Money = '10.25'"), (std::set<std::int32_t>{1, 3}));
    EXPECT_EQ(Select("At = '1:00:00 PM'"), (std::set<std::int32_t>{2}));
    EXPECT_EQ(Select("At < '10:00 AM'"), (std::set<std::int32_t>{1, 3}));
    EXPECT_EQ(Select("Stamp = '1/2/2024 9:00:00 AM'"), (std::set<std::int32_t>{1}));
    // Both rows dated 1/2/2024, at 9:00 and 13:00, pass against the date alone; the 12/31/2023 row
    // does not.
    EXPECT_EQ(Select("Stamp >= '1/2/2024'"), (std::set<std::int32_t>{1, 2}));
    EXPECT_EQ(Select("Stamp < '1/1/2024'"), (std::set<std::int32_t>{3}));
}

TEST_F(FilterValueTypes, OutOfRangeAndUnsupportedFieldsAreRefused)
{
    // 40000 is above the smallint range and -1 below the word range, so both are refused with the
    // field named; one parser serves every case, since each compile here is expected to fail.
    TSearchParser parser(dm.get());
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"Small = 40000", "'40000' is out of range for field \"Small\""},
        {"Count = -1", "'-1' is out of range for field \"Count\""},
        {"Amount = 1", "Error in TVellDataSet.PrepareValueBuffer - unsupported field type!"},
        {"Memo is null", "Error in TVellDataSet.PrepareValueBuffer - unsupported field type!"},
        {"Memo like 'a'", "Error in TVellDataSet.PrepareValueBuffer - 'like / not like' operation call with not string field!"},
        {"Stamp = '2024-99'", "'2024-99' is not a valid date and time"},
        {"At = 'noon'", "'noon' is not a valid time"},
    };
    for (const auto& c : cases) {
        try {
            parser.Compile(c.text);
            ADD_FAILURE() << c.text << " compiled";
        } catch (const EEngineError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
