#pragma once

#include "sql/lexer/Keywords.h"

#include <cstdint>
#include <string>

namespace filomark {

enum TokenKind : std::uint8_t {
    tkNone = 0,         // end of the command
    tkIdentifier = 1,   // identifier or operator
    tkString = 2,       // quoted string (text without the quotes)
    tkBracketed = 3,    // [bracketed name] (text without the brackets)
    tkInteger = 4,
    tkDecimal = 5,
    tkKeyword = 6,
    tkParameter = 7,    // a :marker no parameter resolved
    tkOpen = 8,
    tkClose = 9,
    tkComma = 10,
    tkPoint = 11,
};

struct TVellToken {
    std::uint8_t Kind = tkNone;
    std::uint8_t Keyword = kwAny;   // table position for keywords, 248 otherwise
    std::string Text;
    std::u16string WideText;        // exact value of a wide-string parameter
    bool IsWide = false;            // the token came from a wide-string parameter
    int Line = 0;
    int Column = 0;

    bool IsKeyword(int keyword) const
    {
        return Kind == tkKeyword && (keyword == kwAny || Keyword == keyword);
    }
    // An identifier proper, not an operator such as "=" or "||".
    bool IsName() const;
    bool IsOperator(const char* text) const { return Kind == tkIdentifier && Text == text; }
};

// A set of token kinds for Expect.
using TokenKinds = std::uint16_t;
constexpr TokenKinds KindBit(std::uint8_t kind) { return static_cast<TokenKinds>(1u << kind); }

} // namespace filomark
