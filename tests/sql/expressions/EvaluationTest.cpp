// Expressions parsed from text and evaluated over one in-memory row, driven
// by tables of expected results.
#include "errors/VTblException.h"
#include "sql/expressions/FakeRowSource.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/expressions/TVTblExpression.h"

#include <gtest/gtest.h>

#include <functional>

namespace filomark {
namespace {

using testing::FakeRowSource;

// "NULL" or "Type:text" of a value, text by the engine's own conversion.
std::string Show(const TVellValue& v)
{
    // NULL is reported before any conversion, so a NULL of any type shows as the bare word with no
    // type prefix.
    if (v.IsNull())
        return "NULL";
    // The copy is converted instead of v, so the prefix still names the original type: an integer
    // 5 shows as "Integer:5", with its text taken from the string conversion.
    TVellValue text(v);
    text.ConvertTo(ftString);
    return TypeName(v.Type()) + ":" + std::string(text.StringData());
}

class EvaluationTest : public ::testing::Test {
protected:
    // Runs once for the whole suite. The expected texts below, such as month and day names and the
    // AM/PM markers, are written for this locale.
    static void SetUpTestSuite() { platform::Locale::SetCurrent("en-US"); }

    // gtest builds a fresh fixture for every test, so row_ starts empty and the column indices
    // come out 0 to 4 in the order added. IdCat and AddDt keep the typed NULL that Add stores;
    // only IdRes (5), NmRes ("xabcx") and W get values.
    void SetUp() override
    {
        idRes_ = row_.Add("Res", "IdRes", ftInteger);
        nmRes_ = row_.Add("Res", "NmRes", ftString, 70);
        idCat_ = row_.Add("Res", "IdCat", ftInteger);
        word_ = row_.Add("Res", "W", ftWord);
        addDt_ = row_.Add("Res", "AddDt", ftDateTime);
        row_.Row[static_cast<std::size_t>(idRes_)].SetInteger(5);
        row_.Row[static_cast<std::size_t>(nmRes_)].SetString("xabcx");
        row_.Row[static_cast<std::size_t>(word_)].SetWord(4464);
    }

    // The NULL keeps the column's declared type, so later conversions and result types still see
    // that type.
    void SetNull(int column) { row_.Row[static_cast<std::size_t>(column)].SetNull(row_.Columns[static_cast<std::size_t>(column)].Type); }
    TVellValue& Cell(int column) { return row_.Row[static_cast<std::size_t>(column)]; }

    // Parses a value (or, with 'condition', a condition) that must use up the text.
    TVTblExpression Parse(const std::string& text, bool condition)
    {
        // The lexer lives in the fixture, so it stays alive after Parse returns and is replaced
        // only by the next Parse.
        lexer_ = std::make_unique<TVellLexer>(text);
        EXPECT_TRUE(lexer_->NextCommand());
        TVTblExpression e;
        // ParseCondition gives no result here, so for conditions only the end-of-text check below
        // catches a partial parse.
        if (condition)
            e.ParseCondition(*lexer_);
        else
            EXPECT_TRUE(e.ParseValue(*lexer_)) << text;
        // Requiring the lexer to be at the end catches texts of which only a prefix parses; the
        // message names the token where parsing stopped.
        EXPECT_TRUE(lexer_->AtEnd()) << text << " stops at " << lexer_->Current().Text;
        // Binding resolves column names against row_. Cells written after Parse are still seen:
        // the aggregate test changes cells after Parse and each AccumulateRow picks up the new
        // values.
        e.Bind(row_);
        return e;
    }

    std::string Value(const std::string& text) { auto e = Parse(text, false); return Show(e.Evaluate()); }
    std::string Condition(const std::string& text) { auto e = Parse(text, true); return Show(e.Evaluate()); }

    // Returns the NativeError of a VTblException thrown while parsing, binding or evaluating, and
    // 0 when none is thrown. Exceptions of other types pass through to the caller.
    int ErrorOf(const std::string& text, bool condition)
    {
        try {
            auto e = Parse(text, condition);
            e.Evaluate();
        } catch (const VTblException& ex) {
            return ex.NativeError();
        }
        return 0;
    }

