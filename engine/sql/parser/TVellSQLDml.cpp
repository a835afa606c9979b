/*
 * Parses INSERT, UPDATE and DELETE. INSERT is read directly. UPDATE and DELETE are rewritten into
 * the token list of an equivalent SELECT, which is given its own lexer and parsed by
 * TVellSQLSelect, so the table and WHERE part reuse the query parser. Each rewriting statement
 * consumes every remaining token of the outer command and keeps the new lexer its Select reads
 * from.
 */
#include "sql/parser/TVellSQLDml.h"

#include "errors/VTblException.h"

namespace filomark {

namespace {

// Synthetic tokens take the line and column of a real token, so an error in the rewritten query
// points into the user's text.
TVellToken MakeToken(std::uint8_t kind, const std::string& text, const TVellToken& at,
                     std::uint8_t keyword = kwAny)
{
    TVellToken t;
    t.Kind = kind;
    t.Keyword = keyword;
    t.Text = text;
    t.Line = at.Line;
    t.Column = at.Column;
    return t;
}

} // namespace

// ---------------------------------------------------------------- INSERT

TVellSQLInsert::TVellSQLInsert(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    if (!Advance().IsKeyword(kwINTO))
        RaiseAtToken(2071, Current());
    Advance();
    int tableCode = 2072;
    // MEMORY is a prefix only when a non-keyword name follows; in INSERT INTO Memory VALUES ... it
    // is the table name itself.
    if (IsKeyword(kwMEMORY) && IsAnyName(lexer_.PeekToken()) &&
        lexer_.PeekToken().Kind != tkKeyword) {
        InMemory = true;
        tableCode = 2150;
        Advance();
    }
    if (!IsAnyName(Current()))
        RaiseAtToken(tableCode, Current());
    TableName = Current().Text;
    Advance();
    if (IsKeyword(kwPASSWORD)) {
        if (Advance().Kind != tkString)
            RaiseAtToken(2080, Current());
        Password = Current().Text;
        Advance();
    }
    // '(' starts a column list unless SELECT follows, in which case it opens a parenthesised query
    // handled below.
    if (Current().Kind == tkOpen && !lexer_.PeekToken().IsKeyword(kwSELECT)) {
        while (true) {
            const TVellToken& column = Advance();
            if (!IsNameOrBracketed(column) && column.Kind != tkString)
                RaiseAtToken(2156, column);
            Columns.push_back(column.Text);
            const TVellToken& after = Advance();
            if (after.Kind == tkClose)
                break;
            if (after.Kind != tkComma)
                RaiseAtToken(2074, after);
        }
        Advance();
    }
    if (IsKeyword(kwVALUES)) {
        if (Advance().Kind != tkOpen)
            RaiseAtToken(2077, Current());
        Advance();
        while (true) {
            TVTblExpression value;
            if (!value.ParseValue(lexer_))
                RaiseAtToken(1090, Current());
            Values.push_back(std::move(value));
            if (Current().Kind == tkClose)
                break;
            if (Current().Kind != tkComma)
                RaiseExpected(1044, ", or )", Current());
            Advance();
        }
        Advance();
    } else if (IsKeyword(kwSELECT) || Current().Kind == tkOpen) {
        // Passing false leaves the end check to this constructor, so leftovers report 2068 rather
        // than 1006.
        Query = std::make_unique<TVellSQLUnion>(lexer_, false);
    } else {
        RaiseHere(2068, 2079);
    }
    ExpectEnd(2068);
}

// ---------------------------------------------------------------- UPDATE

TVellSQLUpdate::TVellSQLUpdate(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    const TVellToken& updateToken = Current();
    Advance();
    int tableCode = 2083;
    std::vector<TVellToken> select;
    // The rewritten query is built in two halves. select holds 'select' and the assigned columns;
    // from holds 'from', the table reference and any PASSWORD clause. The halves are joined once
    // the SET list is read.
    select.push_back(MakeToken(tkKeyword, "select", updateToken, kwSELECT));
    std::vector<TVellToken> from;
    from.push_back(MakeToken(tkKeyword, "from", updateToken, kwFROM));
    if (IsKeyword(kwMEMORY) && IsAnyName(lexer_.PeekToken()) &&
        lexer_.PeekToken().Kind != tkKeyword) {
        InMemory = true;
        tableCode = 2151;
        from.push_back(Current());
        Advance();
    }
    if (!IsAnyName(Current()))
        RaiseAtToken(tableCode, Current());
    TableName = Current().Text;
    from.push_back(Current());
    Advance();
    if (IsKeyword(kwPASSWORD)) {
        from.push_back(Current());
        if (Advance().Kind != tkString)
            RaiseAtToken(2084, Current());
        Password = Current().Text;
        from.push_back(Current());
        Advance();
    }
    if (!IsKeyword(kwSET))
        RaiseAtToken(2085, Current());
    Advance();
    while (true) {
        if (AtEnd())
            RaiseEnd(2087);
        const TVellToken& column = Current();
        if (!IsAnyName(column))
            RaiseAtToken(1009, column);
        TVellAssignment assignment;
        assignment.Column = column.Text;
        // The column is read back as a field, whatever kind of name it was.
        if (select.size() > 1)
            select.push_back(MakeToken(tkComma, ",", column));
        select.push_back(MakeToken(tkBracketed, column.Text, column));
        if (!Advance().IsOperator("="))
            RaiseAtToken(2086, Current());
        Advance();
        if (!assignment.Expression.ParseValue(lexer_))
            RaiseAtToken(1090, Current());
        Assignments.push_back(std::move(assignment));
        if (Current().Kind == tkComma) {
            Advance();
            continue;
        }
        // Only the end or WHERE may follow the last assignment; the WHERE token itself is left for
        // the SELECT.
        if (AtEnd() || IsKeyword(kwWHERE))
            break;
        RaiseExpected(2088, ", or WHERE", Current());
    }
    // Example: UPDATE t SET a = 1, b = 2 WHERE c > 0 becomes select [a] , [b] from t WHERE c > 0,
    // with the tail copied from the current position to the end.
    select.insert(select.end(), from.begin(), from.end());
    const auto& tokens = lexer_.Tokens();
    for (std::size_t i = static_cast<std::size_t>(lexer_.Position()); i < tokens.size(); ++i)
        select.push_back(tokens[i]);
    // Everything after WHERE belongs to the SELECT; the command is used up.
    lexer_.SetPosition(static_cast<int>(tokens.size()));
    // The new lexer is kept here because Select holds a reference to it; SelectLexer is declared
    // before Select, so it is destroyed after it.
    SelectLexer = std::make_unique<TVellLexer>(std::move(select));
    SelectLexer->NextCommand();
    Select = std::make_unique<TVellSQLSelect>(*SelectLexer);
    // TVellSQLSelect does not check the end itself, so any token it left unread is reported here
    // as 2069.
    if (!SelectLexer->AtEnd())
        RaiseAtToken(2069, SelectLexer->Current());
}

// ---------------------------------------------------------------- DELETE

TVellSQLDelete::TVellSQLDelete(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    const auto& tokens = lexer_.Tokens();
    // A lone DELETE has nothing to rewrite and fails with 2081 and the end line.
    if (tokens.size() < 2)
        RaiseEnd(2081);
    const TVellToken& deleteToken = tokens.front();
    std::vector<TVellToken> select;
    select.push_back(MakeToken(tkKeyword, "select", deleteToken, kwSELECT));
    select.push_back(MakeToken(tkIdentifier, "*", deleteToken));
    // Everything after DELETE is kept as written: DELETE FROM t WHERE x = 1 reads as select * FROM
    // t WHERE x = 1, and a missing FROM surfaces as the SELECT's 1014.
    select.insert(select.end(), tokens.begin() + 1, tokens.end());
    lexer_.SetPosition(static_cast<int>(tokens.size()));
    SelectLexer = std::make_unique<TVellLexer>(std::move(select));
    SelectLexer->NextCommand();
    Select = std::make_unique<TVellSQLSelect>(*SelectLexer);
    if (!SelectLexer->AtEnd())
        RaiseAtToken(2067, SelectLexer->Current());
}

} // namespace filomark
