/*
 * Parses query expressions. TVellSQLUnion builds a tree of TVellQueryNode on two precedence
 * levels: ParseQuery handles UNION, EXCEPT and MINUS, ParseTerm the tighter INTERSECT, and
 * ParsePrimary a parenthesised query or one SELECT. TVellSQLSelect reads one SELECT clause by
 * clause in a fixed order. Each helper starts at its keyword and leaves the lexer on the first
 * token it does not use. It never checks the end itself, so its callers must.
 */
#include "sql/parser/TVellSQLSelect.h"

#include "errors/VTblException.h"

#include <charconv>

namespace filomark {

namespace {

bool ReadInteger(const TVellToken& t, int& value)
{
    if (t.Kind != tkInteger)
        return false;
    auto [end, ec] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), value);
    return ec == std::errc() && end == t.Text.data() + t.Text.size();
}

bool IsJoinWord(const TVellToken& t)
{
    return t.IsKeyword(kwCROSS) || t.IsKeyword(kwNATURAL) || t.IsKeyword(kwINNER) ||
           t.IsKeyword(kwLEFT) || t.IsKeyword(kwRIGHT) || t.IsKeyword(kwFULL) ||
           t.IsKeyword(kwJOIN);
}

} // namespace

TVellSQLSelect::TVellSQLSelect(TVellLexer& lexer) : TVellParser(lexer)
{
    // Clauses must come in this order; a clause out of place is left unread for the caller to
    // reject.
    if (!IsKeyword(kwSELECT))
        RaiseExpected(1061, "SELECT", Current());
    Advance();
    if (IsKeyword(kwALL)) {
        Advance();
    } else if (IsKeyword(kwDISTINCT)) {
        Distinct = true;
        Advance();
    }
    if (IsKeyword(kwTOP))
        ParseTop();
    ParseSelectList();
    if (IsKeyword(kwINTO))
        ParseInto();
    ParseFrom();
    if (IsKeyword(kwWHERE)) {
        Advance();
        Where.ParseCondition(lexer_);
    }
    if (IsKeyword(kwGROUP))
        ParseGroupBy();
    if (IsKeyword(kwHAVING)) {
        Advance();
        Having.ParseCondition(lexer_);
    }
    if (IsKeyword(kwORDER))
        ParseOrderBy();
}

void TVellSQLSelect::ParseTop()
{
    const TVellToken& count = Advance();
    // TOP 10, 5 gives TopCount 10 and TopFirst 5; a count that is no int-sized integer literal
    // fails.
    if (!ReadInteger(count, TopCount))
        RaiseAtToken(1091, count);
    Advance();
    if (Current().Kind == tkComma) {
        const TVellToken& first = Advance();
        if (!ReadInteger(first, TopFirst))
            RaiseAtToken(1092, first);
        Advance();
    }
}

bool TVellSQLSelect::ParseStarItem(TVellSelectItem& item)
{
    if (Current().IsOperator("*")) {
        item.IsStar = true;
        Advance();
        return true;
    }
    // A name followed by '.' may be table.* or a qualified field. start is saved so that
    // table.field can be rewound and left to the expression parser.
    if (IsAnyName(Current()) && lexer_.PeekToken().Kind == tkPoint) {
        const int start = lexer_.Position();
        std::string table = Current().Text;
        Advance();
        if (Advance().IsOperator("*")) {
            item.IsStar = true;
            item.StarTable = std::move(table);
            Advance();
            return true;
        }
        lexer_.SetPosition(start);
    }
    return false;
}

