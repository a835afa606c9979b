#include "ScriptSplitter.h"

namespace filomark::shell {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads SQL text as the lexer does, one character at a time, reporting where
// statements end and what is outside strings and comments.
class SqlScanner {
public:
    explicit SqlScanner(std::string_view text) : text_(text) {}

    enum class Event { Content, Blank, Comment, Quoted, Semicolon };

    bool AtEnd() const { return i_ >= text_.size(); }
    std::size_t Position() const { return i_; }
    // At the start of a line, outside any string or comment.
    bool AtLineStart() const { return i_ == 0 || text_[i_ - 1] == '\n'; }

    // Consumes one unit: a character, a whole comment or a whole quoted text.
    Event Step()
    {
        const char c = text_[i_];
        const char next = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
        if (c == '-' && next == '-') {
            while (i_ < text_.size() && text_[i_] != '\n')
                ++i_;
            return Event::Comment;
        }
        if (c == '/' && next == '*') {
            const std::size_t close = text_.find("*/", i_ + 2);
            i_ = close == std::string_view::npos ? text_.size() : close + 2;
            return Event::Comment;
        }
        if (c == '\'' || c == '"' || c == '[') {
            const char closer = c == '[' ? ']' : c;
            ++i_;
            while (i_ < text_.size()) {
                if (text_[i_++] != closer)
                    continue;
                if (i_ < text_.size() && text_[i_] == closer) {
                    ++i_;
                    continue;
                }
                break;
            }
            return Event::Quoted;
        }
        ++i_;
        if (c == ';')
            return Event::Semicolon;
        return IsBlank(c) ? Event::Blank : Event::Content;
    }

    void SkipTo(std::size_t position) { i_ = position; }

private:
    std::string_view text_;
    std::size_t i_ = 0;
};

int LineAt(std::string_view text, std::size_t position, int& countedLine, std::size_t& countedTo)
{
    for (; countedTo < position; ++countedTo)
        if (text[countedTo] == '\n')
            ++countedLine;
    return countedLine;
}

// Blanks that put a statement's first character in its column. No line
// breaks: a script of many lines would hold the square of its length, and
// the whole script is parsed with its own line numbers before anything runs,
// so a statement's own parse raises nothing that names a line.
std::string Placement(std::string_view text, std::size_t start)
{
    std::size_t lineStart = text.rfind('\n', start == 0 ? 0 : start - 1);
    lineStart = lineStart == std::string_view::npos || start == 0 ? 0 : lineStart + 1;
    std::size_t columns = 0;
    for (std::size_t k = lineStart; k < start; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80 && text[k] != '\r')
            ++columns;
    return std::string(columns, ' ');
}

// A dot command stands at the start of a line: blanks, then '.'.
bool DotCommandAt(std::string_view text, std::size_t lineStart, std::size_t& lineEnd)
{
    std::size_t k = lineStart;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    if (k >= text.size() || text[k] != '.')
        return false;
    lineEnd = text.find('\n', k);
    if (lineEnd == std::string_view::npos)
        lineEnd = text.size();
    return true;
}

template <typename OnStatement, typename OnDotCommand>
void Scan(std::string_view text, OnStatement onStatement, OnDotCommand onDotCommand)
{
    SqlScanner scanner(text);
    std::size_t contentAt = std::string_view::npos;  // its first character that counts
    while (!scanner.AtEnd()) {
        std::size_t lineEnd = 0;
        if (contentAt == std::string_view::npos && scanner.AtLineStart() &&
            DotCommandAt(text, scanner.Position(), lineEnd)) {
            onDotCommand(scanner.Position(), lineEnd);
            scanner.SkipTo(lineEnd);
            continue;
        }
        const std::size_t at = scanner.Position();
        const SqlScanner::Event event = scanner.Step();
        if (event == SqlScanner::Event::Semicolon) {
            if (contentAt != std::string_view::npos)
                onStatement(contentAt, at);
            contentAt = std::string_view::npos;
        } else if ((event == SqlScanner::Event::Content || event == SqlScanner::Event::Quoted) &&
                   contentAt == std::string_view::npos) {
            contentAt = at;
        }
    }
    if (contentAt != std::string_view::npos)
        onStatement(contentAt, text.size());
}

} // namespace

std::vector<ScriptItem> SplitScript(std::string_view text)
{
    std::vector<ScriptItem> items;
    int line = 1;
    std::size_t countedTo = 0;
    Scan(
        text,
        [&](std::size_t from, std::size_t to) {
            ScriptItem item;
            item.Line = LineAt(text, from, line, countedTo);
            item.Text = Placement(text, from) + std::string(text.substr(from, to - from));
            items.push_back(std::move(item));
        },
        [&](std::size_t from, std::size_t to) {
            ScriptItem item;
            item.ItemKind = ScriptItem::Kind::DotCommand;
            item.Line = LineAt(text, from, line, countedTo);
            std::string_view command = text.substr(from, to - from);
            while (!command.empty() && IsBlank(command.back()))
                command.remove_suffix(1);
            while (!command.empty() && IsBlank(command.front()))
                command.remove_prefix(1);
            item.Text = std::string(command);
            items.push_back(std::move(item));
        });
    return items;
}

std::string SqlOfScript(std::string_view text)
{
    std::string sql(text);
    Scan(
        text, [](std::size_t, std::size_t) {},
        [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                if (sql[k] != '\n')
                    sql[k] = ' ';
        });
    return sql;
}

bool EndsStatement(std::string_view text)
{
    SqlScanner scanner(text);
    bool lastWasSemicolon = false;
    while (!scanner.AtEnd()) {
        const SqlScanner::Event event = scanner.Step();
        if (event == SqlScanner::Event::Semicolon)
            lastWasSemicolon = true;
        else if (event == SqlScanner::Event::Content || event == SqlScanner::Event::Quoted)
            lastWasSemicolon = false;
    }
    // An unterminated string swallows the rest of the text, ';' included.
    return lastWasSemicolon;
}

bool IsBlankSql(std::string_view text)
{
    SqlScanner scanner(text);
    while (!scanner.AtEnd()) {
        const SqlScanner::Event event = scanner.Step();
        if (event != SqlScanner::Event::Blank && event != SqlScanner::Event::Comment)
            return false;
    }
    return true;
}

} // namespace filomark::shell
