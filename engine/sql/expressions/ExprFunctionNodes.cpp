// Evaluation of the function nodes: string functions, aggregates, date
// functions, CAST and LASTAUTOINC.
#include "sql/expressions/TVTblExprNode.h"

#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/expressions/Utf8Text.h"

#include <algorithm>

namespace filomark {

namespace {

// Strips, from the chosen ends, every character whose code is 32 or below. For std::string, bytes
// of 128 and above convert to values above 32 whatever the signedness of char, so UTF-8 bytes are
// never stripped. For example, "  ab " trimmed on both ends gives "ab", and all-blank text gives
// an empty result.
template <typename Text>
Text Trimmed(const Text& text, bool leading, bool trailing)
{
    std::size_t begin = 0, end = text.size();
    if (leading)
        while (begin < end && static_cast<std::uint32_t>(text[begin]) <= 32)
            ++begin;
    if (trailing)
        while (end > begin && static_cast<std::uint32_t>(text[end - 1]) <= 32)
            --end;
    return text.substr(begin, end - begin);
}

// The characters of 'text' at 1-based positions start .. start + length - 1
// that exist.
template <typename Text>
Text Slice(const Text& text, std::int64_t start, std::int64_t length)
{
    // Positions before 1 still use up length, as in SQL. For "abcdef": start 0 with length 3 gives
    // first 1 and last 2, so "ab". Start 5 with length 10 gives last min(14, 6) = 6, so "ef". A
    // negative length or a start past the end gives last < first, so empty text.
    std::int64_t first = std::max<std::int64_t>(start, 1);
    std::int64_t last = length < 0 ? first - 1 : start + length - 1;
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(text.size()));
    if (last < first)
        return Text();
    return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

bool IsTextValue(const TVellValue& v)
{
    return v.Type() == ftString || v.Type() == ftWideString;
}

} // namespace

// ---------------------------------------------------------------- string functions

const TVellValue& TVTblExprNodeStringFunction::Evaluate()
{
    switch (Operator) {
    case opConcat:
        // The value starts as a copy of the first operand, and each later operand is joined onto
        // it by TVellValue::Add, so Add's rules decide how NULL and mixed types combine.
        Value = Child(0)->Evaluate();
        for (std::size_t i = 1; i < Children.size(); ++i)
            Value.Add(Child(i)->Evaluate());
        break;
    case opUpper:
    case opLower:
    case opTrim:
    case opLTrim:
    case opRTrim:
        EvaluateCase();
        break;
    case opLength:
        EvaluateLength();
        break;
    case opPos:
        EvaluatePos();
        break;
    case opSubstring:
        EvaluateSubstring();
        break;
    default:
        UnknownOperator();
    }
    return Value;
}

// The case and trim functions share one routine because they share null handling and the split
// between wide and narrow text.
void TVTblExprNodeStringFunction::EvaluateCase()
{
    const auto& locale = platform::Locale::Current();
    Value = Child(0)->Evaluate();
    // A null result stays wide only for a wide input, so a NULL number comes back as a string
    // NULL.
    if (Value.IsNull()) {
        Value.SetNull(Value.Type() == ftWideString ? ftWideString : ftString);
        return;
    }
    // These flags matter only to the trim operators; UPPER and LOWER ignore them.
    const bool leading = Operator == opTrim || Operator == opLTrim;
    const bool trailing = Operator == opTrim || Operator == opRTrim;
    if (Value.Type() == ftWideString) {
        std::u16string text = Value.WideData();
        if (Operator == opUpper)
            text = locale.UpperCase(std::u16string_view(text));
        else if (Operator == opLower)
            text = locale.LowerCase(std::u16string_view(text));
        else
            text = Trimmed(text, leading, trailing);
        Value.SetWideString(text);
        return;
    }
    // Non-text arguments are converted to string first. The error code is computed as 2098 plus
    // the operator's distance from opUpper, which needs opUpper, opLower, opTrim, opLTrim and
    // opRTrim to be consecutive in that order.
    try {
        Value.ConvertTo(ftString);
    } catch (const VTblException&) {
        // 2098 UPPER, 2099 LOWER, 2100 TRIM, 2101 LTRIM, 2102 RTRIM
        throw VTblException(2098 + (Operator - opUpper), {}, {OperatorName(Operator)});
    }
    std::string text(Value.StringData());
    if (Operator == opUpper)
        text = locale.UpperCase(std::string_view(text));
    else if (Operator == opLower)
        text = locale.LowerCase(std::string_view(text));
    else
        text = Trimmed(text, leading, trailing);
    Value.SetString(text);
}

void TVTblExprNodeStringFunction::EvaluateLength()
{
    const TVellValue& arg = Child(0)->Evaluate();
    // Only an untyped or text NULL gives a NULL length; a NULL of any other type falls through to
    // error 2121 like any non-text value.
    if (arg.IsNull() && (arg.Type() == 0 || IsTextValue(arg))) {
        Value.SetNull(ftInteger);
        return;
    }
    // Narrow text is measured with platform::Utf8Length rather than its byte size. Wide text
    // counts 16-bit units, so a character outside the basic plane counts 2 there.
    if (arg.Type() == ftString)
        Value.SetInteger(static_cast<std::int32_t>(platform::Utf8Length(arg.StringData())));
    else if (arg.Type() == ftWideString)
        Value.SetInteger(static_cast<std::int32_t>(arg.WideData().size()));
    else
        throw VTblException(2121, {}, {std::string("LENGTH")});
}

void TVTblExprNodeStringFunction::EvaluatePos()
{
    TVellValue needle = Child(0)->Evaluate();
    TVellValue haystack = Child(1)->Evaluate();
    // Errors name the function as the query wrote it, POS or POSITION.
    const std::string name = WrittenName.empty() ? "POS" : WrittenName;
    // Type checks come before the NULL test, so a NULL of a non-text type still raises 2122 or
    // 2123, while type 0 passes.
    if (needle.Type() != 0 && !IsTextValue(needle))
        throw VTblException(2122, {}, {name});
    if (haystack.Type() != 0 && !IsTextValue(haystack))
        throw VTblException(2123, {}, {name});
    if (needle.IsNull() || haystack.IsNull()) {
        Value.SetNull(ftInteger);
        return;
    }
    // When either side is wide, both are compared as wide text and the 1-based result counts
    // 16-bit units.
    if (needle.Type() == ftWideString || haystack.Type() == ftWideString) {
        needle.ConvertTo(ftWideString);
        haystack.ConvertTo(ftWideString);
        std::u16string n = needle.WideData(), h = haystack.WideData();
        // An empty needle is never found and gives 0, not 1.
        std::size_t at = n.empty() ? std::u16string::npos : h.find(n);
        Value.SetInteger(at == std::u16string::npos ? 0 : static_cast<std::int32_t>(at + 1));
        return;
    }
    std::string_view n = needle.StringData(), h = haystack.StringData();
    std::size_t at = n.empty() ? std::string_view::npos : h.find(n);
    // The byte offset from find is passed through Utf8Index before the 1 is added, so a match
    // after multi-byte characters does not report its byte position.
    Value.SetInteger(at == std::string_view::npos ? 0
                                                  : static_cast<std::int32_t>(Utf8Index(h, at) + 1));
}

void TVTblExprNodeStringFunction::EvaluateSubstring()
{
    TVellValue text = Child(0)->Evaluate();
    // The text's type is checked before the start argument is evaluated.
    if (text.Type() != 0 && !IsTextValue(text))
        throw VTblException(2125, {}, {std::string("SUBSTRING")});
    const TVellValue& startValue = Child(1)->Evaluate();
    if (text.IsNull() || startValue.IsNull()) {
        Value.SetNull(text.Type() == ftWideString ? ftWideString : ftString);
        return;
    }
    const std::int64_t start = startValue.AsInteger();
    // -1 marks an absent length; hasLength, not this value, decides which slice is taken.
    std::int64_t length = -1;
    bool hasLength = Children.size() > 2;
    if (hasLength) {
        const TVellValue& lengthValue = Child(2)->Evaluate();
        // A NULL length gives a NULL of the text's own type.
        if (lengthValue.IsNull()) {
            Value.SetNull(text.Type());
            return;
        }
        length = lengthValue.AsInteger();
    }
    if (text.Type() == ftWideString) {
        std::u16string s = text.WideData();
        Value.SetWideString(Slice(s, start, hasLength ? length : static_cast<std::int64_t>(s.size())));
    } else {
        // Narrow text is decoded to UTF-32 so start and length count characters, then encoded back
        // to UTF-8.
        std::u32string s = DecodeUtf8(text.StringData());
        Value.SetString(EncodeUtf8(
            Slice(s, start, hasLength ? length : static_cast<std::int64_t>(s.size()))));
    }
}

std::string TVTblExprNodeStringFunction::Text() const
{
    switch (Operator) {
    // Concatenation prints as a parenthesized chain joined by "||", the form the parser reads
    // back.
    case opConcat: return "(" + ChildrenText(" || ") + ")";
    case opLength: return "LENGTH(" + Child(0)->Text() + ")";
    case opPos: return "POS(" + Child(0)->Text() + ", " + Child(1)->Text() + ")";
    case opSubstring: return "SUBSTRING(" + ChildrenText(", ") + ")";
    default: return OperatorName(Operator) + "(" + ChildrenText(", ") + ")";
    }
}

int TVTblExprNodeStringFunction::ResultWidth() const
{
    if (Operator == opConcat) {
        // Concatenation width is the sum of each part's PartWidth, doubled when the result is
        // wide.
        int width = 0;
        for (const auto& child : Children)
            width += PartWidth(*child);
        return ResultType() == ftWideString ? 2 * width : width;
    }
    // LENGTH and POS return integers, so they report width 0.
    if (Operator == opLength || Operator == opPos)
        return 0;
    // A function of one string keeps at most its argument's width.
    return Child(0)->ResultWidth();
}

std::uint8_t TVTblExprNodeStringFunction::ResultType() const
{
    if (Operator == opLength || Operator == opPos)
        return ftInteger;
    // Concatenation takes its type from the base-class rule over its children; other string
    // functions keep their first argument's type.
    if (Operator == opConcat)
        return TVTblExprNode::ResultType();
    return Child(0)->ResultType();
}

// ---------------------------------------------------------------- aggregates

void TVTblExprNodeAggregated::ResetAggregates()
{
    // SUM starts from a typed NULL, so a group without any non-null row sums to a NULL of the
    // result type.
    running_.Clear();
    if (Operator == opAggSum)
        running_.SetNull(ResultType());
    count_ = 0;
}

// Called once per row after ResetAggregates. COUNT(*) counts every row without evaluating its
// argument.
void TVTblExprNodeAggregated::AccumulateRow()
{
    if (Operator == opAggCountAll) {
        ++count_;
        return;
    }
    const TVellValue& v = Child(0)->Evaluate();
    // NULLs are skipped by every other aggregate, so COUNT(col) counts only non-null values and
    // AVG divides by that count.
    if (v.IsNull())
        return;
    switch (Operator) {
    case opAggSum:
    case opAggAvg: {
        if (!IsNumericType(v.Type()))
            throw VTblException(2109, {}, {std::string(Operator == opAggSum ? "sum" : "avg")});
        TVellValue term(v);
        // Whole numbers add up as 64-bit values, so a long column cannot wrap.
        if (IsIntegerType(term.Type()))
            term.ConvertTo(ftLargeint);
        running_.Add(term, true);
        ++count_;
        break;
    }
    case opAggCount:
        ++count_;
        break;
    case opAggMin:
    case opAggMax: {
        // The first non-null value is taken as it is. A later value replaces it only when strictly
        // smaller for MIN or larger for MAX, so among equal values the earliest is kept.
        int c = running_.IsNull() ? crLess : TVellValue::Compare(v, running_);
        if (running_.IsNull() || (Operator == opAggMin ? c == crLess : c == crGreater))
            running_ = v;
        break;
    }
    default:
        UnknownOperator();
    }
}

// Read after the group's rows have been accumulated, to turn the running state into the result.
const TVellValue& TVTblExprNodeAggregated::Evaluate()
{
    switch (Operator) {
    case opAggCount:
    case opAggCountAll:
        Value.SetInteger(count_);
        break;
    case opAggAvg:
        // AVG is NULL when no non-null value was seen. Otherwise the running sum is divided by the
        // count, so 1, 2 and 4 give 7 divided by 3.
        if (running_.IsNull() || count_ == 0) {
            Value.SetNull(ftFloat);
        } else {
            Value = running_;
            TVellValue n;
            n.SetInteger(count_);
            Value.Divide(n);
        }
        break;
    case opAggSum:
    case opAggMin:
    case opAggMax:
        Value = running_;
        // An empty MIN, MAX or SUM still gets a NULL of the declared result type, so the column
        // keeps one type in every group.
        if (Value.IsNull())
            Value.SetNull(ResultType());
        break;
    default:
        UnknownOperator();
    }
    return Value;
}

std::string TVTblExprNodeAggregated::Text() const
{
    if (Operator == opAggCountAll)
        return "COUNT(*)";
    return OperatorName(Operator) + (Distinct ? "(DISTINCT " : "(") + Child(0)->Text() + ")";
}

std::uint8_t TVTblExprNodeAggregated::ResultType() const
{
    switch (Operator) {
    case opAggSum: {
        std::uint8_t t = Child(0)->ResultType();
        // FLOAT and CURRENCY sums keep their type. Any other argument type sums as LARGEINT,
        // matching the 64-bit accumulation in AccumulateRow.
        return t == ftFloat || t == ftCurrency ? t : std::uint8_t{ftLargeint};
    }
    case opAggAvg: return ftFloat;
    case opAggMin:
    case opAggMax: return Child(0)->ResultType();
    // COUNT and COUNT(*) return INTEGER.
    default: return ftInteger;
    }
}

// ---------------------------------------------------------------- date functions

const TVellValue& TVTblExprNodeDateFunction::Evaluate()
{
    switch (Operator) {
    // NOW, CURRENT_DATE and CURRENT_TIME read the clock on each evaluation, so rows evaluated at
    // different moments can get different values.
    case opNow: Value.SetDateTime(platform::NowCalendar()); break;
    case opCurrentDate: Value.SetDate(platform::NowCalendar()); break;
    case opCurrentTime: Value.SetTime(platform::NowCalendar()); break;
    case opToDate: {
        TVellValue text = Child(0)->Evaluate();
        if (text.IsNull()) {
            Value.SetNull(ftDateTime);
            break;
        }
        // TODATE converts any argument to string and parses it with the Formater's format.
        text.ConvertTo(ftString);
        Value.SetDateTime(Formater.ParseDate(text.StringData()));
        break;
    }
    case opToString: {
        TVellValue date = Child(0)->Evaluate();
        if (date.IsNull()) {
            Value.SetNull(ftString);
            break;
        }
        // TOSTRING converts a non-date argument to DATETIME before formatting.
        if (!IsDateType(date.Type()))
            date.ConvertTo(ftDateTime);
        Value.SetString(Formater.FormatDate(date.CalendarValue()));
        break;
    }
    default:
        UnknownOperator();
    }
    return Value;
}

std::string TVTblExprNodeDateFunction::Text() const
{
    switch (Operator) {
    case opNow: return "SYSDATE";
    case opCurrentDate: return "CURRENT_DATE";
    case opCurrentTime: return "CURRENT_TIME";
    // The format is printed in quotes as the second argument, matching how the parser reads TODATE
    // and TOSTRING.
    case opToDate: return "TODATE(" + Child(0)->Text() + ", '" + Formater.Format() + "')";
    case opToString: return "TOSTRING(" + Child(0)->Text() + ", '" + Formater.Format() + "')";
    default: return "unknown";
    }
}

int TVTblExprNodeDateFunction::ResultWidth() const
{
    // Only TOSTRING has a width, which comes from its format; the date-valued functions report 0.
    return Operator == opToString ? Formater.Width() : 0;
}

std::uint8_t TVTblExprNodeDateFunction::ResultType() const
{
    switch (Operator) {
    case opCurrentDate: return ftDate;
    case opCurrentTime: return ftTime;
    case opToString: return ftString;
    default: return ftDateTime;
    }
}

// ---------------------------------------------------------------- CAST and LASTAUTOINC

const TVellValue& TVTblExprNodeCast::Evaluate()
{
    Value = Child(0)->Evaluate();
    // Any conversion failure surfaces from ConvertTo; CAST adds no handling of its own.
    Value.ConvertTo(TargetType);
    return Value;
}

std::string TVTblExprNodeCast::Text() const
{
    // The type as the query wrote it is preferred; TypeName is used only when none was kept.
    return "CAST(" + Child(0)->Text() + " AS " + (TypeText.empty() ? TypeName(TargetType) : TypeText) + ")";
}

const TVellValue& TVTblExprNodeSystem::Evaluate()
{
    // Without expression services LASTAUTOINC fails with 1070 when it is evaluated, not when it is
    // parsed.
    if (!Services)
        throw VTblException(1070);
    Value.SetInteger(Services->LastAutoInc(TableName, Password, InMemory));
    return Value;
}

std::string TVTblExprNodeSystem::Text() const
{
    return "LASTAUTOINC(" + std::string(InMemory ? "MEMORY " : "") + TableName + ")";
}

} // namespace filomark