void TVellSQLSelect::ParseSelectList()
{
    // A bare * is the whole list; anything after it, even a comma, is left for ParseFrom to reject
    // with 1014.
    if (Current().IsOperator("*") && lexer_.PeekToken().Kind != tkPoint) {
        SelectAll = true;
        Advance();
        return;
    }
    while (true) {
        // A missing first item gives 1017; an item missing after a comma gives 1021.
        if (AtEnd() || IsKeyword(kwFROM) || IsKeyword(kwINTO))
            RaiseAtToken(Items.empty() ? 1017 : 1021, Current());
        TVellSelectItem item;
        if (!ParseStarItem(item)) {
            if (!item.Expression.ParseValue(lexer_))
                RaiseAtToken(1090, Current());
            // AS accepts a plain, bracketed or string name. Without AS only a plain or bracketed
            // name is taken as the alias, so a following keyword such as FROM never is.
            if (IsKeyword(kwAS)) {
                const TVellToken& alias = Advance();
                if (!IsNameOrBracketed(alias) && alias.Kind != tkString)
                    RaiseAtToken(1010, alias);
                item.Alias = alias.Text;
                Advance();
            } else if (IsNameOrBracketed(Current())) {
                item.Alias = Current().Text;
                Advance();
            }
        }
        Items.push_back(std::move(item));
        if (Current().Kind != tkComma)
            break;
        Advance();
    }
}

void TVellSQLSelect::ParseInto()
{
    HasInto = true;
    Advance();
    // Unlike in FROM, MEMORY after INTO is always taken as a prefix.
    if (IsKeyword(kwMEMORY)) {
        IntoMemory = true;
        Advance();
    }
    if (!IsAnyName(Current()))
        RaiseAtToken(1012, Current());
    IntoTable = Current().Text;
    Advance();
    // INTO db.table moves the first name to IntoDatabase.
    if (Current().Kind == tkPoint) {
        const TVellToken& table = Advance();
        if (!IsAnyName(table))
            RaiseAtToken(1013, table);
        IntoDatabase = std::move(IntoTable);
        IntoTable = table.Text;
        Advance();
    }
}

void TVellSQLSelect::ParseFrom()
{
    if (!IsKeyword(kwFROM))
        RaiseAtToken(1014, Current());
    const TVellToken& next = Advance();
    if (!IsAnyName(next) && next.Kind != tkOpen)
        RaiseAtToken(1015, next);
    // The missing-name code is 1016 for the first reference and 1019 for one after a comma.
    From.push_back(ParseTableRef(1016));
    while (Current().Kind == tkComma) {
        Advance();
        From.push_back(ParseTableRef(1019));
    }
}

std::unique_ptr<TVellTableRef> TVellSQLSelect::ParseTableRef(int missingCode, bool withJoins)
{
    TNestingGuard nesting(lexer_);
    auto ref = std::make_unique<TVellTableRef>();
    if (Current().Kind == tkOpen) {
        Advance();
        // Joins written after the ')' attach to this outer reference, not the inner one.
        ref->Inner = ParseTableRef(missingCode);
        if (Current().Kind != tkClose)
            RaiseExpected(1044, ")", Current());
        Advance();
        if (withJoins)
            ParseJoins(*ref);
        return ref;
    }
    // MEMORY before a keyword is itself the table name: "From Memory Where ...".
    if (IsKeyword(kwMEMORY) && IsAnyName(lexer_.PeekToken()) &&
        lexer_.PeekToken().Kind != tkKeyword) {
        ref->InMemory = true;
        Advance();
    }
    if (!IsAnyName(Current()))
        RaiseAtToken(missingCode, Current());
    ref->TableName = Current().Text;
    Advance();
    // A '.' turns the first name into the database: FROM db.t gives DatabaseName db and TableName
    // t.
    if (Current().Kind == tkPoint) {
        const TVellToken& table = Advance();
        if (!IsAnyName(table))
            RaiseAtToken(1020, table);
        ref->DatabaseName = std::move(ref->TableName);
        ref->TableName = table.Text;
        Advance();
    }
    // An implicit alias must be a plain or bracketed name, so a following keyword such as WHERE or
    // PASSWORD ends the reference instead.
    if (IsKeyword(kwAS)) {
        const TVellToken& alias = Advance();
        if (!IsNameOrBracketed(alias) && alias.Kind != tkString)
            RaiseAtToken(1018, alias);
        ref->Alias = alias.Text;
        Advance();
    } else if (IsNameOrBracketed(Current())) {
        ref->Alias = Current().Text;
        Advance();
    }
    if (IsKeyword(kwPASSWORD)) {
        const TVellToken& password = Advance();
        if (password.Kind != tkString)
            RaiseAtToken(1058, password);
        ref->Password = password.Text;
        Advance();
    }
    if (withJoins)
        ParseJoins(*ref);
    return ref;
}

