/*
 * Tests field conversions on one in-memory record holding a column of every field type, opened and
 * put in edit state by SetUp so each test can write fields directly. The cases cover the typed
 * field class each type gets, that every field starts null, text written and read back with
 * truncation at the declared size, the messages for unparsable or out-of-range input, reads in
 * another type, the little-endian byte layout from GetData, date and time parts, blob bytes, and
 * assignment from variants. The expected text uses month/day/year dates and 12-hour times.
 */
#include "DataSetFixture.h"

#include "api/framework/TypedFields.h"
#include "platform/Calendar.h"

#include <cmath>

namespace filomark::testing {
namespace {

// One record holding one field of every type, opened in edit state.
class FieldConversionTest : public DataSetTest {
protected:
    void SetUp() override
    {
        DataSetTest::SetUp();
        // Sizes are in bytes: S holds 6, W holds 8, Raw holds 4 and Text holds 40.
        ds_ = std::make_unique<TMemoryDataSet>(std::vector<MemoryColumn>{
            {"S", TFieldType::ftString, 6},
            {"W", TFieldType::ftWideString, 8},
            {"Small", TFieldType::ftSmallint},
            {"Int", TFieldType::ftInteger},
            {"Word", TFieldType::ftWord},
            {"Auto", TFieldType::ftAutoInc},
            {"Large", TFieldType::ftLargeint},
            {"Bool", TFieldType::ftBoolean},
            {"Float", TFieldType::ftFloat},
            {"Money", TFieldType::ftCurrency},
            {"D", TFieldType::ftDate},
            {"T", TFieldType::ftTime},
            {"DT", TFieldType::ftDateTime},
            {"Blob", TFieldType::ftBlob},
            {"Memo", TFieldType::ftMemo},
            {"Pic", TFieldType::ftGraphic},
            {"Raw", TFieldType::ftBytes, 4},
            {"Text", TFieldType::ftString, 40},
        });
        // An empty initializer adds a row in which every field is null.
        ds_->AddRow({});
        ds_->Open();
        ds_->Edit();
    }
    TField& F(const char* name) { return ds_->FieldByName(name); }
    // Encodes a calendar date through the platform helper; an invalid date fails the test and
    // yields 0.
    static double Date(int y, int m, int d)
    {
        double value = 0;
        EXPECT_TRUE(platform::TryEncodeDate(y, m, d, value));
        return value;
    }
    std::unique_ptr<TMemoryDataSet> ds_;
};

TEST_F(FieldConversionTest, DefaultFieldsHaveTheirTypedClasses)
{
    EXPECT_NE(dynamic_cast<TStringField*>(&F("S")), nullptr);
    EXPECT_NE(dynamic_cast<TWideStringField*>(&F("W")), nullptr);
    EXPECT_NE(dynamic_cast<TSmallintField*>(&F("Small")), nullptr);
    EXPECT_NE(dynamic_cast<TAutoIncField*>(&F("Auto")), nullptr);
    EXPECT_NE(dynamic_cast<TLargeintField*>(&F("Large")), nullptr);
    EXPECT_NE(dynamic_cast<TCurrencyField*>(&F("Money")), nullptr);
    EXPECT_NE(dynamic_cast<TDateField*>(&F("D")), nullptr);
    EXPECT_NE(dynamic_cast<TTimeField*>(&F("T")), nullptr);
    EXPECT_NE(dynamic_cast<TMemoField*>(&F("Memo")), nullptr);
    EXPECT_NE(dynamic_cast<TGraphicField*>(&F("Pic")), nullptr);
    EXPECT_NE(dynamic_cast<TBytesField*>(&F("Raw")), nullptr);
    // Size reports the declared byte size, 6 here.
    EXPECT_EQ(F("S").Size(), 6);
    EXPECT_EQ(F("Auto").DataType(), TFieldType::ftAutoInc);
    // Pins the numeric values of these two enumerators, so any reordering of TFieldType breaks
    // this test.
    EXPECT_EQ(static_cast<int>(F("W").DataType()), 24);
    EXPECT_EQ(static_cast<int>(F("Large").DataType()), 25);
}

TEST_F(FieldConversionTest, EveryFieldStartsNull)
{
    // Every field, whatever its type, reads as null, as a null variant and as empty text.
    for (const auto& field : ds_->Fields()) {
        SCOPED_TRACE(field->FieldName());
        EXPECT_TRUE(field->IsNull());
        EXPECT_TRUE(field->AsVariant().IsNull());
        EXPECT_EQ(field->AsString(), "");
    }
}

struct TextCase {
    const char* field;
    std::string input;
    std::string shown;
};

TEST_F(FieldConversionTest, TextWrittenAndReadBack)
{
    // Truncation works on whole characters: "abcd" plus two two-byte é is 8 bytes, cut at 6 keeps
    // one é; W holds 4 UTF-16 units, so "héllo!" keeps "héll", two emoji of 2 units each fit
    // exactly, and "abc" plus an emoji would need 5 units, so the emoji is dropped whole.
    const TextCase cases[] = {
        {"S", "abc", "abc"},
        {"S", "abcdefgh", "abcdef"},
        {"S", "abcd\xC3\xA9\xC3\xA9", "abcd\xC3\xA9"},   // never half an é
        {"S", "", ""},
        {"W", "h\xC3\xA9llo!", "h\xC3\xA9ll"},           // 8 bytes = 4 UTF-16 units
        {"W", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"W", "abc\xF0\x9F\x98\x80", "abc"},             // no lone surrogate half
        {"Small", " -12 ", "-12"},
        {"Int", "+2147483647", "2147483647"},
        {"Word", "65535", "65535"},
        {"Large", "-9223372036854775808", "-9223372036854775808"},
        {"Bool", "yes", "True"},
        {"Bool", "F", "False"},
        {"Float", "1.5", "1.5"},
        {"Float", "-1E20", "-1E20"},
        {"Money", "2.75", "2.75"},
        {"D", "1/2/2024", "1/2/2024"},
        {"T", "1:02:03 PM", "1:02:03 PM"},
        {"DT", "1/2/2024 1:02:03 PM", "1/2/2024 1:02:03 PM"},
        {"DT", "1/2/2024", "1/2/2024"},
        {"Memo", "line\r\nline", "line\r\nline"},
        {"Raw", "ab", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.input);
        // All rows write into the same record, each reading back the field it just wrote.
        F(c.field).SetAsString(c.input);
        EXPECT_EQ(F(c.field).AsString(), c.shown);
    }
}

TEST_F(FieldConversionTest, EmptyTextMakesNonTextFieldsNull)
{
    const std::pair<const char*, const char*> samples[] = {
        {"Small", "1"}, {"Int", "1"}, {"Bool", "1"}, {"Float", "1"},
        {"D", "1/1/2000"}, {"DT", "1/1/2000"}, {"Memo", "1"}, {"Blob", "1"}};
    for (const auto& [name, sample] : samples) {
        SCOPED_TRACE(name);
        // Each field is first made non-null so the following empty write shows an actual change to
        // null.
        F(name).SetAsString(sample);
        ASSERT_FALSE(F(name).IsNull());
        F(name).SetAsString("");
        EXPECT_TRUE(F(name).IsNull());
    }
    F("S").SetAsString("");
    EXPECT_FALSE(F("S").IsNull()) << "a string field keeps the empty text";
}

struct BadCase {
    const char* field;
    std::string input;
    std::string message;
};

TEST_F(FieldConversionTest, BadInputIsRefusedWithAClearMessage)
{
    // Parse failures quote the input, range failures show the number unquoted with the type's
    // range; one past the largest 64-bit value cannot be parsed at all, so Large gets the parse
    // message, and 5 bytes overflow the 4-byte Raw field.
    const BadCase cases[] = {
        {"Int", "12x", "Invalid value for field 'Int': '12x' is not a valid integer"},
        {"Int", "1.5", "Invalid value for field 'Int': '1.5' is not a valid integer"},
        {"Int", "2147483648", "Invalid value for field 'Int': 2147483648 is outside the range -2147483648 to 2147483647"},
        {"Small", "40000", "Invalid value for field 'Small': 40000 is outside the range -32768 to 32767"},
        {"Word", "-1", "Invalid value for field 'Word': -1 is outside the range 0 to 65535"},
        {"Large", "9223372036854775808", "Invalid value for field 'Large': '9223372036854775808' is not a valid integer"},
        {"Bool", "maybe", "Invalid value for field 'Bool': 'maybe' is not a valid Boolean value"},
        {"Float", "1,5", "Invalid value for field 'Float': '1,5' is not a valid floating point value"},
        {"D", "31/31/2024", "Invalid value for field 'D': '31/31/2024' is not a valid date and time"},
        {"Raw", "abcde", "Invalid value for field 'Raw': 5 bytes do not fit in 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ErrorText([&] { F(c.field).SetAsString(c.input); }), c.message);
    }
    F("Int").SetAsInteger(1);
    EXPECT_EQ(ErrorText([&] { F("Int").SetAsString("x"); }), "Invalid value for field 'Int': 'x' is not a valid integer");
    EXPECT_EQ(F("Int").AsInteger(), 1) << "a refused value leaves the old one";
}

TEST_F(FieldConversionTest, FormsWithoutMeaningAreRefused)
{
    F("Bool").SetAsBoolean(true);
    // Reading a type with no such form is a type error, while a string field below is tried by
    // content and fails with an invalid-value message.
    EXPECT_EQ(ErrorText([&] { F("Bool").AsInteger(); }), "Cannot access field 'Bool' as type Integer");
    EXPECT_EQ(ErrorText([&] { F("Int").AsBoolean(); }), "Cannot access field 'Int' as type Boolean");
    EXPECT_EQ(ErrorText([&] { F("Int").SetAsDateTime(1); }), "Cannot access field 'Int' as type DateTime");
    EXPECT_EQ(ErrorText([&] { F("D").AsInteger(); }), "Cannot access field 'D' as type Integer");
    F("S").SetAsString("abc");
    EXPECT_EQ(ErrorText([&] { F("S").AsInteger(); }), "Invalid value for field 'S': 'abc' is not a valid integer");
    EXPECT_EQ(ErrorText([&] { F("S").AsBoolean(); }), "Invalid value for field 'S': 'abc' is not a valid Boolean value");
}

TEST_F(FieldConversionTest, NumbersConvertBetweenForms)
{
    // A string field stores numbers and booleans as their text and parses them back when read.
    F("S").SetAsInteger(-42);
    EXPECT_EQ(F("S").AsString(), "-42");
    EXPECT_EQ(F("S").AsInteger(), -42);
    EXPECT_DOUBLE_EQ(F("S").AsFloat(), -42);
    F("S").SetAsBoolean(true);
    EXPECT_EQ(F("S").AsString(), "True");
    EXPECT_TRUE(F("S").AsBoolean());

    // Float to integer rounds halves to even: 2.5 gives 2, 3.5 gives 4, and -2.5 read from a float
    // field gives -2.
    F("Int").SetAsFloat(2.5);
    EXPECT_EQ(F("Int").AsInteger(), 2) << "halves round to even";
    F("Int").SetAsFloat(3.5);
    EXPECT_EQ(F("Int").AsInteger(), 4);
    EXPECT_EQ(F("Int").AsVariant(), TVariant(4));
    F("Float").SetAsFloat(-2.5);
    EXPECT_EQ(F("Float").AsInteger(), -2);
    F("Float").SetAsInteger(7);
    EXPECT_EQ(F("Float").AsString(), "7");
    // INT64_MAX fits the Large field but is range-checked when read as a 32-bit integer.
    F("Large").SetAsLargeInt(INT64_MAX);
    EXPECT_EQ(F("Large").AsLargeInt(), INT64_MAX);
    EXPECT_EQ(ErrorText([&] { F("Large").AsInteger(); }),
              "Invalid value for field 'Large': 9223372036854775807 is outside the range -2147483648 to 2147483647");
    // NaN is refused rather than stored.
    EXPECT_EQ(ErrorText([&] { F("Float").SetAsFloat(NAN); }), "Invalid value for field 'Float': not a finite number");
}

TEST_F(FieldConversionTest, NativeFormsAreLittleEndian)
{
    // -2 as a Smallint is 0xFFFE in two's complement, stored low byte first as FE FF.
    F("Small").SetAsInteger(-2);
    F("Word").SetAsInteger(0x1234);
    F("Int").SetAsInteger(0x01020304);
    F("Bool").SetAsBoolean(true);
    TFieldData data;
    ASSERT_TRUE(F("Small").GetData(data));
    EXPECT_EQ(data, (TFieldData{0xFE, 0xFF}));
    ASSERT_TRUE(F("Word").GetData(data));
    EXPECT_EQ(data, (TFieldData{0x34, 0x12}));
    ASSERT_TRUE(F("Int").GetData(data));
    EXPECT_EQ(data, (TFieldData{4, 3, 2, 1}));
    ASSERT_TRUE(F("Bool").GetData(data));
    EXPECT_EQ(data, (TFieldData{1}));
    const TFieldData seven{7};
    F("Bool").SetData(&seven);
    EXPECT_TRUE(F("Bool").AsBoolean()) << "any non-zero byte reads as True";
}

TEST_F(FieldConversionTest, DateFieldsKeepOnlyTheirPart)
{
    // Adding 0.5 gives noon of that day.
    const double noon = Date(2024, 1, 2) + 0.5;
    F("D").SetAsDateTime(noon);
    F("T").SetAsDateTime(noon);
    F("DT").SetAsDateTime(noon);
    // The date field drops the time fraction, the time field keeps only the fraction, and the
    // date-time field keeps both.
    EXPECT_DOUBLE_EQ(F("D").AsDateTime(), Date(2024, 1, 2));
    EXPECT_DOUBLE_EQ(F("T").AsDateTime(), 0.5);
    EXPECT_DOUBLE_EQ(F("DT").AsDateTime(), noon);
    EXPECT_EQ(F("T").AsString(), "12:00:00 PM");
    EXPECT_EQ(F("DT").AsVariant(), TVariant::FromDateTime(noon));

    TFieldData data;
    ASSERT_TRUE(F("D").GetData(data));
    EXPECT_EQ(DecodeInt32(data), 738887) << "day number counted from 1 January 0001";
    ASSERT_TRUE(F("T").GetData(data));
    // Time is stored as milliseconds since midnight: 0.5 day times 86400000 is 43200000.
    EXPECT_EQ(DecodeInt32(data), 43200000);
    ASSERT_TRUE(F("DT").GetData(data));
    // Date-time is stored as a double of milliseconds: the day number times 86400000 plus the time
    // of day.
    EXPECT_DOUBLE_EQ(DecodeDouble(data), 738887.0 * 86400000 + 43200000);

    // Before 30 December 1899 the fraction still counts forward from midnight.
    F("DT").SetAsDateTime(Date(1899, 12, 29) - 0.25);
    // 29 December 1899 is day -1, and -1.25 reads as 6 AM on that day, not as 6 PM on 28 December.
    EXPECT_DOUBLE_EQ(F("DT").AsDateTime(), -1.25);
    EXPECT_EQ(F("DT").AsString(), "12/29/1899 6:00:00 AM");
    // A date written to a string field is stored as date-only text and parses back to the same
    // value.
    F("Text").SetAsDateTime(Date(2024, 1, 2));
    EXPECT_EQ(F("Text").AsString(), "1/2/2024");
    EXPECT_DOUBLE_EQ(F("Text").AsDateTime(), Date(2024, 1, 2));
}

TEST_F(FieldConversionTest, BlobsCarryBytesAndMemosText)
{
    // Blob bytes round-trip unchanged, including 0 and 255.
    F("Blob").SetAsBytes({0, 1, 255});
    EXPECT_EQ(F("Blob").AsBytes(), (TFieldData{0, 1, 255}));
    EXPECT_EQ(F("Blob").AsVariant(), TVariant::FromBytes({0, 1, 255}));
    F("Memo").SetAsString("text");
    EXPECT_EQ(F("Memo").AsVariant(), TVariant("text"));
    // A graphic field keeps written text as its raw bytes.
    F("Pic").SetAsString("img");
    EXPECT_EQ(F("Pic").AsBytes(), (TFieldData{'i', 'm', 'g'}));
}

TEST_F(FieldConversionTest, VariantsGoThroughTheMatchingSetter)
{
    // A 64-bit integer variant is accepted when its value fits the 32-bit field.
    F("Int").SetAsVariant(TVariant(std::int64_t{12}));
    EXPECT_EQ(F("Int").AsInteger(), 12);
    F("Int").SetAsVariant(TVariant("13"));
    EXPECT_EQ(F("Int").AsInteger(), 13);
    F("Int").SetAsVariant(TVariant());
    EXPECT_TRUE(F("Int").IsNull());
    // A float variant written to a string field is stored in its text form.
    F("S").SetAsVariant(TVariant(1.5));
    EXPECT_EQ(F("S").AsString(), "1.5");
    F("D").SetAsVariant(TVariant::FromDateTime(Date(2000, 2, 29)));
    EXPECT_EQ(F("D").AsString(), "2/29/2000");
    // 1 shifted left by 40 is 1099511627776, outside the 32-bit range, so the integer setter
    // refuses it.
    EXPECT_EQ(ErrorText([&] { F("Int").SetAsVariant(TVariant(std::int64_t{1} << 40)); }),
              "Invalid value for field 'Int': 1099511627776 is outside the range -2147483648 to 2147483647");
}

TEST_F(FieldConversionTest, DisplayNameAndPropertiesComeFromDefinitions)
{
    ds_->Cancel();
    ds_->Close();
    ds_->FieldDefs().Clear();
    // The fourth column value marks Code as required, as the Required check below confirms.
    auto named = std::make_unique<TMemoryDataSet>(std::vector<MemoryColumn>{{"Code", TFieldType::ftString, 5, true}});
    named->Open();
    // Field lookup ignores case: "code" finds "Code".
    TField& code = named->FieldByName("code");
    EXPECT_TRUE(code.Required);
    EXPECT_FALSE(code.ReadOnly);
    EXPECT_TRUE(code.Visible);
    // DisplayName falls back to the field name until DisplayLabel is set.
    EXPECT_EQ(code.DisplayName(), "Code");
    code.DisplayLabel = "Product code";
    EXPECT_EQ(code.DisplayName(), "Product code");
    EXPECT_EQ(code.DataSet(), named.get());
}

} // namespace
} // namespace filomark::testing
