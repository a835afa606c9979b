/*
 * Exercises TVellValue, the typed SQL value, through small factory helpers that each build one
 * value of one type. The tests check storage sizes, the typed readers, the CommonType table,
 * Compare, ConvertTo and the arithmetic methods. Failures are observed through CodeOf, which turns
 * a thrown VTblException into its native error code, so case tables can list expected codes beside
 * expected results. The fixture sets the locale to en-US once per suite because the string forms
 * of floats and dates, such as 3/1/2004, depend on it.
 */
#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/values/TVellValue.h"

#include <gtest/gtest.h>

#include <functional>

namespace filomark {
namespace {

// Each helper default-constructs an untyped NULL and then calls one setter, so the result carries
// that setter's type. Null(t) gives a NULL that still has type t.
TVellValue Int(std::int32_t n) { TVellValue v; v.SetInteger(n); return v; }
TVellValue Word(std::uint16_t n) { TVellValue v; v.SetWord(n); return v; }
TVellValue Small(std::int16_t n) { TVellValue v; v.SetSmallInt(n); return v; }
TVellValue Large(std::int64_t n) { TVellValue v; v.SetLargeInt(n); return v; }
TVellValue Flt(double d) { TVellValue v; v.SetFloat(d); return v; }
TVellValue Cur(double d) { TVellValue v; v.SetCurrency(d); return v; }
TVellValue Str(const char* s) { TVellValue v; v.SetString(s); return v; }
TVellValue Bool(bool b) { TVellValue v; v.SetBoolean(b); return v; }
TVellValue Null(std::uint8_t t) { TVellValue v; v.SetNull(t); return v; }
TVellValue TimeOf(double fraction) { TVellValue v; v.SetTime(fraction); return v; }
// EXPECT_TRUE records a failed encoding without stopping the test, so an invalid date still yields
// a value built from whatever c then holds.
TVellValue DateOf(int y, int m, int d)
{
    double c = 0;
    EXPECT_TRUE(platform::TryEncodeDate(y, m, d, c));
    TVellValue v;
    v.SetDate(c);
    return v;
}

// Returns 0 when the action finishes without a VTblException, so 0 in a case table means no throw.
// Any other exception type propagates to the test.
int CodeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VTblException& e) {
        return e.NativeError();
    }
    return 0;
}

class ValueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::Locale::SetCurrent("en-US"); }
};

TEST_F(ValueTest, FreshValueIsUntypedNullAndCopiesOwnTheirData)
{
    TVellValue fresh;
    EXPECT_TRUE(fresh.IsNull());
    EXPECT_EQ(fresh.Type(), 0);
    EXPECT_EQ(fresh.Size(), 0);

    std::uint8_t record[4] = {7, 0, 0, 0};
    TVellValue borrowed;
    // SetBorrowed points the value at the caller's buffer, so the later write of 9 into record
    // shows through borrowed. The copy constructor took its own bytes, so the copy still reads 7
    // and is not borrowed.
    borrowed.SetBorrowed(ftInteger, record, 4);
    TVellValue copy(borrowed);
    record[0] = 9;
    EXPECT_EQ(borrowed.AsInteger(), 9);
    EXPECT_EQ(copy.AsInteger(), 7);
    EXPECT_FALSE(copy.IsBorrowed());

    TVellValue typedNull = Null(ftFloat);
    EXPECT_EQ(typedNull.Type(), ftFloat);
    // Clear drops the type as well as the data, returning the value to the untyped state of a
    // fresh value.
    typedNull.Clear();
    EXPECT_EQ(typedNull.Type(), 0);
}

TEST_F(ValueTest, StorageSizesFollowTheTypes)
{
    // String sizes count the terminating zero byte, so "ab" takes 2 + 1 = 3 bytes.
    EXPECT_EQ(Str("ab").Size(), 3);
    EXPECT_EQ(Str("\xC3\xA9").Size(), 3);  // two UTF-8 bytes and the zero
    EXPECT_EQ(Small(1).Size(), 2);
    EXPECT_EQ(Int(1).Size(), 4);
    EXPECT_EQ(Bool(true).Size(), 1);
    EXPECT_EQ(DateOf(2004, 3, 1).Size(), 8);
    EXPECT_EQ(TimeOf(0.5).Size(), 8);
    // A date stores a day number in its first 32 bits, where 1 January of year 1 is day 1 and 30
    // December 1899 is day 693594.
    EXPECT_EQ(DateOf(1, 1, 1).Int32At(0), 1);
    EXPECT_EQ(DateOf(1899, 12, 30).Int32At(0), 693594);
    TVellValue w;
    // Wide strings store 2-byte units plus a terminator, so "abc" takes (3 + 1) * 2 = 8 bytes.
    w.SetWideString(u"abc");
    EXPECT_EQ(w.Size(), 8);
}

