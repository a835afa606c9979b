/*
 * Compiles filter text by recursive descent into a flat list of operations in written order:
 * conditions plus AND, OR, NOT and bracket markers, which TSearchParser's OneOr, OneAnd and
 * OneFactor walk back in the same grammar. OrExpression, AndExpression and Factor read the text
 * through pos_. Each condition gets its value image from PrepareValueBuffer while it is compiled,
 * so field types and values are checked at compile time. The target vector is reused: Run counts
 * from zero and returns how many entries are valid, and entries past that count are left over from
 * earlier use.
 */
#include "sql/filters/TSearchCompiler.h"

#include "errors/Exception.h"
#include "platform/Locale.h"
#include "sql/filters/FilterValueBuffer.h"
#include "sql/filters/TSearchParser.h"
#include "storage/TVellDataManager.h"

#include <cctype>

namespace filomark {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string Trim(const std::string& text)
{
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

const std::vector<std::string>& SearchOperatorTexts()
{
    // The position in this list is the operator code that Operator() returns and that Condition
    // compares with soIsNull and soIsNotNull. Two-character operators come before "<" and ">", so
    // "<=" is not read as "<" followed by a value "=".
    static const std::vector<std::string> texts = {"=",    "<>",       "<=",      ">=",         "<",
                                                   ">",    "like",     "not like", "is null",   "is not null"};
    return texts;
}

TSearchCompiler::TSearchCompiler(TVellDataManager& table, const std::string& text, std::uint8_t options,
                                 std::vector<TSearchOperation>& target)
    : table_(table), text_(text), options_(options), target_(target)
{
}

std::int32_t TSearchCompiler::Run()
{
    count_ = 0;
    pos_ = 0;
    // Blank text compiles to zero operations.
    if (Trim(text_).empty())
        return 0;
    OrExpression();
    // One stray character is tolerated at the end (historically the closing
    // quote of a final string value stood there).
    const std::string rest = Unread();
    // The leftover is measured in UTF-8 characters after trimming: "a = 1 )" is accepted, but "a =
    // 1 xx" is not.
    if (platform::Utf8Length(Trim(rest)) > 1)
        throw EEngineError("End of line expected, but \"" + rest + "\" found");
    return count_;
}

// Skips blanks in the text and in the pattern, compares letters without
// regard to case; moves on only when the whole pattern matched.
bool TSearchCompiler::Match(const char* pattern)
{
    // Works on a local position, so a failed match leaves pos_ where it was; "is null" thus also
    // matches "IS   NULL" or "isnull".
    std::size_t at = pos_;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (IsBlank(*p))
            continue;
        while (at < text_.size() && IsBlank(text_[at]))
            ++at;
        if (at >= text_.size() || Lower(text_[at]) != Lower(*p))
            return false;
        ++at;
    }
    pos_ = at;
    return true;
}

std::string TSearchCompiler::Unread() const
{
    return pos_ < text_.size() ? text_.substr(pos_) : std::string();
}

void TSearchCompiler::SkipBlanks()
{
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

TSearchOperation& TSearchCompiler::Append(TSearchKind kind)
{
    // The vector grows with room to spare so most conditions need no resize. A resize moves the
    // entries, so a reference returned by an earlier Append must not be used after a later one.
    if (static_cast<std::size_t>(count_) >= target_.size())
        target_.resize(static_cast<std::size_t>(count_) + 1 + text_.size() / 2);
    TSearchOperation& op = target_[static_cast<std::size_t>(count_++)];
    // Reused entries are reset so nothing from an earlier compile leaks into this one; for
    // conditions, KeyPart is reset later by PrepareValueBuffer.
    op.Kind = kind;
    op.FieldNo = 0;
    op.FieldName.clear();
    op.Operator = soEqual;
    op.Partial = false;
    op.NullTest = false;
    op.Value.clear();
    op.Pattern.clear();
    op.WidePattern.clear();
    return op;
}

void TSearchCompiler::OrExpression()
{
    AndExpression();
    while (Match("or")) {
        Append(skOr);
        AndExpression();
    }
}

void TSearchCompiler::AndExpression()
{
    Factor();
    while (Match("and")) {
        Append(skAnd);
        Factor();
    }
}

void TSearchCompiler::Factor()
{
    if (Match("not")) {
        Append(skNot);
        Factor();
        return;
    }
    if (Match("(")) {
        const std::int32_t open = count_;
        Append(skOpenBracket);
        OrExpression();
        if (!Match(")"))
            throw EEngineError("Closing bracket \")\" expected, but \"" + Unread() + "\" found");
        // For example, "(a = 1)" leaves [open, condition]; the swap moves the condition into the
        // open bracket's slot and the count drops, so the stale bracket lies past count_.
        if (count_ == open + 2 && target_[static_cast<std::size_t>(open + 1)].Kind == skCondition) {
            // Brackets around one condition carry nothing: the condition
            // takes the open bracket's place.
            std::swap(target_[static_cast<std::size_t>(open)], target_[static_cast<std::size_t>(open + 1)]);
            --count_;
        } else {
            Append(skCloseBracket);
        }
        return;
    }
    Condition();
}

void TSearchCompiler::Condition()
{
    const std::string name = FieldName();
    const std::int32_t fieldNo = table_.InternalGetFieldNo(name, true);
    const std::uint8_t op = Operator();

    std::string value;
    bool isString = false;
    // IS NULL and IS NOT NULL take no value, so an empty text is passed on.
    if (op != soIsNull && op != soIsNotNull)
        value = Value(isString);

    TSearchOperation& entry = Append(skCondition);
    entry.FieldNo = fieldNo;
    entry.FieldName = name;
    entry.Operator = op;
    entry.NullTest = op == soIsNull || op == soIsNotNull;
    // Only quoted values compare partially, and never under foNoPartialCompare. An empty quoted
    // value turns = into IS NULL and <> into IS NOT NULL; a trailing * is dropped, so 'Ab*'
    // compares with "Ab".
    if (isString && (options_ & TSearchParser::foNoPartialCompare) == 0) {
        entry.Partial = true;
        if (value.empty() && op == soEqual) {
            entry.Operator = soIsNull;
            entry.NullTest = true;
        } else if (value.empty() && op == soNotEqual) {
            entry.Operator = soIsNotNull;
            entry.NullTest = true;
        } else if (!value.empty() && value.back() == '*') {
            value.pop_back();
        }
    }
    PrepareValueBuffer(table_, entry, value, (options_ & TSearchParser::foCaseInsensitive) != 0);
}

std::string TSearchCompiler::FieldName()
{
    SkipBlanks();
    // A bracketed name may hold any character but ']' and is trimmed: "[ Unit Price ]" gives "Unit
    // Price".
    if (pos_ < text_.size() && text_[pos_] == '[') {
        const std::size_t close = text_.find(']', pos_ + 1);
        if (close == std::string::npos)
            throw EEngineError("Closing square bracket \"]\" expected, but not found in \"" + Unread() + "\"");
        const std::string content = text_.substr(pos_ + 1, close - pos_ - 1);
        const std::string name = Trim(content);
        if (name.empty())
            throw EEngineError("Invalid field name \"" + content + "\"");
        pos_ = close + 1;
        return name;
    }
    // A bare name runs over letters, digits and underscores and may come out empty.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsNameChar(text_[pos_]))
        ++pos_;
    return text_.substr(start, pos_ - start);
}

std::uint8_t TSearchCompiler::Operator()
{
    const auto& texts = SearchOperatorTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (Match(texts[i].c_str()))
            return static_cast<std::uint8_t>(i);
    throw EEngineError("Operator expected, but \"" + Unread() + "\"  found");
}

std::string TSearchCompiler::Value(bool& isString)
{
    SkipBlanks();
    isString = false;
    const char first = pos_ < text_.size() ? text_[pos_] : '\0';
    if (first == '\'' || first == '"') {
        isString = true;
        return QuotedString();
    }
    // A value starting with t or f must be the word true or false, in any case; the written
    // letters are kept, and SameLetters reads them later.
    if (first == 't' || first == 'T' || first == 'f' || first == 'F') {
        for (const char* word : {"true", "false"}) {
            const std::size_t n = std::char_traits<char>::length(word);
            // Guards the comparison from reading past the end of the text.
            if (text_.size() - pos_ >= n) {
                bool same = true;
                for (std::size_t i = 0; i < n && same; ++i)
                    same = Lower(text_[pos_ + i]) == word[i];
                if (same) {
                    const std::string written = text_.substr(pos_, n);
                    pos_ += n;
                    return written;
                }
            }
        }
        throw EEngineError("Unexpected meet of \"" + Unread() + "\"  found");
    }
    // A number is a run of digits, signs and the locale's decimal separator, checked only later by
    // ParseInteger or ParseFloat. With ',' as separator, "1,5" is read whole and "1.5" stops at
    // '.'.
    const char separator = platform::Locale::Current().Settings().DecimalSeparator;
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           ((text_[pos_] >= '0' && text_[pos_] <= '9') || text_[pos_] == separator || text_[pos_] == '+' ||
            text_[pos_] == '-'))
        ++pos_;
    if (pos_ == start)
        throw EEngineError("Number expected, but \"" + Unread() + "\"  found");
    return text_.substr(start, pos_ - start);
}

// A doubled quote inside stands for one quote character.
std::string TSearchCompiler::QuotedString()
{
    const std::size_t opening = pos_;
    const char quote = text_[pos_++];
    std::string collected;
    for (;;) {
        // Reaching the end without the closing quote fails. Only the quote kind that opened the
        // string closes it, so "it's" is read as it's.
        if (pos_ >= text_.size())
            throw EEngineError("Unterminated string " + collected + text_.substr(opening));
        const char c = text_[pos_];
        if (c == quote) {
            // For example, 'O''Neil' gives O'Neil.
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                collected.push_back(quote);
                pos_ += 2;
                continue;
            }
            ++pos_;
            return collected;
        }
        collected.push_back(c);
        ++pos_;
    }
}

} // namespace filomark
