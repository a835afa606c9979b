/*
 * Cuts SQL text into commands of tokens in one pass, then serves those tokens through a read
 * cursor. LexerScanner reads one character at a time and builds one pending token. Finish
 * classifies that token, resolves parameter markers, looks it up as a keyword and appends it to
 * the current command. A command is created on its first token; ';' or the end of the text closes
 * it after checking bracket counts and quotes. current_ starts at -1, so NextCommand must be
 * called before any token is read. Past a command's last token, Current returns the command's End
 * token.
 */
#include "sql/lexer/TVellLexer.h"

#include "errors/VTblException.h"
#include "platform/Locale.h"

#include <charconv>
#include <cstring>

namespace filomark {

// True for identifiers that begin with a letter, '_', '@', '#', '$' or a non-ASCII byte; operator
// tokens such as "<=" are identifiers too, but they are not names.
bool TVellToken::IsName() const
{
    if (Kind != tkIdentifier || Text.empty())
        return false;
    auto c = static_cast<unsigned char>(Text[0]);
    return c >= 0x80 || c == '_' || c == '@' || c == '#' || c == '$' ||
           (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNumberKind(std::uint8_t kind) { return kind == tkInteger || kind == tkDecimal; }

// Only ASCII letters change; the bytes of UTF-8 characters pass through unchanged.
std::string Upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string FloatText(double d)
{
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back as the same double, e.g.
    // 2.0 becomes "2"; a failure yields "0".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

} // namespace

// The one-pass scanner: characters in, tokens appended to the lexer's commands.
class LexerScanner {
public:
    LexerScanner(TVellLexer& lexer, std::string_view text) : lexer_(lexer), text_(text) {}

    void Run()
    {
        while (i_ < text_.size()) {
            char c = text_[i_];
            char next = i_ + 1 < text_.size() ? text_[i_ + 1] : '\0';
            if (c == '-' && next == '-') {
                Finish();
                // The newline that ends a line comment is left for the blank branch, which counts
                // the line.
                while (i_ < text_.size() && text_[i_] != '\n')
                    Step();
            } else if (c == '/' && next == '*') {
                Finish();
                Step();
                Step();
                // An unclosed block comment runs silently to the end of the text.
                while (i_ < text_.size() && !(text_[i_] == '*' && i_ + 1 < text_.size() && text_[i_ + 1] == '/'))
                    Step();
                if (i_ < text_.size()) {
                    Step();
                    Step();
                }
            } else if (c == ';') {
                Finish();
                EndCommand();
                Step();
            } else if (IsBlank(c)) {
                Finish();
                Step();
            } else if (c == '\'' || c == '"' || c == '[') {
                Finish();
                ReadQuoted(c);
            } else if (c == '(' || c == ')' || c == ',') {
                Finish();
                SingleCharToken(c);
            } else if (pending_ && !StartsNewToken(c)) {
                Append(c);
            } else {
                Finish();
                StartToken(c);
            }
        }
        Finish();
        EndCommand();
    }

private:
    void Step()
    {
        // Columns count characters: UTF-8 continuation bytes and '\r' do not advance the column,
        // and '\n' moves to column 1 of the next line.
        char c = text_[i_++];
        prev_ = c;
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column_;
        }
    }

    bool PendingIs(const char* text) const { return pending_ && token_.Text == text; }

    bool StartsNewToken(char c)
    {
        // Two-character operators are completed here; a lone '<', '>' or '|'
        // ends before whatever follows it.
        if ((PendingIs("|") && c == '|') || (PendingIs("<") && (c == '=' || c == '>')) ||
            (PendingIs(">") && c == '=')) {
            token_.Text.push_back(c);
            Step();
            Finish();
            return true;  // consumed; the caller must not start a token with c
        }
        if (PendingIs("<") || PendingIs(">") || PendingIs("|"))
            return true;
        // These characters always end the pending token, so "a=b" gives three tokens.
        if (std::strchr("><=/*:|", c))
            return true;
        const bool number = IsNumberKind(token_.Kind);
        // A dot splits "t.f" into "t", "." and "f", but it stays inside a number such as "1.5".
        if (c == '.' && !number)
            return true;
        if (token_.Kind == tkPoint && !IsDigit(c))
            return true;
        if ((c == '+' || c == '-') && token_.Kind == tkIdentifier)
            return true;
        // A sign right after e or E stays in the number, so "1e-5" is one token, while "1-5"
        // splits.
        if ((c == '+' || c == '-') && number && prev_ != 'e' && prev_ != 'E')
            return true;
        return false;
    }

    void Append(char c)
    {
        // Inside a number only digits, '.', 'e', 'E' and signs may follow, so "12abc" raises 44 at
        // 'a' with that character, its line and its column.
        if (IsNumberKind(token_.Kind) && !IsDigit(c) && c != '.' && c != 'e' && c != 'E' &&
            c != '+' && c != '-') {
            // The whole UTF-8 character names the bad symbol.
            std::size_t length = 1;
            while (i_ + length < text_.size() &&
                   (static_cast<unsigned char>(text_[i_ + length]) & 0xC0) == 0x80)
                ++length;
            throw VTblException(44, {}, {std::string(text_.substr(i_, length)),
                                         std::int64_t{line_}, std::int64_t{column_}});
        }
        // A point token followed by a digit becomes a number, e.g. ".5", which Finish then marks
        // as decimal.
        if (token_.Kind == tkPoint)
            token_.Kind = tkInteger;  // ".5"
        token_.Text.push_back(c);
        Step();
    }

    void Begin(std::uint8_t kind)
    {
        token_ = TVellToken();
        token_.Kind = kind;
        token_.Line = line_;
        token_.Column = column_;
        pending_ = true;
    }

    void StartToken(char c)
    {
        // Completing an operator has already stepped past c, so this returns unless the next
        // character is again c, as in "<==", where the second '=' starts its own token.
        if (i_ >= text_.size() || text_[i_] != c)
            return;  // the character was consumed completing an operator
        // Digits start integers and '.' starts a point token; anything else, including operators
        // and ':', starts an identifier-kind token.
        Begin(IsDigit(c) ? tkInteger : (c == '.' ? tkPoint : tkIdentifier));
        token_.Text.push_back(c);
        Step();
        // These are single-character tokens; '<', '>' and '|' stay pending so that StartsNewToken
        // can complete them.
        if (std::strchr("+-*/=", c))
            Finish();
    }

    void SingleCharToken(char c)
    {
        Begin(c == '(' ? tkOpen : (c == ')' ? tkClose : tkComma));
        token_.Text.push_back(c);
        // Only counts and last positions are kept, so order is not checked: ")(" balances.
        if (c == '(') {
            ++opens_;
            lastOpenLine_ = line_;
            lastOpenColumn_ = column_;
        } else if (c == ')') {
            ++closes_;
            lastCloseLine_ = line_;
            lastCloseColumn_ = column_;
        }
        Step();
        Finish();
    }

    void ReadQuoted(char opener)
    {
        // Inside quotes a doubled closer stands for one closer, e.g. 'it''s' reads as it's; the
        // delimiters are not kept in Text.
        const char closer = opener == '[' ? ']' : opener;
        Begin(opener == '[' ? tkBracketed : tkString);
        Step();
        while (true) {
            // An unclosed quote still yields a token with what was read; the error is raised when
            // the command ends, at the quote's start.
            if (i_ >= text_.size()) {
                unterminatedLine_ = token_.Line;
                unterminatedColumn_ = token_.Column;
                Finish();
                return;
            }
            char c = text_[i_];
            if (c == closer) {
                Step();
                if (i_ < text_.size() && text_[i_] == closer) {
                    token_.Text.push_back(closer);
                    Step();
                    continue;
                }
                Finish();
                return;
            }
            token_.Text.push_back(c);
            Step();
        }
    }

    void Finish()
    {
        if (!pending_)
            return;
        pending_ = false;
        TVellToken& t = token_;
        if (t.Kind == tkInteger &&
            t.Text.find_first_of(".eE") != std::string::npos)
            t.Kind = tkDecimal;
        // A lone ":" is not a marker. Resolution runs before the keyword lookup, so the "NULL",
        // "true" and "false" texts it produces can still become keywords.
        if (t.Kind == tkIdentifier && t.Text.size() > 1 && t.Text[0] == ':')
            ResolveParameter(t);
        if (t.Kind == tkIdentifier) {
            int position = FindKeyword(Upper(t.Text));
            // Only a positive position makes the token a keyword; the position goes into the
            // one-byte Keyword field.
            if (position > 0) {
                t.Kind = tkKeyword;
                t.Keyword = static_cast<std::uint8_t>(position);
            }
        }
        // Commands are created on their first token, so ";;" or a text of only comments adds none.
        if (!inCommand_) {
            lexer_.commands_.emplace_back();
            inCommand_ = true;
        }
        lexer_.commands_.back().Tokens.push_back(std::move(t));
    }

    void ResolveParameter(TVellToken& t)
    {
        std::string name = t.Text.substr(1);
        TVellValue value;
        // With no parameter source, or with an unknown name, the marker stays a tkParameter token
        // holding the bare name.
        if (!lexer_.params_ || !lexer_.params_->FindParam(name, value)) {
            t.Kind = tkParameter;
            t.Text = name;
            return;
        }
        if (value.IsNull()) {
            // A parameter without a value stands for NULL, whatever its type.
            t.Kind = tkIdentifier;
            t.Text = "NULL";
            return;
        }
        // Dates and times become strings in the format of the current platform locale.
        const auto& locale = platform::Locale::Current();
        switch (value.Type()) {
        case ftString:
            t.Kind = tkString;
            t.Text = std::string(value.StringData());
            break;
        case ftDate:
            t.Kind = tkString;
            t.Text = locale.DateToStr(value.CalendarValue());
            break;
        case ftTime:
            t.Kind = tkString;
            t.Text = locale.TimeToStr(value.CalendarValue());
            break;
        case ftDateTime:
            t.Kind = tkString;
            t.Text = locale.DateTimeToStr(value.CalendarValue());
            break;
        case ftWideString:
            t.Kind = tkString;
            t.WideText = value.WideData();
            t.IsWide = true;
            t.Text = platform::Utf16ToUtf8(t.WideText);
            break;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc:
        case ftLargeint:
            t.Kind = tkInteger;
            t.Text = std::to_string(value.IntegerData());
            break;
        case ftFloat:
        case ftCurrency:
            t.Kind = tkDecimal;
            t.Text = FloatText(value.FloatData());
            // Keeps the token decimal when FloatText drops the point: 2.0 gives "2", then "2.0";
            // "1e+20" is kept as it is.
            if (t.Text.find_first_of(".eE") == std::string::npos)
                t.Text += ".0";
            break;
        case ftBoolean:
            t.Kind = tkIdentifier;
            t.Text = value.IntegerData() ? "true" : "false";
            break;
        default: {
            TVellValue text(value);
            try {
                // Any other type is converted to text; when the conversion raises, the token
                // becomes an empty identifier.
                text.ConvertTo(ftString);
                t.Text = std::string(text.StringData());
            } catch (const VTblException&) {
                t.Text.clear();
            }
            t.Kind = tkIdentifier;
            break;
        }
        }
    }

    void EndCommand()
    {
        // Checked in this order: more '(' (1), more ')' (2), then an unterminated quote (3), each
        // with its recorded line and column.
        if (opens_ > closes_)
            throw VTblException(1, {}, {std::int64_t{lastOpenLine_}, std::int64_t{lastOpenColumn_}});
        if (closes_ > opens_)
            throw VTblException(2, {}, {std::int64_t{lastCloseLine_}, std::int64_t{lastCloseColumn_}});
        if (unterminatedLine_ > 0)
            throw VTblException(3, {}, {std::int64_t{unterminatedLine_},
                                        std::int64_t{unterminatedColumn_}});
        opens_ = closes_ = 0;
        if (inCommand_) {
            auto& command = lexer_.commands_.back();
            const TVellToken& last = command.Tokens.back();
            command.End.Line = last.Line;
            // The end position is just past the last token's text, counted in characters.
            command.End.Column = last.Column + static_cast<int>(platform::Utf8Length(last.Text));
        }
        inCommand_ = false;
    }

    TVellLexer& lexer_;
    std::string_view text_;
    std::size_t i_ = 0;
    int line_ = 1;
    int column_ = 1;
    char prev_ = '\0';
    bool pending_ = false;
    bool inCommand_ = false;
    TVellToken token_;
    int opens_ = 0, closes_ = 0;
    int lastOpenLine_ = 0, lastOpenColumn_ = 0, lastCloseLine_ = 0, lastCloseColumn_ = 0;
    int unterminatedLine_ = 0, unterminatedColumn_ = 0;
};

TVellLexer::TVellLexer(std::string_view text, const IParamSource* params) : params_(params)
{
    // All scanning happens here, so lexical errors come out of the constructor.
    LexerScanner(*this, text).Run();
}

TVellLexer::TVellLexer(std::vector<TVellToken> command)
{
    // An empty vector gives a lexer with no commands; otherwise End takes the start column of the
    // last token.
    if (command.empty())
        return;
    commands_.emplace_back();
    commands_.back().Tokens = std::move(command);
    const TVellToken& last = commands_.back().Tokens.back();
    commands_.back().End.Line = last.Line;
    commands_.back().End.Column = last.Column;
}

bool TVellLexer::NextCommand()
{
    if (current_ + 1 >= CommandCount())
        return false;
    ++current_;
    commands_[current_].Position = 0;
    return true;
}

TVellLexer::Command& TVellLexer::CurrentCommandRef()
{
    return commands_[static_cast<std::size_t>(current_)];
}

const TVellLexer::Command& TVellLexer::CurrentCommandRef() const
{
    return commands_[static_cast<std::size_t>(current_)];
}

const std::vector<TVellToken>& TVellLexer::Tokens() const
{
    static const std::vector<TVellToken> none;
    return current_ < 0 ? none : CurrentCommandRef().Tokens;
}

const TVellToken& TVellLexer::Current() const
{
    static const TVellToken none;
    if (current_ < 0 || current_ >= CommandCount())
        return none;
    const Command& c = CurrentCommandRef();
    // Reading past the last token yields End, which carries only the end position.
    if (c.Position >= static_cast<int>(c.Tokens.size()))
        return c.End;
    return c.Tokens[static_cast<std::size_t>(c.Position)];
}

bool TVellLexer::CurrentToken(TVellToken& token) const
{
    token = Current();
    return token.Kind != tkNone;
}

const TVellToken& TVellLexer::PeekToken() const
{
    static const TVellToken none;
    if (current_ < 0 || current_ >= CommandCount())
        return none;
    const Command& c = CurrentCommandRef();
    if (c.Position + 1 >= static_cast<int>(c.Tokens.size()))
        return c.End;
    return c.Tokens[static_cast<std::size_t>(c.Position + 1)];
}

bool TVellLexer::Peek(TVellToken& token) const
{
    token = PeekToken();
    return token.Kind != tkNone;
}

const TVellToken& TVellLexer::Advance()
{
    if (current_ >= 0 && current_ < CommandCount()) {
        Command& c = CurrentCommandRef();
        // Stops at the end, so repeated calls keep returning End.
        if (c.Position < static_cast<int>(c.Tokens.size()))
            ++c.Position;
    }
    return Current();
}

int TVellLexer::Position() const
{
    return current_ < 0 ? 0 : CurrentCommandRef().Position;
}

void TVellLexer::SetPosition(int position)
{
    // There is no range check here; Current treats any position at or past the end as the end.
    if (current_ >= 0)
        CurrentCommandRef().Position = position;
}

int TVellLexer::EndLine() const
{
    return current_ < 0 ? 1 : CurrentCommandRef().End.Line;
}

void TVellLexer::EnterNesting()
{
    // Raises before counting, so a TNestingGuard whose constructor throws leaves the count
    // unchanged, and its destructor never runs.
    if (nesting_ >= kMaxNesting) {
        const TVellToken& t = Current();
        throw ENestingTooDeep(1090, {}, {t.Text, std::int64_t{t.Line}, std::int64_t{t.Column}});
    }
    ++nesting_;
}

const TVellToken& TVellLexer::Expect(TokenKinds kinds, int code, bool required)
{
    // The check applies to the token after the current one, because Advance moves first.
    const TVellToken& t = Advance();
    if (t.Kind == tkNone) {
        if (required)
            throw VTblException(1008, {}, {std::int64_t{EndLine()}});
        return t;
    }
    if ((kinds & KindBit(t.Kind)) == 0)
        throw VTblException(code, {}, {t.Text, std::int64_t{t.Line}, std::int64_t{t.Column}});
    return t;
}

} // namespace filomark
