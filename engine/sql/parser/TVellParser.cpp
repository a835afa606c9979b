/*
 * Shared helpers of the statement parsers: a parenthesised name-list reader and error raisers. The
 * raisers attach either the offending token or, at the end of the command, the command's last
 * line.
 */
#include "sql/parser/TVellParser.h"

#include "errors/VTblException.h"

namespace filomark {

void TVellParser::ParseNameList(int openCode, int nameCode, std::vector<std::string>& names)
{
    if (Advance().Kind != tkOpen)
        RaiseExpected(openCode, "(", Current());
    while (true) {
        const TVellToken& name = Advance();
        if (!IsAnyName(name))
            RaiseAtToken(nameCode, name);
        names.push_back(name.Text);
        const TVellToken& after = Advance();
        if (after.Kind == tkClose)
            break;
        if (after.Kind != tkComma)
            RaiseAtToken(1034, after);
    }
    Advance();
}

void TVellParser::ExpectEnd(int code) const
{
    if (!AtEnd())
        RaiseAtToken(code, Current());
}

void TVellParser::RaiseEnd(int code) const
{
    throw VTblException(code, {}, {std::int64_t{lexer_.EndLine()}});
}

// The end test comes first, so at the end of the command only endCode is ever raised.
void TVellParser::RaiseHere(int code, int endCode) const
{
    if (AtEnd())
        RaiseEnd(endCode);
    RaiseAtToken(code, Current());
}

bool TVellParser::IsAnyName(const TVellToken& t)
{
    return t.IsName() || t.Kind == tkBracketed || t.Kind == tkString || t.Kind == tkKeyword;
}

} // namespace filomark