    FakeRowSource row_;
    std::unique_ptr<TVellLexer> lexer_;
    int idRes_, nmRes_, idCat_, word_, addDt_;
};

// Expected is in Show's format, "NULL" or "Type:text".
struct EvalCase {
    const char* Text;
    const char* Expected;
};

TEST_F(EvaluationTest, ValuesAndFunctions)
{
    // A NULL right operand leaves the left one as the result ("5 + NULL" is 5), while a NULL left
    // operand gives NULL, so "IdCat + 1" and "1 + IdCat" differ. Dividing integers yields a float
    // (7 / 2 is 3.5). SUBSTRING counts characters from 1: a start of 0 with length 2 yields one
    // character, and a start past the end yields an empty string. LENGTH and POSITION count
    // characters, not UTF-8 bytes. Casting 2.5 to Integer gives 2, while casting 3.5 to SmallInt
    // gives 4.
    const EvalCase cases[] = {
        {"5 + NULL", "Integer:5"},
        {"NULL + 5", "NULL"},
        {"5 * NULL", "NULL"},
        {"7 / 2", "Float:3.5"},
        {"1 + 2 * 3", "Integer:7"},
        {"10 - 2 - 3", "Integer:5"},
        {"-IdRes + 1", "Integer:-4"},
        {"(1 + 2) * 3", "Integer:9"},
        {"IdRes + 0.5", "Float:5.5"},
        {"IdCat + 1", "NULL"},
        {"1 + IdCat", "Integer:1"},
        {"'ab' || 'cd'", "String:abcd"},
        {"'ab' + 1", "String:ab1"},
        {"NmRes || '!' || IdRes", "String:xabcx!5"},
        {"SUBSTRING('abcdef' FROM 2 FOR 3)", "String:bcd"},
        {"SUBSTRING('abc', 2)", "String:bc"},
        {"SUBSTRING('abc', 0, 2)", "String:a"},
        {"SUBSTRING('abc', 3, 10)", "String:c"},
        {"SUBSTRING('abc', 5)", "String:"},
        {"SUBSTRING('\xC3\xA9\xC3\xA0\xC3\xBC', 2, 1)", "String:\xC3\xA0"},
        {"POS('c', 'abc')", "Integer:3"},
        {"POS('x', 'abc')", "Integer:0"},
        {"POSITION('\xC3\xBC' IN 'a\xC3\xA9\xC3\xBC')", "Integer:3"},
        {"LENGTH('a\xC3\xA9\xC3\xBC')", "Integer:3"},
        {"LENGTH(NmRes)", "Integer:5"},
        {"UPPER('ab\xC3\xA9')", "String:AB\xC3\x89"},
        {"LOWER('ABC')", "String:abc"},
        {"TRIM('  a b  ')", "String:a b"},
        {"LTRIM('  a ')", "String:a "},
        {"RTRIM('  a ')", "String:  a"},
        {"UPPER(IdRes)", "String:5"},
        {"TOSTRING(ToDate('2004-03-01', 'YYYY-MM-DD'), 'DD.MM.YYYY')", "String:01.03.2004"},
        {"TOSTRING(TODATE('2004-03-01 14:05:09', 'YYYY-MM-DD HH24:NN:SS'), "
         "'HH12 AMPM HH24 H24 H NN N SS S')", "String:02 PM 14 14 2 05 5 09 9"},
        {"TOSTRING(TODATE('2004-03-01', 'YYYY-MM-DD'), 'Month MON DAY DY DW Q RM DDD YY M D \"Q\"')",
         "String:March Mar Monday Mon 1 1 III 61 04 3 1 Q"},
        {"TOSTRING(TODATE('3/7/2004 2:05 PM', 'M/D/YYYY H:NN AMPM'), 'YYYY-MM-DD HH24:NN')",
         "String:2004-03-07 12:05"},
        {"TOSTRING(TODATE('12:30 PM', 'HH:NN AMPM'), 'HH24:NN')", "String:12:30"},
        {"TOSTRING(TODATE('12:30 AM', 'HH:NN AMPM'), 'HH24:NN')", "String:00:30"},
        {"TOSTRING(TODATE('3/7/2004 02:05 PM', 'M/D/YYYY HH:NN AMPM'), 'YYYY-MM-DD HH24:NN')",
         "String:2004-03-07 14:05"},
        {"TOSTRING(TODATE('2004 Q2', 'YYYY \"Q\"Q'), 'MM')", "String:12"},
        {"TOSTRING(TODATE('14:30', 'HH24:NN'), 'HH24:NN')", "String:14:30"},
        {"TOSTRING(AddDt, 'DD')", "NULL"},
        {"TOSTRING('3/1/2004', 'YYYY')", "String:2004"},
        {"CAST('12' AS INTEGER)", "Integer:12"},
        {"CAST(2.5 AS Integer)", "Integer:2"},
        {"CAST(3.5, SmallInt)", "SmallInt:4"},
        {"CAST(NULL AS String)", "NULL"},
        {"CAST(IdRes AS Boolean)", "Boolean:true"},
        {"CAST(IdRes AS VarChar)", "String:5"},
        {"TRUE", "Boolean:true"},
        {"NULL", "NULL"},
    };
    // Each failure message carries the case's text, so one loop reports every mismatching row.
    for (const auto& c : cases)
        EXPECT_EQ(Value(c.Text), c.Expected) << c.Text;
}

TEST_F(EvaluationTest, ConditionsAndTheirNullRules)
{
    // IdCat is NULL for every row of the table below, which makes each comparison on it unknown.
    SetNull(idCat_);
    // A NULL left side of AND gives NULL even when the right side is FALSE, while FALSE on the
    // left gives false. OR with a NULL left side is true only when the right side is TRUE. IN is
    // true on a match even with NULL in the list, and NULL otherwise. BETWEEN with a NULL bound is
    // false when the other bound already fails (5 is not at most 3). LIKE is case-sensitive. A
    // string on the left compares as text, so '10' < 9 is true, and swapping the sides of W =
    // 70000 changes the answer.
    const EvalCase cases[] = {
        {"IdCat = 1 AND FALSE", "NULL"},
        {"FALSE AND IdCat = 1", "Boolean:false"},
        {"IdCat = 1 OR TRUE", "Boolean:true"},
        {"IdCat = 1 OR FALSE", "NULL"},
        {"TRUE OR IdCat = 1", "Boolean:true"},
        {"NOT (IdCat = 1)", "NULL"},
        {"NOT IdRes = 1", "Boolean:true"},
        {"IdRes In (3, 5, 8)", "Boolean:true"},
        {"IdRes In (3, 8)", "Boolean:false"},
        {"IdCat In (3, 5, 8)", "NULL"},
        {"IdRes In (1, NULL)", "NULL"},
        {"IdRes In (5, NULL)", "Boolean:true"},
        {"IdRes Not In (1, 2)", "Boolean:true"},
        {"IdRes Not In (1, NULL)", "NULL"},
        {"IdRes Between 1 And 10", "Boolean:true"},
        {"IdRes Not Between 1 And 10", "Boolean:false"},
        {"IdRes Between NULL And 3", "Boolean:false"},
        {"IdRes Between NULL And 10", "NULL"},
        {"IdCat Between 1 And 10", "NULL"},
        {"NmRes Like '%abc%'", "Boolean:true"},
        {"NmRes Like '%ABC%'", "Boolean:false"},
        {"NmRes Like 'x_b%'", "Boolean:true"},
        {"NmRes Like 'x%x'", "Boolean:true"},
        {"NmRes Like 'xabcx%'", "Boolean:true"},
        {"NmRes Like 'xabcx%%'", "Boolean:true"},
        {"NmRes Like 'abc'", "Boolean:false"},
        {"NmRes Not Like 'a%'", "Boolean:true"},
        {"NULL Like '%'", "Boolean:true"},
        {"NULL Like 'a%'", "Boolean:false"},
        {"'a\xC3\xA9" "c' Like 'a_c'", "Boolean:true"},
        // Plain ASCII patterns are matched on bytes; text around them may be any UTF-8.
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like '%ich caf%'", "Boolean:true"},
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like 'Z%h c%'", "Boolean:true"},
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like '%\xC3\xBC%'", "Boolean:true"},
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like 'Z_rich%'", "Boolean:true"},
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like 'Zu%'", "Boolean:false"},
        {"'Z\xC3\xBCrich caf\xC3\xA9' Like '%caf'", "Boolean:false"},
        {"IdRes Like 5 || ''", "Boolean:true"},
        {"'10' > 9", "Boolean:false"},
        {"'10' < 9", "Boolean:true"},
        {"W = 70000", "Boolean:true"},
        {"70000 = W", "Boolean:false"},
        {"IdRes <> 5", "Boolean:false"},
        {"IdRes >= 5 And IdRes <= 5 And IdRes > 4 And IdRes < 6", "Boolean:true"},
        {"IdCat = IdCat", "NULL"},
        {"IdCat Is Null", "Boolean:true"},
        {"IdRes Is Not Null", "Boolean:true"},
        {"(IdRes = 5) Is True", "Boolean:true"},
        {"(IdRes = 5) Is Not True", "Boolean:false"},
        {"(IdRes = 5) Is False", "Boolean:false"},
        {"(IdRes = 5) Is Not False", "Boolean:true"},
        {"(IdCat = 5) Is Unknown", "Boolean:true"},
        {"(IdCat = 5) Is Not Unknown", "Boolean:false"},
        {"(IdRes + 1) * 2 = 12", "Boolean:true"},
        {"((IdRes = 5) Or (IdRes = 6)) And Not (IdRes = 6)", "Boolean:true"},
        {"AddDt Is Null", "Boolean:true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Condition(c.Text), c.Expected) << c.Text;

    // Like the NULL literal above, a NULL field matches a bare '%' pattern but not a pattern that
    // needs a character.
    SetNull(nmRes_);
    EXPECT_EQ(Condition("NmRes Like '%'"), "Boolean:true");
    EXPECT_EQ(Condition("NmRes Like '%a%'"), "Boolean:false");
    // With IdCat no longer NULL the comparison is known and NOT inverts it: 2 = 1 is false, so NOT
    // gives true.
    Cell(idCat_).SetInteger(2);
    EXPECT_EQ(Condition("NOT (IdCat = 1)"), "Boolean:true");
}

TEST_F(EvaluationTest, DateFieldsOfDayZeroReadAsNull)
{
    // The float's bytes, which the note beside them says hold day 0, are copied out and stored
    // back as raw DateTime data. The cell then holds a day-zero timestamp without going through
    // any date conversion.
    Cell(addDt_).SetRaw(ftDateTime, nullptr, 0);
    Cell(addDt_).SetFloat(5000.0);  // day 0, some milliseconds
    TVellValue v = Cell(addDt_);
    Cell(addDt_) = TVellValue();
    Cell(addDt_).SetRaw(ftDateTime, v.Data(), v.Size());
    // A DateTime whose day part is 0 reads as NULL even though bytes are present.
    EXPECT_EQ(Condition("AddDt Is Null"), "Boolean:true");
    double c = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2004, 3, 1, c));
    // Adding 0.5 to the encoded date adds half a day, giving 2004-03-01 at 12:00. The next line
    // prints that as "2004-03-01 12", and the one after finds it later than 2004-02-29.
    Cell(addDt_).SetDateTime(c + 0.5);
    EXPECT_EQ(Value("TOSTRING(AddDt, 'YYYY-MM-DD HH24')"), "String:2004-03-01 12");
    EXPECT_EQ(Condition("AddDt > TODATE('2004-02-29', 'YYYY-MM-DD')"), "Boolean:true");
}

TEST_F(EvaluationTest, EvaluationErrors)
{
    // Code is the NativeError expected from ErrorOf; 0 means the text must parse and evaluate
    // without any VTblException.
    struct Case { const char* Text; bool Condition; int Code; };
    const Case cases[] = {
        {"NmRes * 2", false, 2091},
        {"-NmRes", false, 2089},
        {"LENGTH(5)", false, 2121},
        {"POS(1, 'a')", false, 2122},
        {"POS('a', 1)", false, 2123},
        {"SUBSTRING(5, 1)", false, 2125},
        {"SUBSTRING('abc', 1.5)", false, 2107},
        {"IdRes Like 5", true, 2114},
        {"Missing + 1", false, 2108},
        {"Other.IdRes + 1", false, 2108},
        {"CAST('x' AS Integer)", false, 2093},
        {"IdRes = TODATE('2004-01-01', 'YYYY-MM-DD') OR TRUE", true, 0},
        {"IdRes > CURRENT_DATE", true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.Text, c.Condition), c.Code) << c.Text;
    // These two are checked by exception type, since ErrorOf returns codes only for VTblException.
    EXPECT_THROW(Value("1 / 0"), EEngineError);
    EXPECT_THROW(Value("TODATE('2004-13-01', 'YYYY-MM-DD')"), EEngineError);
    EXPECT_EQ(ErrorOf("TODATE('10:00 XM', 'HH:NN AMPM')", false), 2146);

    // A default-constructed expression holds nothing parsed or bound. Evaluating it throws 1070,
    // the same code LastAutoInc gives without services.
    TVTblExpression empty;
    try {
        empty.Evaluate();
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 1070);
    }
}

// Non-string results have width 0. A string literal is as wide as its text ('abc' is 3). A
// concatenation adds its parts' widths: NmRes at 70 plus IdRes gives 81, so an integer contributes
// 11. TOSTRING with 'DD.MM.YYYY' is as wide as that pattern, 10. Sum of an integer column widens
// to LargeInt, and Avg of it is Float.
TEST_F(EvaluationTest, ResultTypesAndWidths)
{
    struct Case { const char* Text; std::uint8_t Type; int Width; };
    const Case cases[] = {
        {"NmRes", ftString, 70},
        {"'abc'", ftString, 3},
        {"NmRes || IdRes", ftString, 81},
        {"NmRes + W + 1.5", ftString, 70 + 5 + 26},
        {"IdRes / 2", ftFloat, 0},
        {"IdRes * 2", ftInteger, 0},
        {"Upper(NmRes)", ftString, 70},
        {"Length(NmRes)", ftInteger, 0},
        {"TOSTRING(AddDt, 'DD.MM.YYYY')", ftString, 10},
        {"TOSTRING(AddDt, 'Month DAY')", ftString, 22},
        {"TODATE(NmRes, 'YYYY')", ftDateTime, 0},
        {"CURRENT_DATE", ftDate, 0},
        {"CURRENT_TIME", ftTime, 0},
        {"SYSDATE", ftDateTime, 0},
        {"CAST(IdRes AS Float)", ftFloat, 0},
        {"Sum(IdRes)", ftLargeint, 0},
        {"Sum(IdRes * 1.5)", ftFloat, 0},
        {"Avg(IdRes)", ftFloat, 0},
        {"Max(NmRes)", ftString, 0},
        {"Count(*)", ftInteger, 0},
    };
    for (const auto& c : cases) {
        auto e = Parse(c.Text, false);
        EXPECT_EQ(e.ResultType(), c.Type) << c.Text;
        EXPECT_EQ(e.ResultWidth(), c.Width) << c.Text;
    }
}

TEST_F(EvaluationTest, AggregatesOverRows)
{
    // Each aggregate keeps its own running state. ResetAggregates starts it, AccumulateRow adds
    // the row's current cells, and Evaluate reads the result so far and can be called more than
    // once.
    auto count = Parse("Count(IdCat)", false);
    auto countAll = Parse("Count(*)", false);
    auto max = Parse("Max(IdCat)", false);
    auto min = Parse("Min(IdCat)", false);
    auto sum = Parse("Sum(Distinct IdCat)", false);
    auto avg = Parse("Avg(IdCat)", false);
    auto plusOne = Parse("Max(IdCat) + 1", false);
    std::vector<TVTblExpression*> all = {&count, &countAll, &max, &min, &sum, &avg, &plusOne};
    for (auto* e : all)
        e->ResetAggregates();
    // Before any row, Max, Sum and Avg are NULL and Count is 0; Sum's NULL already has type
    // LargeInt.
    EXPECT_EQ(Show(max.Evaluate()), "NULL");     // over no rows
    EXPECT_EQ(Show(count.Evaluate()), "Integer:0");
    EXPECT_EQ(Show(sum.Evaluate()), "NULL");
    EXPECT_EQ(sum.Evaluate().Type(), ftLargeint);
    EXPECT_EQ(Show(avg.Evaluate()), "NULL");

    // The four rows give IdCat 4, NULL, 2 and 4. Count skips the NULL (3) while Count(*) counts
    // all four. Sum adds 4 + 2 + 4 = 10, keeping the repeated 4, and Avg divides that 10 by the
    // three non-NULL rows.
    const int ids[] = {4, -1, 2, 4};  // -1 stands for NULL
    for (int id : ids) {
        if (id < 0)
            SetNull(idCat_);
        else
            Cell(idCat_).SetInteger(id);
        for (auto* e : all)
            e->AccumulateRow();
    }
    EXPECT_EQ(Show(count.Evaluate()), "Integer:3");
    EXPECT_EQ(Show(countAll.Evaluate()), "Integer:4");
    EXPECT_EQ(Show(max.Evaluate()), "Integer:4");
    EXPECT_EQ(Show(min.Evaluate()), "Integer:2");
    EXPECT_EQ(Show(sum.Evaluate()), "LargeInt:10");  // DISTINCT is accepted and ignored
    EXPECT_EQ(avg.Evaluate().Type(), ftFloat);
    EXPECT_DOUBLE_EQ(avg.Evaluate().FloatData(), 10.0 / 3.0);
    // The aggregate inside the arithmetic is evaluated to its result first, so Max 4 plus 1 gives
    // 5.
    EXPECT_EQ(Show(plusOne.Evaluate()), "Integer:5");
    EXPECT_TRUE(plusOne.ContainsAggregate());

    // A string column parses and binds as Sum's argument; the failure comes only when a row is
    // accumulated.
    auto text = Parse("Sum(NmRes)", false);
    text.ResetAggregates();
    EXPECT_THROW(text.AccumulateRow(), VTblException);
}

// Records the arguments of each LastAutoInc call and always answers 41, so the expression below
// yields 41 + 1 = 42.
class FakeServices : public IExpressionServices {
public:
    std::string Table, Password;
    bool InMemory = false;
    std::int32_t LastAutoInc(const std::string& table, const std::string& password, bool inMemory) override
    {
        Table = table;
        Password = password;
        InMemory = inMemory;
        return 41;
    }
};

TEST_F(EvaluationTest, LastAutoIncAsksTheDatabase)
{
    // Memory sets the in-memory flag, the brackets allow a table name with a space, and Password
    // supplies the password, as the checks after evaluation show. The result type is known before
    // any services are attached.
    auto e = Parse("LastAutoInc(Memory [My Table] Password 'pw') + 1", false);
    EXPECT_EQ(e.ResultType(), ftInteger);
    try {
        e.Evaluate();
        FAIL() << "evaluated without a database";
    } catch (const VTblException& ex) {
        EXPECT_EQ(ex.NativeError(), 1070);
    }
    FakeServices services;
    // Evaluation now reaches the database through these services instead of failing.
    e.SetServices(&services);
    EXPECT_EQ(Show(e.Evaluate()), "Integer:42");
    EXPECT_EQ(services.Table, "My Table");
    EXPECT_EQ(services.Password, "pw");
    EXPECT_TRUE(services.InMemory);
}

} // namespace
} // namespace filomark
