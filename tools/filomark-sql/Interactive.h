#pragma once

#include <istream>
#include <ostream>

namespace filomark::shell {

class Shell;

// The interactive loop: a prompt, statements run once a line ends them with
// ';', dot commands at once. Errors are shown and the session goes on.
// "!!" runs the last entry again, "!N" entry N of .history; .quit, .exit or
// the end of input leave.
void RunInteractive(Shell& shell, std::istream& in, std::ostream& prompts);

} // namespace filomark::shell