void TVellSQLSelect::ParseJoins(TVellTableRef& ref)
{
    while (IsJoinWord(Current())) {
        TVellJoin join;
        // keywordAfter steps past the current join word and demands some keyword next; whether it
        // is the right one is checked later, as at JOIN (1024).
        auto keywordAfter = [&](int code) {
            const TVellToken& t = Advance();
            if (t.Kind != tkKeyword)
                RaiseAtToken(code, t);
        };
        if (IsKeyword(kwCROSS)) {
            join.Type = jtCross;
            keywordAfter(1026);
        } else {
            if (IsKeyword(kwNATURAL)) {
                join.Natural = true;
                keywordAfter(1025);
            }
            // INNER and a plain JOIN leave Type at its default. Only LEFT, RIGHT and FULL may take
            // OUTER, each with its own code for a bad follower.
            int sideCode = 0;
            if (IsKeyword(kwINNER)) {
                keywordAfter(1027);
            } else if (IsKeyword(kwLEFT)) {
                join.Type = jtLeftOuter;
                sideCode = 1028;
            } else if (IsKeyword(kwRIGHT)) {
                join.Type = jtRightOuter;
                sideCode = 1029;
            } else if (IsKeyword(kwFULL)) {
                join.Type = jtFullOuter;
                sideCode = 1030;
            }
            if (sideCode) {
                keywordAfter(sideCode);
                if (IsKeyword(kwOUTER))
                    keywordAfter(1031);
            }
        }
        if (!IsKeyword(kwJOIN))
            RaiseExpected(1024, "JOIN", Current());
        const TVellToken& table = Advance();
        if (!IsAnyName(table) && table.Kind != tkOpen)
            RaiseAtToken(1032, table);
        // Joins chain to the left: A JOIN B JOIN C joins C to (A JOIN B).
        join.Table = ParseTableRef(1032, false);
        // ON takes a condition and USING a parenthesised column list; neither is required, as with
        // CROSS or NATURAL joins.
        if (IsKeyword(kwON)) {
            Advance();
            join.On.ParseCondition(lexer_);
        } else if (IsKeyword(kwUSING)) {
            ParseNameList(1033, 1035, join.UsingColumns);
        }
        ref.Joins.push_back(std::move(join));
    }
}

void TVellSQLSelect::ParseGroupBy()
{
    if (!Advance().IsKeyword(kwBY))
        RaiseExpected(1063, "BY", Current());
    Advance();
    while (true) {
        // GROUP BY takes only plain or bracketed names, optionally table-qualified: 1066 for the
        // first, 1064 after a comma.
        if (!IsNameOrBracketed(Current()))
            RaiseAtToken(GroupBy.empty() ? 1066 : 1064, Current());
        TVellFieldRef field{{}, Current().Text};
        Advance();
        if (Current().Kind == tkPoint) {
            const TVellToken& name = Advance();
            if (!IsNameOrBracketed(name))
                RaiseAtToken(1065, name);
            field.TableName = std::move(field.FieldName);
            field.FieldName = name.Text;
            Advance();
        }
        GroupBy.push_back(std::move(field));
        if (Current().Kind != tkComma)
            break;
        Advance();
    }
}

