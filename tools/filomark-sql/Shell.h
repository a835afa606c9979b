#pragma once

#include "ResultWriter.h"
#include "ShellOptions.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace filomark {
class TAbstractPlainFileSystem;
class TDataSet;
class TVellDatabase;
}

namespace filomark::shell {

// One database and what runs against it: scripts of SQL statements and dot
// commands, their results printed in the chosen format. Failures print the
// engine's message on the error stream.
class Shell {
public:
    Shell(const ShellOptions& options, OutputFormat format, std::ostream& out, std::ostream& err);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Whether the database is an existing encrypted container.
    bool NeedsPassword() const;
    // Connects; raises the engine's error when the database cannot be had.
    void Connect(const std::string& password);

    // A script: parsed whole first (a syntax error anywhere runs nothing),
    // then its statements and dot commands in order. Returns false after the
    // first failure, which ends the script.
    bool RunScript(std::string_view text);
    bool RunDotCommand(const std::string& line);

    // The database name statements use for the shell's database.
    const std::string& DatabaseName() const { return alias_; }
    // Table names of the database, sorted.
    std::vector<std::string> TableNames();

    // Recent statements and commands of an interactive run.
    std::vector<std::string> History;

private:
    bool Guarded(const std::function<bool()>& work);
    void RunStatement(const std::string& sql);
    void PrintDataset(TDataSet& dataset);
    TAbstractPlainFileSystem& Store();

    bool ShowTables();
    bool ShowSchema(const std::vector<std::string>& args);
    bool ShowFiles();
    bool Check();
    bool ReadFile(const std::vector<std::string>& args);
    bool ShowHelp();
    bool ShowHistory();

    ShellOptions options_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<ResultWriter> writer_;
    std::unique_ptr<TVellDatabase> database_;
    std::string alias_;
    int readDepth_ = 0;
};

// Dot-command words: blanks separate them; double or single quotes keep
// blanks inside one.
std::vector<std::string> SplitCommandWords(const std::string& line);

} // namespace filomark::shell
