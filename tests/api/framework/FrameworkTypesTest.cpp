/*
 * Tests the framework's value types on their own, with no data set: ordering and conversion of
 * TVariant, the key matching used by Locate, TParams lookup and typing, TIndexDefs and TFieldDefs
 * name lookups, and the native-form encoding helpers. SetUp sets the current locale to en-US
 * before each test, which the text forms of dates and booleans in the expectations rely on.
 */
#include "api/framework/TFieldDefs.h"
#include "api/framework/TIndexDefs.h"
#include "api/framework/TParams.h"
#include "api/framework/TVariant.h"
#include "errors/Exception.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

class FrameworkTypesTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Locale::SetCurrent("en-US"); }
};

struct CompareCase {
    TVariant left;
    TVariant right;
    bool caseInsensitive;
    int expected;  // sign
};

TEST_F(FrameworkTypesTest, VariantComparisonOrdersByKind)
{
    // Null sorts before every value, even 0 and empty text; "10" against 9 is compared as numbers,
    // giving 1 where text order would give -1, while "abc" falls back to text; a byte string that
    // is a prefix of another sorts first, and arrays compare element by element.
    const CompareCase cases[] = {
        {TVariant(), TVariant(), false, 0},
        {TVariant(), TVariant(0), false, -1},
        {TVariant(""), TVariant(), false, 1},
        {TVariant(2), TVariant(10), false, -1},
        {TVariant(2), TVariant(2.0), false, 0},
        {TVariant(2.5), TVariant(2), false, 1},
        {TVariant("10"), TVariant(9), false, 1},       // text read as the number
        {TVariant("abc"), TVariant(9), false, 1},      // not a number: both as text
        {TVariant("b"), TVariant("a"), false, 1},
        {TVariant("a"), TVariant("A"), true, 0},
        {TVariant("a"), TVariant("A"), false, -1},
        {TVariant(true), TVariant(false), false, 1},
        {TVariant("true"), TVariant(true), false, 0},
        {TVariant::FromDateTime(1.5), TVariant::FromDateTime(1.25), false, 1},
        {TVariant("1/2/2024"), TVariant::FromDateTime(45293), false, 0},
        {TVariant::FromBytes({1, 2}), TVariant::FromBytes({1, 2, 0}), false, -1},
        {TVariant(TVariants{1, "a"}), TVariant(TVariants{1, "b"}), false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left.KindName() + " vs " + c.right.KindName());
        const int result = CompareVariants(c.left, c.right, c.caseInsensitive);
        // Reduces the result to its sign, since only the sign of a comparison is checked.
        EXPECT_EQ((result > 0) - (result < 0), c.expected);
    }
}

