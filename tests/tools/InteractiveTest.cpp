/*
 * Drives RunInteractive over a Shell on a fresh database holding one table, Cat, feeding whole
 * sessions from a string. Results, errors and prompts are checked as three separate streams; the
 * prompt stream also carries the echoed history recalls. The tests pin how dot commands, '!'
 * recalls, multi-line statements and errors behave within one session.
 */
#include "ToolTestSupport.h"

#include "Interactive.h"
#include "Shell.h"

#include "api/TVellTable.h"

namespace filomark::shell {
namespace {

using tools_test::TempDir;

struct InteractiveRun {
    // Builds the Shell over out and err, which are declared before shell so they exist when it
    // takes them; the Cat table gives .tables one name to list.
    explicit InteractiveRun(const std::string& database) : shell(Options(database), OutputFormat::Tsv, out, err)
    {
        shell.Connect({});
        TVellTable table;
        table.SetDatabaseName(shell.DatabaseName());
        table.SetTableName("Cat");
        table.FieldDefs().Add("NmCat", TFieldType::ftString, 20);
        table.CreateTable();
    }

    static ShellOptions Options(const std::string& database)
    {
        ShellOptions options;
        options.Database = database;
        return options;
    }

    std::string Run(const std::string& input)
    {
        std::istringstream in(input);
        std::ostringstream prompts;
        // Prompts go to their own stream, so the expected prompt text below holds no query output.
        RunInteractive(shell, in, prompts);
        return prompts.str();
    }

    std::ostringstream out;
    std::ostringstream err;
    Shell shell;
};

TEST(InteractiveTest, DotCommandsRunAtOnceAndErrorsDoNotEndTheSession)
{
    TempDir dir;
    InteractiveRun run(dir.Path());
    // History keeps .tables, .nonsense, the !! repeat and the !1 repeat, and both recalls echo the
    // command on the prompt stream. The failed !7 adds nothing, .history lists those four, and
    // .quit stops the session, so the last .tables never runs.
    const std::string prompts = run.Run(".tables\n.nonsense\n!!\n!1\n!7\n.history\n.quit\n.tables\n");
    EXPECT_EQ(run.out.str(),
              "Cat\n"   // .tables
              "Cat\n"   // !1 ran .tables again
              "1  .tables\n2  .nonsense\n3  .nonsense\n4  .tables\n");
    EXPECT_EQ(run.err.str(), "unknown command \".nonsense\"; .help lists the commands\n"
                             "unknown command \".nonsense\"; .help lists the commands\n");
    EXPECT_EQ(prompts,
              "filomark> filomark> filomark> .nonsense\n"
              "filomark> .tables\n"
              "filomark> no such history entry: !7\n"
              "filomark> filomark> ");
}

TEST(InteractiveTest, StatementsWaitForTheirSemicolon)
{
    TempDir dir;
    InteractiveRun run(dir.Path());
    // The statement spans lines; the ';' inside the string does not end it,
    // and the syntax error shows without ending the session.
    const std::string prompts = run.Run("Selec 'a;\nb'\n;\n.tables\n");
    EXPECT_NE(run.err.str().find("Native error: 01059"), std::string::npos) << run.err.str();
    EXPECT_EQ(run.out.str(), "Cat\n");
    // One primary prompt, two continuation prompts while the statement is open, one for .tables,
    // then a last prompt at end of input followed by a newline.
    EXPECT_EQ(prompts, "filomark>      ...>      ...> filomark> filomark> \n");
    EXPECT_EQ(run.shell.History, (std::vector<std::string>{"Selec 'a;\nb'\n;", ".tables"}));
}

} // namespace
} // namespace filomark::shell
