/*
 * Runs the built program as a child process against temporary databases and checks its exit code,
 * standard output and standard error exactly. RunProgram forks, redirects the three standard
 * streams to files and pins locale and time zone, then reads the output files after the child
 * exits. Most tests first ask StatementsRun, which probes once, whether a statement can run at
 * all, and skip otherwise. The tests cover command-line errors, output formats, script failures,
 * schema round trips, integrity checks, encryption, read-only mode and the locale option.
 */
#include "ToolTestSupport.h"

#include "files/ContainerStore.h"
#include "files/TAbstractFile.h"

#include <fcntl.h>
#include <sys/wait.h>

namespace filomark::tools_test {
namespace {

struct ProgramResult {
    // Stays -1 when the child did not exit normally or could not be started or waited for.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built filomark-sql with the arguments and input, the locale and
// time zone pinned; standard input is a file, so the program is not interactive.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& input = {})
{
    TempDir io;
    // The input file is written even when empty, since the child always opens it as standard
    // input.
    WriteFile(io.File("in"), input);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(io.File("in").c_str(), O_RDONLY);
        const int out = open(io.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(io.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // In the child, _exit with 127 so a failed open or exec never returns into the forked copy
        // of the test process.
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Pinned so dates and messages do not depend on the machine; the tests expect en-US dates
        // such as 3/1/2004.
        setenv("FILOMARK_LOCALE", "en-US", 1);
        setenv("TZ", "UTC", 1);
        // argv holds the program path, then each argument, then the null entry execv needs; the
        // pointers stay valid because args outlives the exec.
        std::vector<char*> argv{const_cast<char*>(FILOMARK_SQL_PROGRAM)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(FILOMARK_SQL_PROGRAM, argv.data());
        _exit(127);
    }
    ProgramResult result;
    int status = 0;
    // A signal death or a failed fork or wait leaves exitCode at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    // The files are read after the wait, once the child has finished writing them.
    result.out = ReadFile(io.File("out"));
    result.err = ReadFile(io.File("err"));
    return result;
}

// Statements run only once the query engine is part of the program.
bool StatementsRun()
{
    // Computed once per test process: creating a table in a MEMORY database exits 0 only when
    // statements can run.
    static const bool run = RunProgram({"MEMORY", "Create Table ProbeOfTheShell (A Integer)"}).exitCode == 0;
    return run;
}

// Expands to an unbraced if, so the semicolon at the use site ends it; GTEST_SKIP returns from the
// test body.
#define SKIP_WITHOUT_STATEMENTS()                                                \
    if (!StatementsRun())                                                        \
    GTEST_SKIP() << "statements cannot run yet: no query engine is registered"

TEST(ProgramTest, VersionHelpAndUsageErrors)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string errStart;
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, "filomark-sql 0.1.0 (engine 5.40)\n", ""},
        {{}, 2, "", "filomark-sql: no database given\nusage: filomark-sql"},
        {{"--format", "yaml", "MEMORY"}, 2, "", "filomark-sql: unknown format \"yaml\""},
        {{"--bogus", "MEMORY"}, 2, "", "filomark-sql: unknown option --bogus\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ProgramResult r = RunProgram(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        // rfind from position 0 only checks that err starts with errStart, so the usage text after
        // it need not match.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
    }
    const ProgramResult help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: filomark-sql [options] DATABASE [SQL]\n", 0), 0u);
}

TEST(ProgramTest, RowsComeBackExactlyInEveryFormat)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string db = dir.File("formats.vdb");
    // The script goes through standard input; the second Insert leaves Name and D NULL, which each
    // format below must show in its own way.
    const ProgramResult made = RunProgram({db},
                                          "Create Table T (Name String(40), N Integer, D Date);\n"
                                          "Insert Into T (Name, N, D) Values ('tab\there\nline \"quoted\"', 1, "
                                          "'3/1/2004');\n"
                                          "Insert Into T (N) Values (2);\n"
                                          "Select N From T Where N = 2;\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(made.out, "N\n2\n");
    const std::string select = "Select Name, N, D From T Order By N";
    // Tab and line break show as \t and \n in tsv, json and table, but stay raw inside csv quotes,
    // where double quotes are doubled; NULL shows as \N, an empty field, null or NULL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tsv",
         "Name\tN\tD\n"
         "tab\\there\\nline \"quoted\"\t1\t3/1/2004\n"
         "\\N\t2\t\\N\n"},
        {"csv",
         "Name,N,D\r\n"
         "\"tab\there\nline \"\"quoted\"\"\",1,3/1/2004\r\n"
         ",2,\r\n"},
        {"json",
         "[\n"
         "{\"Name\":\"tab\\there\\nline \\\"quoted\\\"\",\"N\":1,\"D\":\"3/1/2004\"},\n"
         "{\"Name\":null,\"N\":2,\"D\":null}\n"
         "]\n"},
        {"table",
         "+--------------------------+---+----------+\n"
         "| Name                     | N | D        |\n"
         "+--------------------------+---+----------+\n"
         "| tab\\there\\nline \"quoted\" | 1 | 3/1/2004 |\n"
         "| NULL                     | 2 | NULL     |\n"
         "+--------------------------+---+----------+\n"
         "(2 rows)\n"},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(format);
        const ProgramResult r = RunProgram({"--format", format, db, select});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST(ProgramTest, FailuresStopTheScriptAndExitWithOne)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string db = dir.File("errors.vdb");
    ASSERT_EQ(RunProgram({db, "Create Table T (N Integer)"}).exitCode, 0);
    const std::string count = "Select Count(*) As C From T";

