/*
 * Separates the program's own options from the other command-line arguments. Those other arguments
 * pass through to Arguments in their original order. Parsing stops at the first option that lacks
 * its value.
 */
#include "app/CommandLine.h"

namespace filomark {

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    TCommandLine result;
    // After "--", every argument passes through, option names included.
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded) {
            result.Arguments << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--screenshot")) {
            // An option at the end of the list has no value. Parsing stops there with Valid false
            // and Problem set, so later settings are left unread.
            if (i + 1 >= arguments.size()) {
                result.Valid = false;
                result.Problem = QStringLiteral("--screenshot needs a file name");
                return result;
            }
            result.ScreenshotFile = arguments.at(++i);
        } else if (argument == QLatin1String("--demo-catalogue")) {
            if (i + 1 >= arguments.size()) {
                result.Valid = false;
                result.Problem = QStringLiteral("--demo-catalogue needs a file name");
                return result;
            }
            result.DemoCatalogueFile = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--screenshot="))) {
            result.ScreenshotFile = argument.mid(13);
        } else {
            result.Arguments << argument;
        }
    }
    return result;
}

} // namespace filomark
