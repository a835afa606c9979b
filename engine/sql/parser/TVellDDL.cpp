/*
 * Parses CREATE TABLE, ALTER TABLE, CREATE INDEX, DROP TABLE and DROP INDEX, each in its
 * constructor, which starts with the lexer on the verb and must leave it at the end of the
 * command. CREATE and ALTER TABLE read the table name with ReadTableName and then hand the
 * parenthesised element list to ElementParser. ElementParser fills the shared TVellTableElements
 * and, for ALTER, uses the action word to decide whether a column needs a type. Most checks pass
 * two codes: one for a bad token and one for reaching the end of the command.
 */
#include "sql/parser/TVellDDL.h"

#include "errors/VTblException.h"

#include <charconv>

namespace filomark {

namespace {

bool ReadInteger(const TVellToken& t, int& value)
{
    if (t.Kind != tkInteger)
        return false;
    // Fails when the literal is too large for int or is not wholly consumed, so the caller raises
    // its own error code instead.
    auto [end, ec] = std::from_chars(t.Text.data(), t.Text.data() + t.Text.size(), value);
    return ec == std::errc() && end == t.Text.data() + t.Text.size();
}

std::string Upper(std::string text)
{
    // ASCII only: 'a' (97) minus 32 gives 'A' (65); every other byte is left as it is.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

bool NeedsSize(std::uint8_t type)
{
    // Only these three types make the '(n)' size compulsory in ParseType.
    return type == ftString || type == ftBytes || type == ftWideString;
}

// The element list of CREATE TABLE and ALTER TABLE, from '(' to ')'.
class ElementParser : public TVellParser {
public:
    ElementParser(TVellLexer& lexer, TVellTableElements& elements, bool alter, AlterAction action)
        : TVellParser(lexer), elements_(elements), alter_(alter), action_(action) {}

    void Parse()
    {
        // An empty list '()' gets past this check but fails in ParseElement, because ')' is no
        // name (2005).
        if (Current().Kind != tkOpen)
            RaiseHere(2004, 2013);
        Advance();
        while (true) {
            ParseElement();
            if (Current().Kind == tkClose)
                break;
            if (Current().Kind != tkComma)
                RaiseHere(2044, 2013);
            Advance();
        }
        // Steps past ')' so the caller's ExpectEnd sees what follows the list.
        Advance();
    }

private:
    // After a fixed element only ',' or ')' may follow.
    void ElementEnd(int code)
    {
        if (Current().Kind != tkComma && Current().Kind != tkClose)
            RaiseHere(code, 2013);
    }

    void ParseElement()
    {
        const TVellToken& t = Current();
        if (AtEnd())
            RaiseEnd(2013);
        // Every element starts with a name of any kind; option words are keywords recognised
        // below, and anything else is read as a column.
        if (!IsAnyName(t))
            RaiseAtToken(2005, t);
        if (t.IsKeyword(kwPASSWORD)) {
            if (Advance().Kind != tkString)
                RaiseHere(2016, 2018);
            elements_.Password = Current().Text;
            Advance();
            ElementEnd(2017);
        } else if (alter_ && t.IsKeyword(kwNEW)) {
            // NEW PASSWORD is an element only under ALTER; under CREATE, NEW falls through and is
            // read as a column name.
            if (!Advance().IsKeyword(kwPASSWORD))
                RaiseHere(Current().Kind == tkKeyword ? 2046 : 2016, 2018);
            if (Advance().Kind != tkString)
                RaiseHere(2016, 2018);
            elements_.NewPassword = Current().Text;
            Advance();
            ElementEnd(2017);
        } else if (t.IsKeyword(kwBLOBCOMPRESSIONLEVEL)) {
            const TVellToken& level = Advance();
            if (!level.IsName() && level.Kind != tkKeyword)
                RaiseHere(2019, 2022);
            // The level is matched case-insensitively and stored upper-case, so fastest is kept as
            // FASTEST.
            std::string upper = Upper(level.Text);
            if (upper != "NONE" && upper != "FASTEST" && upper != "DEFAULT" && upper != "MAX")
                RaiseAtToken(2020, level);
            elements_.BlobCompressionLevel = upper;
            Advance();
            ElementEnd(2021);
        } else if (t.IsKeyword(kwBLOBBLOCKSIZE)) {
            int size = 0;
            if (!ReadInteger(Advance(), size))
                RaiseHere(2023, 2025);
            elements_.BlobBlockSize = size;
            Advance();
            ElementEnd(2024);
        } else if (t.IsKeyword(kwLASTAUTOINC)) {
            int last = 0;
            if (!ReadInteger(Advance(), last))
                RaiseHere(2026, 2028);
            elements_.LastAutoInc = last;
            Advance();
            ElementEnd(2027);
        } else if (t.IsKeyword(kwPRIMARY) && lexer_.PeekToken().IsKeyword(kwKEY)) {
            ParsePrimaryKey();
        } else if (t.IsKeyword(kwAUTOINDEXES) || t.IsKeyword(kwNOAUTOINDEXES)) {
            // Written twice, the last of AUTOINDEXES / NOAUTOINDEXES wins.
            elements_.AutoIndexes = t.IsKeyword(kwAUTOINDEXES);
            Advance();
            ElementEnd(2044);
        } else {
            ParseColumn();
        }
    }

    void ParsePrimaryKey()
    {
        // The first Advance moves onto KEY; the second must land on '('.
        Advance();
        if (Advance().Kind != tkOpen)
            RaiseHere(2004, 2029);
        while (true) {
            const TVellToken& column = Advance();
            // Key columns accept plain, bracketed and keyword names but, unlike IsAnyName, not
            // quoted strings.
            if (!column.IsName() && column.Kind != tkKeyword && column.Kind != tkBracketed)
                RaiseHere(2119, 2029);
            elements_.PrimaryKey.push_back(column.Text);
            const TVellToken& after = Advance();
            if (after.Kind == tkClose)
                break;
            if (after.Kind != tkComma)
                RaiseHere(2120, 2029);
        }
        Advance();
        ElementEnd(2044);
    }

    void ParseColumn()
    {
        TVellColumnDef column;
        column.Name = Current().Text;
        Advance();
        // CREATE and ALTER ADD need a type, and ALTER DROP takes none. ALTER MODIFY takes a type
        // only when something other than NULL, NOT, ',' or ')' follows. For example, MODIFY (a NOT
        // NULL) leaves HasType false and sets Required.
        const bool typeRequired = !alter_ || action_ == aaAdd;
        const bool typeAllowed = !alter_ || action_ != aaDrop;
        if (typeRequired || (typeAllowed && !IsKeyword(kwNULL) && !IsKeyword(kwNOT) &&
                             Current().Kind != tkComma && Current().Kind != tkClose)) {
            ParseType(column);
        }
        // Nullability is read even for DROP; whatever remains is caught by Parse's ',' or ')' test
        // (2044).
        ParseNullability(column);
        elements_.Columns.push_back(std::move(column));
    }

    void ParseType(TVellColumnDef& column)
    {
        const TVellToken& type = Current();
        if (AtEnd())
            RaiseEnd(2013);
        if (!type.IsName() && type.Kind != tkBracketed && type.Kind != tkKeyword)
            RaiseAtToken(2006, type);
        column.Type = SqlTypeCode(type.Text);
        // A type code of 0 is treated as an unknown type name (2007).
        if (column.Type == 0)
            RaiseAtToken(2007, type);
        column.HasType = true;
        column.TypeName = type.Text;
        Advance();
        // A size in parentheses is read for any type when present and demanded for the NeedsSize
        // types; (20) leaves Size 20.
        if (Current().Kind == tkOpen || NeedsSize(column.Type)) {
            if (Current().Kind != tkOpen)
                RaiseHere(2008, 2013);
            if (!ReadInteger(Advance(), column.Size))
                RaiseHere(2009, 2013);
            if (Advance().Kind != tkClose)
                RaiseHere(2010, 2013);
            Advance();
        }
        const TVellToken& next = Current();
        // After the type only a name (including NULL and NOT), ',', ')' or the end may follow; a
        // numeric literal, for example, raises 2044.
        if (!AtEnd() && !IsAnyName(next) && next.Kind != tkClose && next.Kind != tkComma)
            RaiseAtToken(2044, next);
    }

    void ParseNullability(TVellColumnDef& column)
    {
        // Clauses may repeat and the last one wins: NULL NOT NULL leaves Required true.
        while (true) {
            if (IsKeyword(kwNULL)) {
                column.HasNullability = true;
                column.Required = false;
                Advance();
            } else if (IsKeyword(kwNOT)) {
                const TVellToken& null = Advance();
                if (null.Kind == tkNone)
                    RaiseEnd(2012);
                if (!null.IsKeyword(kwNULL))
                    RaiseAtToken(2011, null);
                column.HasNullability = true;
                column.Required = true;
                Advance();
            } else {
                return;
            }
        }
    }

    TVellTableElements& elements_;
    bool alter_;
    AlterAction action_;
};

// "[MEMORY] name" after TABLE; a name may be a keyword but not a string.
void ReadTableName(TVellLexer& lexer, std::string& name, bool& inMemory)
{
    // The code becomes 2152 once MEMORY was taken as a prefix, so a bad name after it is reported
    // differently.
    int code = 2003;
    // MEMORY is a prefix only when something other than '(' or the end follows, so CREATE TABLE
    // Memory (a ...) names the table Memory.
    if (lexer.IsKeyword(kwMEMORY) && lexer.PeekToken().Kind != tkOpen &&
        lexer.PeekToken().Kind != tkNone) {
        inMemory = true;
        code = 2152;
        lexer.Advance();
    }
    const TVellToken& t = lexer.Current();
    if (!t.IsName() && t.Kind != tkBracketed && t.Kind != tkKeyword)
        RaiseAtToken(code, t);
    name = t.Text;
    lexer.Advance();
}

} // namespace

// ---------------------------------------------------------------- CREATE TABLE

TVellDDLCreateTable::TVellDDLCreateTable(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    Advance();   // TABLE
    // This Advance moves from TABLE onto the name; reaching the end there gives 2030 with the last
    // line.
    if (Advance().Kind == tkNone)
        RaiseEnd(2030);
    ReadTableName(lexer_, TableName, InMemory);
    ElementParser(lexer_, Elements, false, aaAdd).Parse();
    ExpectEnd(2015);
}

// ---------------------------------------------------------------- ALTER TABLE

TVellDDLAlterTable::TVellDDLAlterTable(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    Advance();   // TABLE
    if (Advance().Kind == tkNone)
        RaiseEnd(2039);
    ReadTableName(lexer_, TableName, InMemory);
    // The action word is required and, through ElementParser, decides whether column types are
    // needed.
    if (IsKeyword(kwADD))
        Action = aaAdd;
    else if (IsKeyword(kwDROP))
        Action = aaDrop;
    else if (IsKeyword(kwMODIFY))
        Action = aaModify;
    else
        RaiseHere(AtEnd() ? 2040 : 2041, 2042);
    Advance();
    ElementParser(lexer_, Elements, true, Action).Parse();
    ExpectEnd(2043);
}

// ---------------------------------------------------------------- CREATE INDEX

TVellDDLCreateIndex::TVellDDLCreateIndex(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    // Current is CREATE, so one Advance lands on UNIQUE or INDEX, as ParseCommand's peek already
    // checked.
    Advance();   // UNIQUE or INDEX
    if (IsKeyword(kwUNIQUE)) {
        Unique = true;
        const TVellToken& next = Advance();
        if (next.Kind == tkNone)
            RaiseEnd(2051);
        if (!next.IsKeyword(kwINDEX))
            RaiseAtToken(2052, next);
    }
    const TVellToken& name = Advance();
    if (!IsAnyName(name))
        RaiseHere(2053, 2051);
    IndexName = name.Text;
    if (!Advance().IsKeyword(kwON))
        RaiseHere(2054, 2051);
    const TVellToken& table = Advance();
    if (!IsAnyName(table))
        RaiseHere(2055, 2051);
    TableName = table.Text;
    if (Advance().Kind != tkOpen)
        RaiseHere(2056, 2051);
    while (true) {
        const TVellToken& t = Advance();
        if (t.Kind == tkNone)
            RaiseEnd(2058);
        // PASSWORD 'p' is accepted as one of the list's entries, anywhere among the columns.
        if (t.IsKeyword(kwPASSWORD)) {
            if (Advance().Kind != tkString)
                RaiseHere(2059, 2058);
            Password = Current().Text;
            Advance();
        } else {
            if (!IsAnyName(t))
                RaiseAtToken(2057, t);
            TVellIndexColumn column;
            column.Name = t.Text;
            // Any mix of ASC/DESC and CASE/NOCASE may follow a column, and the last of each pair
            // wins. The loop stops on the first other token, which is then checked for ',' or ')'.
            while (true) {
                const TVellToken& option = Advance();
                if (option.IsKeyword(kwDESC))
                    column.Descending = true;
                else if (option.IsKeyword(kwASC))
                    column.Descending = false;
                else if (option.IsKeyword(kwNOCASE))
                    column.CaseInsensitive = true;
                else if (option.IsKeyword(kwCASE))
                    column.CaseInsensitive = false;
                else
                    break;
            }
            Columns.push_back(std::move(column));
        }
        if (Current().Kind == tkClose)
            break;
        if (Current().Kind != tkComma)
            RaiseHere(2057, 2058);
    }
    Advance();
    ExpectEnd(2050);
}

// ---------------------------------------------------------------- DROP TABLE, DROP INDEX

TVellDDLDropTable::TVellDDLDropTable(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    Advance();   // TABLE
    if (Advance().Kind == tkNone)
        RaiseEnd(2037);
    ReadTableName(lexer_, TableName, InMemory);
    ExpectEnd(2015);
}

TVellDDLDropIndex::TVellDDLDropIndex(TVellLexer& lexer) : TVellSQLCommand(lexer)
{
    Advance();   // INDEX
    const TVellToken& table = Advance();
    // Reads table.index; each part has its own end code, and a missing '.' is reported as
    // expected.
    if (table.Kind == tkNone)
        RaiseEnd(2060);
    if (!IsAnyName(table))
        RaiseAtToken(2061, table);
    TableName = table.Text;
    const TVellToken& point = Advance();
    if (point.Kind == tkNone)
        RaiseEnd(2063);
    if (point.Kind != tkPoint)
        RaiseExpected(2064, ".", point);
    const TVellToken& index = Advance();
    if (index.Kind == tkNone)
        RaiseEnd(2065);
    if (!IsAnyName(index))
        RaiseAtToken(2061, index);
    IndexName = index.Text;
    Advance();
    // PASSWORD is optional; without it Password stays empty.
    if (IsKeyword(kwPASSWORD)) {
        if (Advance().Kind != tkString)
            RaiseHere(2066, 2065);
        Password = Current().Text;
        Advance();
    }
    ExpectEnd(2061);
}

} // namespace filomark