TEST_F(FrameworkTypesTest, VariantConversions)
{
    EXPECT_EQ(TVariant(2.5).AsInteger(), 2);
    EXPECT_EQ(TVariant(" 42 ").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(TVariant("1.5").AsFloat(), 1.5);
    EXPECT_EQ(TVariant(1.5).AsString(), "1.5");
    EXPECT_EQ(TVariant(true).AsString(), "True");
    EXPECT_TRUE(TVariant("TRUE").AsBoolean());
    EXPECT_EQ(TVariant::FromDateTime(45293.5).AsString(), "1/2/2024 12:00:00 PM");
    EXPECT_EQ(TVariant().AsString(), "");
    EXPECT_EQ(TVariant().AsInteger(), 0);
    EXPECT_NE(TVariant(1), TVariant(1.0)) << "equality is exact, comparison converts";
    try {
        (void)TVariant("x1").AsInteger();
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Could not convert variant of type (String) into type (Integer)");
    }
    // A boolean has no date-time form and a scalar is not an array.
    EXPECT_THROW((void)TVariant(true).AsDateTime(), EEngineError);
    EXPECT_THROW((void)TVariant(1).AsArray(), EEngineError);
}

TEST_F(FrameworkTypesTest, KeyMatchingForLocate)
{
    // The third argument switches case-insensitivity and the fourth switches prefix matching, as
    // the paired calls show.
    EXPECT_TRUE(VariantMatchesKey(TVariant("Gamma"), TVariant("gam"), true, true));
    EXPECT_FALSE(VariantMatchesKey(TVariant("Gamma"), TVariant("gam"), false, true));
    // A key longer than the value cannot be a prefix of it.
    EXPECT_FALSE(VariantMatchesKey(TVariant("Ga"), TVariant("Gam"), false, true));
    // Case folding also covers non-ASCII letters such as é and É.
    EXPECT_TRUE(VariantMatchesKey(TVariant("\xC3\xA9t\xC3\xA9"), TVariant("\xC3\x89T"), true, true));
    EXPECT_TRUE(VariantMatchesKey(TVariant(), TVariant(), false, false));
    // A null value does not match even an empty prefix, though two nulls match.
    EXPECT_FALSE(VariantMatchesKey(TVariant(), TVariant(""), false, true));
    EXPECT_FALSE(VariantMatchesKey(TVariant(12), TVariant(1), false, true)) << "partial applies to text only";
}

TEST_F(FrameworkTypesTest, ParamsByNameKeepTypeAndValue)
{
    TParams params;
    // Created with an unknown type, which is set to ftInteger once SetAsInteger is called.
    params.CreateParam(TFieldType::ftUnknown, "Id");
    params.CreateParam(TFieldType::ftString, "Name");
    EXPECT_EQ(params.Count(), 2);
    // ParamByName ignores case, while a missing name throws where FindParam returns null.
    EXPECT_EQ(&params.ParamByName("ID"), &params[0]);
    EXPECT_EQ(params.FindParam("none"), nullptr);
    try {
        params.ParamByName("none");
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Parameter 'none' not found");
    }
    TParam& id = params.ParamByName("Id");
    EXPECT_TRUE(id.IsNull());
    // A parameter counts as Bound only once a value has been set.
    EXPECT_FALSE(id.Bound);
    id.SetAsInteger(7);
    EXPECT_EQ(id.DataType, TFieldType::ftInteger);
    EXPECT_EQ(id.AsString(), "7");
    EXPECT_TRUE(id.Bound);
    params[1].SetValue(TVariant("x"));
    EXPECT_EQ(params[1].DataType, TFieldType::ftString);
    // SetAsDate drops the time fraction and makes the type ftDate, which Clear keeps while nulling
    // the value.
    params[1].SetAsDate(45293.75);
    EXPECT_DOUBLE_EQ(params[1].AsDateTime(), 45293);
    params[1].Clear();
    EXPECT_TRUE(params[1].IsNull());
    EXPECT_EQ(params[1].DataType, TFieldType::ftDate);
    // A value of 2 to the power 40 cannot be read as a 32-bit integer.
    params[1].SetAsLargeInt(std::int64_t{1} << 40);
    EXPECT_THROW((void)params[1].AsInteger(), EEngineError);

    TParams reparsed;
    reparsed.CreateParam(TFieldType::ftUnknown, "id");
    reparsed.CreateParam(TFieldType::ftUnknown, "Other");
    // Values are matched by name ignoring case, carrying type as well; "Other" has no counterpart
    // and stays unbound.
    reparsed.AssignValues(params);
    EXPECT_EQ(reparsed[0].AsInteger(), 7);
    EXPECT_EQ(reparsed[0].DataType, TFieldType::ftInteger);
    EXPECT_FALSE(reparsed[1].Bound);
}

TEST_F(FrameworkTypesTest, IndexDefsFindByNameAndFields)
{
    TIndexDefs defs;
    // An unnamed primary index still counts as unique.
    defs.Add("", "IdRes", {TIndexOption::ixPrimary});
    auto& cat = defs.Add("iCat", "IdCat;IdRes", {TIndexOption::ixUnique});
    cat.DescFields = "IdRes";
    defs.Add("ByName", "NmRes", {TIndexOption::ixCaseInsensitive});
    EXPECT_EQ(defs.Find("ICAT"), &defs[1]);
    // Field lists are trimmed and compared ignoring case, but order matters: "IdRes;IdCat" finds
    // nothing.
    EXPECT_EQ(defs.FindIndexForFields(" idcat ; IDRES"), &defs[1]);
    EXPECT_EQ(defs.FindIndexForFields("IdRes;IdCat"), nullptr);
    EXPECT_EQ(defs.FindIndexForFields("IdRes"), &defs[0]);
    EXPECT_TRUE(defs[0].IsUnique());
    EXPECT_TRUE(defs[1].IsUnique());
    EXPECT_FALSE(defs[2].IsUnique());
    // DescFields names which fields of the index are descending, again ignoring case.
    EXPECT_TRUE(defs[1].IsDescendingField("idres"));
    EXPECT_FALSE(defs[1].IsDescendingField("IdCat"));
    EXPECT_TRUE(defs[2].IsCaseInsensitiveField("NmRes"));
    EXPECT_EQ(defs[1].FieldNames(), (std::vector<std::string>{"IdCat", "IdRes"}));
    // A second index named "icat" clashes with "iCat" and is refused.
    EXPECT_THROW(defs.Add("icat", "X"), EEngineError);
    defs.Delete(0);
    EXPECT_EQ(defs.Count(), 2);
    // After Delete only two entries remain, and an index out of range throws.
    EXPECT_THROW((void)defs[5], EEngineError);
}

TEST_F(FrameworkTypesTest, FieldDefsNumberTheirEntries)
{
    TFieldDefs defs;
    defs.Add("IdRes", TFieldType::ftInteger, 0, true);
    defs.Add("NmRes", TFieldType::ftString, 70);
    // FieldNo counts from 1 while IndexOf counts from 0.
    EXPECT_EQ(defs[1].FieldNo, 2);
    EXPECT_EQ(defs.IndexOf("nmres"), 1);
    EXPECT_EQ(defs.Find("missing"), nullptr);
    EXPECT_TRUE(defs.Find("IDRES")->Required);
    try {
        // A name differing only in case counts as a duplicate, and the message quotes the new
        // name.
        defs.Add("NMRES", TFieldType::ftInteger);
        FAIL();
    } catch (const EEngineError& e) {
        EXPECT_STREQ(e.what(), "Duplicate field name 'NMRES'");
    }
}

TEST_F(FrameworkTypesTest, NativeFormHelpers)
{
    // A string's native size is its declared size, a date takes 4 bytes, a date-time 8, and a memo
    // none.
    EXPECT_EQ(NativeDataSize(TFieldType::ftString, 20), 20u);
    EXPECT_EQ(NativeDataSize(TFieldType::ftDate, 0), 4u);
    EXPECT_EQ(NativeDataSize(TFieldType::ftDateTime, 0), 8u);
    EXPECT_EQ(NativeDataSize(TFieldType::ftMemo, 0), 0u);
    EXPECT_EQ(FieldTypeName(TFieldType::ftLargeint), "LargeInt");
    // A value outside the enumeration gets the name "unknown".
    EXPECT_EQ(FieldTypeName(static_cast<TFieldType>(40)), "unknown");
    EXPECT_EQ(DecodeInt64(EncodeInt64(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(DecodeUInt16(EncodeUInt16(65535)), 65535);
    EXPECT_THROW((void)DecodeInt32(TFieldData{1, 2}), EEngineError) << "a short buffer is not read past";
    // 0.125 of a day is exactly 10800000 ms, so the date-time round trip is exact.
    EXPECT_DOUBLE_EQ(CalendarFromDateTimeData(DateTimeDataFromCalendar(45293.125)), 45293.125);
    // The date round trip drops the fraction toward zero: -700.9 gives -700, not -701.
    EXPECT_DOUBLE_EQ(CalendarFromDateData(DateDataFromCalendar(-700.9)), -700);
}

} // namespace
} // namespace filomark