TEST_F(ValueTest, ReadersRefuseOtherTypes)
{
    // Readers check the exact stored type: AsInteger refuses a SmallInt even when it fits, and a
    // NULL of Integer type also throws rather than giving a default.
    EXPECT_EQ(CodeOf([] { (void)Small(1).AsInteger(); }), 2107);
    EXPECT_EQ(CodeOf([] { (void)Null(ftInteger).AsInteger(); }), 2107);
    EXPECT_EQ(CodeOf([] { (void)Int(1).AsBoolean(); }), 2113);
    EXPECT_EQ(CodeOf([] { (void)Int(1).AsDateTime(); }), 2140);
    TVellValue autoInc;
    // AsInteger accepts an AutoInc as well as an Integer.
    autoInc.SetAutoInc(12);
    EXPECT_EQ(autoInc.AsInteger(), 12);
    EXPECT_DOUBLE_EQ(TimeOf(0.25).AsDateTime(), 0.25);
    EXPECT_EQ(Int(-42).AsString(), "-42");
    EXPECT_EQ(Flt(1.5).AsString(), "1.5");
    // AsString gives an empty string for a Boolean, whereas ConvertTo ftString yields "true".
    EXPECT_EQ(Bool(true).AsString(), "");
}

TEST_F(ValueTest, CommonTypeCellsThatAreNotSymmetric)
{
    struct Cell { std::uint8_t left, right, expected; };
    // CommonType depends on order: Word with Integer gives SmallInt, but SmallInt with Word gives
    // Integer, so both orders are listed. An expected 0 marks a pair with no common type.
    const Cell cells[] = {
        {ftWord, ftInteger, ftSmallint},   {ftWord, ftAutoInc, ftSmallint},
        {ftSmallint, ftWord, ftInteger},   {ftBoolean, ftCurrency, 0},
        {ftBoolean, ftDate, 0},            {ftCurrency, ftBoolean, ftCurrency},
        {ftDate, ftBoolean, ftDateTime},   {ftFloat, ftLargeint, ftFloat},
        {ftLargeint, ftFloat, ftFloat},    {ftDate, ftTime, ftDateTime},
        {ftDate, ftDate, ftDateTime},      {ftTime, ftTime, ftDateTime},
        {ftAutoInc, ftAutoInc, ftInteger}, {ftString, ftWideString, ftWideString},
        {ftWideString, ftString, ftWideString}, {ftInteger, ftString, ftString},
        {ftBlob, ftString, 0},             {ftString, ftMemo, 0},
        {ftCurrency, ftDate, 0},           {ftDate, ftCurrency, 0},
    };
    // The streamed type names identify the failing pair, since the cells carry no names of their
    // own.
    for (const auto& c : cells)
        EXPECT_EQ(CommonType(c.left, c.right), c.expected)
            << TypeName(c.left) << " with " << TypeName(c.right);
}

TEST_F(ValueTest, CompareCases)
{
    struct Case { const char* name; TVellValue left, right; int expected; };
    // The two Word and Integer rows differ because the common type depends on order. As SmallInt,
    // 70000 keeps its low 16 bits, 70000 - 65536 = 4464, which equals the Word; as Integer, 70000
    // is greater. The date 30 December 1899 is 0 as a date-time, so it sorts below the time 0.5.
    // An Integer and a String meet as String, and "10" sorts before "9".
    const Case cases[] = {
        {"NULL with 5", Null(ftInteger), Int(5), crLeftNull},
        {"5 with NULL", Int(5), Null(ftInteger), crRightNull},
        {"NULL with NULL", Null(ftInteger), Null(ftString), crBothNull},
        {"'10' with 9 as text", Str("10"), Int(9), crLess},
        {"Word 4464 with Integer 70000 as SmallInt", Word(4464), Int(70000), crEqual},
        {"Integer 70000 with Word 4464 as Integer", Int(70000), Word(4464), crGreater},
        {"Word is unsigned", Word(65535), Word(1), crGreater},
        {"True greater than False", Bool(true), Bool(false), crGreater},
        {"floats", Flt(1.5), Cur(1.5), crEqual},
        {"dates meet as date-times", DateOf(2004, 3, 1), DateOf(2004, 2, 29), crGreater},
        {"a date and a time", DateOf(1899, 12, 30), TimeOf(0.5), crLess},
        {"case-sensitive strings", Str("abc"), Str("abc"), crEqual},
        {"large and small", Large(5000000000LL), Small(-3), crGreater},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVellValue::Compare(c.left, c.right), c.expected) << c.name;

    // With the third argument set, "abcdef" matches "abc" as a prefix. With the fourth argument
    // set, case does not matter.
    EXPECT_NE(TVellValue::Compare(Str("abc"), Str("ABC")), crEqual);
    EXPECT_EQ(TVellValue::Compare(Str("abc"), Str("ABC"), false, true), crEqual);
    EXPECT_EQ(TVellValue::Compare(Str("abcdef"), Str("abc"), true, false), crEqual);
    // Boolean and Date have no common type, so Compare throws code 25. A blob cannot be compared
    // even with itself.
    EXPECT_EQ(CodeOf([] { TVellValue::Compare(Bool(true), DateOf(2000, 1, 1)); }), 25);
    TVellValue blob;
    blob.SetRaw(ftBlob, nullptr, 0);
    EXPECT_EQ(CodeOf([&] { TVellValue::Compare(blob, blob); }), 25);
}