    // A syntax error in the second statement: nothing runs.
    ProgramResult r = RunProgram({db}, "Insert Into T (N) Values (1);\nInsrt Into T (N) Values (2);\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "SQL token expected, but 'Insrt' found at line 2, column 1 - Native error: 01059\n");
    EXPECT_EQ(RunProgram({db, count}).out, "C\n0\n");

    // A run-time error: what ran before it stays, what follows does not run.
    r = RunProgram({db}, "Insert Into T (N) Values (1);\nSelect * From Missing;\nInsert Into T (N) Values (2);\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Native error: 00004"), std::string::npos) << r.err;
    EXPECT_EQ(RunProgram({db, count}).out, "C\n1\n");
}

TEST(ProgramTest, SchemaRecreatesTheSameTable)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string first = dir.File("first.vdb");
    const std::string second = dir.File("second.vdb");
    const ProgramResult made = RunProgram(
        {first}, "Create Table Res (IdRes AutoInc, NmRes String(250) Not Null, Rating SmallInt, Added DateTime,\n"
                 "  Comm Memo, Price Currency, [Odd Name] WideString(20), Primary Key (IdRes));\n"
                 "Create Unique Index iName On Res (NmRes Desc NoCase, Rating);\n"
                 "Create Index [Order] On Res (Added);\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // .schema given as the only SQL argument runs the dot command without a script.
    const ProgramResult schema = RunProgram({first, ".schema"});
    ASSERT_EQ(schema.exitCode, 0) << schema.err;
    EXPECT_NE(schema.out.find("CREATE UNIQUE INDEX iName ON Res (NmRes DESC NOCASE, Rating);\n"), std::string::npos)
        << schema.out;
    // Feeding the schema text back as a script and comparing the second .schema output with the
    // first checks the round trip.
    const ProgramResult recreated = RunProgram({second}, schema.out);
    ASSERT_EQ(recreated.exitCode, 0) << recreated.err;
    EXPECT_EQ(RunProgram({second, ".schema"}).out, schema.out);
}

TEST(ProgramTest, CheckFindsATruncatedTableFile)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string folder = dir.File("folder");
    std::filesystem::create_directories(folder);
    const std::string container = dir.File("container.vdb");
    const std::string script = "Create Table T (Name String(20), Note Memo);\n"
                               "Insert Into T (Name, Note) Values ('a', 'first note');\n"
                               "Insert Into T (Name, Note) Values ('b', 'second note');\n";
    // The same script runs against a folder database and a single-file container, and both must
    // first pass .check.
    for (const std::string& db : {folder, container}) {
        SCOPED_TRACE(db);
        ASSERT_EQ(RunProgram({db}, script).exitCode, 0);
        const ProgramResult sound = RunProgram({db, ".check"});
        EXPECT_EQ(sound.exitCode, 0);
        EXPECT_EQ(sound.out, "ok\n");
    }

    // Seven bytes are cut from the end of T.dat: directly on disk for the folder, and through the
    // container store for the container file.
    std::filesystem::resize_file(folder + "/T.dat", std::filesystem::file_size(folder + "/T.dat") - 7);
    {
        // The block confines the exclusive read-write store to this edit, before the program opens
        // the container again.
        auto store = CreateContainerStore(container, {}, dfmNormal, false, ContainerAccessReadWriteExclusive);
        TAbstractFile* dat = store->OpenFile("T.dat", false, false, true);
        dat->SetSize(dat->GetSize() - 7);
        store->CloseFile(dat);
    }
    for (const std::string& db : {folder, container}) {
        SCOPED_TRACE(db);
        const ProgramResult damaged = RunProgram({db, ".check"});
        EXPECT_EQ(damaged.exitCode, 1);
        EXPECT_NE(damaged.out.find("Table \"T\": the table file holds"), std::string::npos) << damaged.out;
        // A damaged table must not be reported as ok anywhere in the output.
        EXPECT_EQ(damaged.out.find("ok"), std::string::npos);
    }
}

TEST(ProgramTest, EncryptedContainerNeedsItsPassword)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string db = dir.File("secret.vdb");
    // The container is created encrypted; without --password the program refuses with its own
    // message, and a wrong password fails in the database open.
    ASSERT_EQ(RunProgram({"--password", "s3cret", db, "Create Table T (N Integer)"}).exitCode, 0);
    const ProgramResult refused = RunProgram({db, ".tables"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "filomark-sql: the container is encrypted; give its password with --password\n");
    EXPECT_EQ(RunProgram({"--password", "wrong", db, ".tables"}).err,
              "TVellDatabase.Open - Invalid password or corrupted database file.\n");
    EXPECT_EQ(RunProgram({"--password", "s3cret", db, ".tables"}).out, "T\n");
}

TEST(ProgramTest, ReadOnlyDatabaseRefusesWrites)
{
    SKIP_WITHOUT_STATEMENTS();
    TempDir dir;
    const std::string db = dir.File("ro.vdb");
    ASSERT_EQ(RunProgram({db, "Create Table T (N Integer); Insert Into T (N) Values (1)"}).exitCode, 0);
    // The refused write exits 1, and the Select after it still sees only the one row written
    // before.
    const ProgramResult r = RunProgram({"--readonly", db, "Insert Into T (N) Values (2)"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(RunProgram({"--readonly", db, "Select N From T"}).out, "N\n1\n");
}

TEST(ProgramTest, LocaleOptionChoosesTheDateFormat)
{
    SKIP_WITHOUT_STATEMENTS();
    // --locale overrides the en-US that RunProgram sets in FILOMARK_LOCALE, so the date is both
    // read and written in the dotted form.
    const ProgramResult r = RunProgram({"--locale", "de-DE", "MEMORY",
                                        "Create Table LocaleDates (D Date); "
                                        "Insert Into LocaleDates (D) Values ('01.03.2004'); "
                                        "Select D From LocaleDates"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "D\n01.03.2004\n");
}

} // namespace
} // namespace filomark::tools_test
