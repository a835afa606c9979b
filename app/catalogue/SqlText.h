#pragma once

#include <QString>

#include <string>
#include <vector>

namespace filomark {

// A text value between double quotes, each double quote inside doubled, as
// the SQL lexer reads it back: names, paths and passwords holding quotes then
// reach the table exactly as typed instead of ending the string early.
QString SqlString(const QString& value);

// The engine speaks UTF-8.
std::string ToEngineText(const QString& text);
QString FromEngineText(const std::string& text);

// Statement lines for a query's SQL.
std::vector<std::string> SqlLines(std::initializer_list<QString> lines);

} // namespace filomark