TEST_F(ValueTest, ConversionCases)
{
    struct Case { const char* name; TVellValue from; std::uint8_t to; TVellValue expected; };
    // Float to Integer rounds halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and time
    // 0.5 gives 0. Only "TRUE" becomes true. Narrowing keeps the low 16 bits, so SmallInt -1
    // becomes Word 65535. Converting between dates and integers counts days from 30 December 1899
    // as 0, so 2 is 1 January 1900; this differs from the stored day number read by Int32At.
    const Case cases[] = {
        {"Float 2.5 to Integer", Flt(2.5), ftInteger, Int(2)},
        {"Float 3.5 to Integer", Flt(3.5), ftInteger, Int(4)},
        {"Float -2.5 to Integer", Flt(-2.5), ftInteger, Int(-2)},
        {"Currency 2.75 to Float", Cur(2.75), ftFloat, Flt(3)},
        {"Time 12:00 to Integer", TimeOf(0.5), ftInteger, Int(0)},
        {"Time 12:00 to Float", TimeOf(0.5), ftFloat, Flt(0.5)},
        {"'TRUE' to Boolean", Str("TRUE"), ftBoolean, Bool(true)},
        {"'yes' to Boolean", Str("yes"), ftBoolean, Bool(false)},
        {"Boolean to String", Bool(true), ftString, Str("true")},
        {"Boolean to Integer", Bool(true), ftInteger, Int(1)},
        {"Integer 70000 to SmallInt keeps 16 bits", Int(70000), ftSmallint, Small(4464)},
        {"SmallInt -1 to Word", Small(-1), ftWord, Word(65535)},
        {"Word to Integer", Word(65535), ftInteger, Int(65535)},
        {"Integer to String", Int(-12), ftString, Str("-12")},
        {"String to Integer", Str(" 42"), ftInteger, Int(42)},
        {"String to Float", Str("1.25"), ftFloat, Flt(1.25)},
        {"Float to String", Flt(0.5), ftString, Str("0.5")},
        {"Integer to Date", Int(2), ftDate, DateOf(1900, 1, 1)},
        {"Date to Integer", DateOf(1900, 1, 1), ftInteger, Int(2)},
        {"Date to String", DateOf(2004, 3, 1), ftString, Str("3/1/2004")},
        {"String to Date", Str("3/1/2004"), ftDate, DateOf(2004, 3, 1)},
        {"Integer 0 to Boolean", Int(0), ftBoolean, Bool(false)},
        {"NULL takes the type", Null(ftInteger), ftString, Null(ftString)},
    };
    for (const auto& c : cases) {
        TVellValue v = c.from;
        v.ConvertTo(c.to);
        EXPECT_EQ(v.Type(), c.to) << c.name;
        EXPECT_EQ(v.IsNull(), c.expected.IsNull()) << c.name;
        // A NULL stays NULL under its new type, and two NULLs compare as crBothNull rather than
        // crEqual, so the expected code is chosen from the expected value.
        EXPECT_EQ(TVellValue::Compare(v, c.expected), c.expected.IsNull() ? crBothNull : crEqual)
            << c.name << ": " << v.DebugText();
    }
}

TEST_F(ValueTest, ConversionFailuresKeepTheValue)
{
    struct Case { const char* name; TVellValue from; std::uint8_t to; int code; };
    // For each case, a failed ConvertTo must leave both the type and the value as they were.
    // Refusals between types with no common type report -1 rather than 2092 or 2093.
    const Case cases[] = {
        {"text to Integer", Str("12x"), ftInteger, 2093},
        {"text to Date", Str("not a date"), ftDate, 2093},
        {"Boolean to Currency", Bool(true), ftCurrency, -1},
        {"Boolean to Date", Bool(true), ftDate, -1},
        {"Currency to Date", Cur(3), ftDateTime, -1},
        {"Integer to Blob", Int(1), ftBlob, 2092},
        {"huge Float to Integer", Flt(1e300), ftInteger, 2093},
    };
    for (const auto& c : cases) {
        TVellValue v = c.from;
        EXPECT_EQ(CodeOf([&] { v.ConvertTo(c.to); }), c.code) << c.name;
        EXPECT_EQ(v.Type(), c.from.Type()) << c.name;
        EXPECT_EQ(TVellValue::Compare(v, c.from), crEqual) << c.name;
    }
    // The message spells both type names the way TypeName does.
    try {
        TVellValue v = Str("abc");
        v.ConvertTo(ftInteger);
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_NE(std::string(e.what()).find("Can't convert data type from 'String' to 'Integer'"),
                  std::string::npos);
    }
}

