#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace filomark::shell {

// One piece of a script: an SQL statement or a dot command.
struct ScriptItem {
    enum class Kind { Sql, DotCommand };
    Kind ItemKind = Kind::Sql;
    // An SQL statement without its ';', preceded by blanks that keep its
    // column.
    // A dot command: its line without the line break.
    std::string Text;
    int Line = 1;  // 1-based line where the item starts
};

// Cuts a script into statements at ';' (not inside quotes, brackets or
// comments, as the engine's lexer reads them) and into dot commands: a line
// whose first character other than a blank is '.', standing where no
// statement is pending. Statements holding only blanks and comments are
// dropped, as the engine has no empty commands.
std::vector<ScriptItem> SplitScript(std::string_view text);

// The script's SQL alone: dot-command lines blanked out, everything else in
// place, so the engine reports syntax errors at their place in the script.
std::string SqlOfScript(std::string_view text);

// Whether text read so far ends a statement: its last character that is not
// blank or inside a comment is a ';' outside quotes and brackets. Interactive
// input runs once this holds.
bool EndsStatement(std::string_view text);
// Whether text holds nothing but blanks and comments.
bool IsBlankSql(std::string_view text);

} // namespace filomark::shell
