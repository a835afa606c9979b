/*
 * Entry point of the SQL shell. It exits with 2 on a usage or locale error and with 0 after
 * printing help or version. Otherwise it installs the query engine, and Run opens the database
 * through Shell, asking for a password when the shell needs one and none was given. Run then
 * executes the SQL argument, or statements typed at a terminal, or all of standard input as one
 * script, and exits with 1 on any failure.
 */
#include "Interactive.h"
#include "Shell.h"
#include "ShellOptions.h"

#include "platform/Locale.h"
#include "query/QueryEngine.h"

#include <termios.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <iterator>

namespace {

using namespace filomark::shell;

// Reads a password from the terminal without echoing it.
std::string PromptPassword()
{
    std::cerr << "Password: " << std::flush;
    termios saved{};
    // tcgetattr fails when standard input is not a terminal; in that case echo is left alone and
    // the line is read as it is.
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The user's Enter was not echoed, so the line break is written here.
    std::cerr << '\n';
    return password;
}

int Run(const ShellOptions& options)
{
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    // An explicit --format wins; otherwise the choice depends on whether standard output is a
    // terminal.
    const OutputFormat format =
        options.Format.value_or(isatty(STDOUT_FILENO) == 1 ? OutputFormat::Table : OutputFormat::Tsv);
    Shell shell(options, format, std::cout, std::cerr);
    std::string password = options.Password.value_or(std::string());
    if (!options.Password && shell.NeedsPassword()) {
        // With no terminal there is nowhere to ask, and reading the password from standard input
        // would take from the SQL script.
        if (!inputIsTerminal) {
            std::cerr << "filomark-sql: the container is encrypted; give its password with --password\n";
            return 1;
        }
        password = PromptPassword();
    }
    try {
        shell.Connect(password);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    if (options.Sql)
        return shell.RunScript(*options.Sql) ? 0 : 1;
    if (inputIsTerminal) {
        RunInteractive(shell, std::cin, std::cout);
        return 0;
    }
    // All of standard input is read before anything runs, so the script is executed as a single
    // text.
    const std::string script((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    return shell.RunScript(script) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0], the program name, is left out.
    const ParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.Ok()) {
        std::cerr << "filomark-sql: " << parsed.Error << "\n" << UsageText();
        return 2;
    }
    const ShellOptions& options = parsed.Options;
    if (options.ShowHelp) {
        std::cout << UsageText();
        return 0;
    }
    if (options.ShowVersion) {
        std::cout << VersionText() << '\n';
        return 0;
    }
    try {
        if (!options.Locale.empty())
            filomark::platform::Locale::SetCurrent(options.Locale);
    } catch (const std::exception& e) {
        std::cerr << "filomark-sql: " << e.what() << '\n';
        return 2;
    }
    filomark::InstallQueryEngine();
    try {
        // Exceptions raised while running are reported and turned into exit status 1, separate
        // from usage errors, which use 2.
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
