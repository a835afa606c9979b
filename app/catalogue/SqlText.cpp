/*
 * Converts text between QString and the engine's UTF-8 std::string, and builds SQL text from it.
 * SqlString wraps a value in double quotes after doubling the quotes inside it, so a"b becomes
 * "a""b". SqlLines converts each statement line in order.
 */
#include "app/catalogue/SqlText.h"

namespace filomark {

QString SqlString(const QString& value)
{
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

std::string ToEngineText(const QString& text)
{
    return text.toStdString();
}

QString FromEngineText(const std::string& text)
{
    return QString::fromStdString(text);
}

std::vector<std::string> SqlLines(std::initializer_list<QString> lines)
{
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const QString& line : lines)
        result.push_back(ToEngineText(line));
    return result;
}

} // namespace filomark