void TVellSQLSelect::ParseOrderBy()
{
    if (!Advance().IsKeyword(kwBY))
        RaiseExpected(1045, "BY", Current());
    Advance();
    while (true) {
        if (AtEnd())
            RaiseAtToken(OrderBy.empty() ? 1048 : 1047, Current());
        // ORDER BY accepts any name kind, including keywords and strings; ASC is the default and
        // only DESC changes it.
        if (!IsAnyName(Current()))
            RaiseAtToken(1049, Current());
        TVellSortItem item;
        item.FieldName = Current().Text;
        Advance();
        if (Current().Kind == tkPoint) {
            const TVellToken& name = Advance();
            if (!IsAnyName(name))
                RaiseAtToken(1050, name);
            item.TableName = std::move(item.FieldName);
            item.FieldName = name.Text;
            Advance();
        }
        if (IsKeyword(kwASC)) {
            Advance();
        } else if (IsKeyword(kwDESC)) {
            item.Descending = true;
            Advance();
        }
        OrderBy.push_back(std::move(item));
        if (Current().Kind != tkComma)
            break;
        Advance();
    }
}

// ---------------------------------------------------------------- query expressions

TVellSQLUnion::TVellSQLUnion(TVellLexer& lexer, bool wholeCommand) : TVellSQLCommand(lexer)
{
    Root = ParseQuery();
    // Only a query that is the whole command checks for leftovers (1006); INSERT passes false and
    // checks for itself.
    if (wholeCommand)
        ExpectEnd(1006);
}

// Advances past the set operator, then reads ALL and CORRESPONDING [BY (columns)]. ParseNameList
// starts from BY, so its '(' is the token after it.
void TVellSQLUnion::ParseSetOptions(TVellQueryNode& node)
{
    Advance();
    if (IsKeyword(kwALL)) {
        node.All = true;
        Advance();
    }
    if (IsKeyword(kwCORRESPONDING)) {
        node.Corresponding = true;
        Advance();
        if (IsKeyword(kwBY))
            ParseNameList(1060, 1036, node.CorrespondingColumns);
    }
}

std::unique_ptr<TVellQueryNode> TVellSQLUnion::ParseQuery()
{
    auto left = ParseTerm();
    // Left-associative, with INTERSECT bound tighter: A UNION B INTERSECT C gives Union(A,
    // Intersect(B, C)), and A EXCEPT B UNION C gives Union(Except(A, B), C). MINUS builds the same
    // soExcept node as EXCEPT.
    while (IsKeyword(kwUNION) || IsKeyword(kwEXCEPT) || IsKeyword(kwMINUS)) {
        auto node = std::make_unique<TVellQueryNode>();
        node->Operation = IsKeyword(kwUNION) ? soUnion : soExcept;
        ParseSetOptions(*node);
        node->Left = std::move(left);
        node->Right = ParseTerm();
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<TVellQueryNode> TVellSQLUnion::ParseTerm()
{
    auto left = ParsePrimary();
    while (IsKeyword(kwINTERSECT)) {
        auto node = std::make_unique<TVellQueryNode>();
        node->Operation = soIntersect;
        ParseSetOptions(*node);
        node->Left = std::move(left);
        node->Right = ParsePrimary();
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<TVellQueryNode> TVellSQLUnion::ParsePrimary()
{
    TNestingGuard nesting(lexer_);
    if (Current().Kind == tkOpen) {
        Advance();
        // A parenthesised query is parsed at full precedence and returned as it is, without an
        // extra node.
        auto inner = ParseQuery();
        if (Current().Kind != tkClose)
            RaiseExpected(1061, ")", Current());
        Advance();
        return inner;
    }
    if (!IsKeyword(kwSELECT))
        RaiseExpected(1061, "SELECT", Current());
    auto node = std::make_unique<TVellQueryNode>();
    // Each SELECT becomes a leaf node that holds only Select.
    node->Select = std::make_unique<TVellSQLSelect>(lexer_);
    return node;
}

} // namespace filomark