TEST_F(ValueTest, AdditionModesAndNulls)
{
    TVellValue v = Str("ab");
    // Add on two strings concatenates them.
    v.Add(Str("cd"));
    EXPECT_EQ(v.StringData(), "abcd");

    v = Int(5);
    v.Add(Null(ftInteger));
    // In plain mode, a NULL left stays NULL whatever the right side holds.
    EXPECT_EQ(v.AsInteger(), 5);  // plain: a NULL right leaves the left
    v = Null(ftInteger);
    v.Add(Int(5));
    EXPECT_TRUE(v.IsNull());

    v = Null(ftInteger);
    v.Add(Int(5), true);  // accumulate: a NULL left takes the right
    EXPECT_EQ(v.AsInteger(), 5);
    // In accumulate mode, a NULL right still turns the total NULL, unlike plain mode where it was
    // ignored.
    v.Add(Null(ftInteger), true);
    EXPECT_TRUE(v.IsNull());

    v = Small(32767);
    v.Add(Small(1));
    // SmallInt addition stays 16-bit, so 32767 + 1 wraps to -32768 without an error.
    EXPECT_EQ(v.IntegerData(), -32768);  // wraps at its width

    v = DateOf(2004, 2, 28);
    // Adding days to a Date yields a DateTime. Because 2004 is a leap year, 28 February plus 2 is
    // 1 March.
    v.Add(Int(2));
    EXPECT_EQ(v.Type(), ftDateTime);
    EXPECT_EQ(TVellValue::Compare(v, DateOf(2004, 3, 1)), crEqual);

    // A Boolean on either side of Add throws 2091.
    EXPECT_EQ(CodeOf([] { TVellValue b = Bool(true); b.Add(Int(1)); }), 2091);
    EXPECT_EQ(CodeOf([] { TVellValue b = Int(1); b.Add(Bool(true)); }), 2091);
}

TEST_F(ValueTest, NegateMultiplyDivide)
{
    TVellValue v = Int(7);
    // Dividing two Integers produces a Float, so 7 / 2 gives 3.5, not 3.
    v.Divide(Int(2));
    EXPECT_EQ(v.Type(), ftFloat);
    EXPECT_DOUBLE_EQ(v.FloatData(), 3.5);

    v = Int(5);
    v.Multiply(Null(ftInteger));
    EXPECT_TRUE(v.IsNull());
    v = Int(6);
    // A Float operand turns the Integer product into a Float, 6 * 0.5 = 3.0.
    v.Multiply(Flt(0.5));
    EXPECT_DOUBLE_EQ(v.FloatData(), 3.0);
    v = Cur(2.5);
    v.Negate();
    EXPECT_DOUBLE_EQ(v.FloatData(), -2.5);

    EXPECT_EQ(CodeOf([] { TVellValue s = Str("a"); s.Negate(); }), 2089);
    EXPECT_EQ(CodeOf([] { TVellValue s = Str("a"); s.Multiply(Int(2)); }), 2091);
    // CodeOf catches only VTblException, so EXPECT_THROW checks for the EEngineError type
    // directly.
    EXPECT_THROW({ TVellValue d = Int(1); d.Divide(Int(0)); }, EEngineError);
    v = Null(ftInteger);
    v.Negate();
    EXPECT_TRUE(v.IsNull());
}

TEST_F(ValueTest, SqlTypeNames)
{
    struct Case { const char* name; std::uint8_t code; };
    // SqlTypeCode matches names without regard to case and accepts synonyms such as Char, VARCHAR2
    // and logical. An unknown name such as Text gives 0.
    const Case cases[] = {
        {"varchar", ftString}, {"Char", ftString},   {"VARCHAR2", ftString},
        {"Boolean", ftBoolean}, {"logical", ftBoolean}, {"Text", 0},
        {"autoinc", ftAutoInc}, {"LargeInt", ftLargeint}, {"WideString", ftWideString},
        {"fmtmemo", ftFmtMemo}, {"BCD", ftBCD},     {"bytes", ftBytes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlTypeCode(c.name), c.code) << c.name;
    // TypeName has no name for BCD even though SqlTypeCode accepts "BCD".
    EXPECT_EQ(TypeName(ftBCD), "unknown");
    EXPECT_EQ(TypeName(ftAutoInc), "AutoInc");
}

} // namespace
} // namespace filomark
