/*
 * Drives a line-by-line session over a Shell. SQL lines collect in a pending buffer until
 * EndsStatement reports a complete statement, and then run as one script. Dot commands, history
 * recalls and .quit or .exit are recognised only while nothing is pending. Each entry run is
 * appended to the shell's History, which Recall indexes from 1 for "!N". Input that ends with
 * unfinished SQL still runs that SQL.
 */
#include "Interactive.h"

#include "ScriptSplitter.h"
#include "Shell.h"

#include <string>

namespace filomark::shell {

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The history entry "!!" or "!N" names; false when it names none.
bool Recall(const Shell& shell, const std::string& line, std::string& entry)
{
    const std::vector<std::string>& history = shell.History;
    if (history.empty())
        return false;
    if (line == "!!") {
        entry = history.back();
        return true;
    }
    std::size_t number = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        // Stopping once the number exceeds the history size keeps long digit strings from
        // overflowing. With 3 entries, "!12" reaches 12 and is refused below, as are "!" alone and
        // "!0", which give 0.
        if (line[i] < '0' || line[i] > '9' || number > history.size())
            return false;
        number = number * 10 + static_cast<std::size_t>(line[i] - '0');
    }
    if (number == 0 || number > history.size())
        return false;
    entry = history[number - 1];
    return true;
}

} // namespace

void RunInteractive(Shell& shell, std::istream& in, std::ostream& prompts)
{
    std::string pending;
    std::string line;
    while (true) {
        prompts << (pending.empty() ? "filomark> " : "     ...> ") << std::flush;
        if (!std::getline(in, line))
            break;
        const std::string trimmed = Trim(line);
        if (IsBlankSql(pending)) {
            if (trimmed == ".quit" || trimmed == ".exit")
                return;
            if (!trimmed.empty() && trimmed[0] == '!') {
                std::string entry;
                if (!Recall(shell, trimmed, entry)) {
                    prompts << "no such history entry: " << trimmed << '\n';
                    continue;
                }
                prompts << entry << '\n';
                // The recalled text is recorded again, so "!!" afterwards repeats it.
                shell.History.push_back(entry);
                shell.RunScript(entry);
                pending.clear();
                continue;
            }
            if (!trimmed.empty() && trimmed[0] == '.') {
                // .history itself is left out, so listing the history does not add to it.
                if (trimmed != ".history")
                    shell.History.push_back(trimmed);
                shell.RunDotCommand(trimmed);
                pending.clear();
                continue;
            }
        }
        pending += line;
        pending += '\n';
        if (EndsStatement(pending)) {
            // History keeps the statement trimmed, possibly spanning several lines, while the
            // shell runs the untrimmed text.
            const std::string entry = Trim(pending);
            shell.History.push_back(entry);
            shell.RunScript(pending);
            pending.clear();
        }
    }
    prompts << '\n';
    if (!IsBlankSql(pending))
        shell.RunScript(pending);
}

} // namespace filomark::shell
