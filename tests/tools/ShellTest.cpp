/*
 * Runs the shell against real folder and container databases in temporary folders and compares
 * what its dot commands and scripts write. ShellRun wires a Shell to two string streams and
 * connects it, and it can fill a table "Res" through the table cursor API. Each test then calls
 * RunScript or RunDotCommand and checks the return value, the output text and the error text. Some
 * tests drop one ShellRun, damage the files on disk, and open a fresh one to see .check report the
 * damage.
 */
#include "ToolTestSupport.h"

#include "Shell.h"

#include "api/TVellTable.h"
#include "files/ContainerStore.h"
#include "files/TAbstractFile.h"
#include "platform/Locale.h"
#include "sql/parser/TSQLScriptProcessor.h"

namespace filomark::shell {
namespace {

using tools_test::TempDir;

// A shell on a database with its output captured.
struct ShellRun {
    explicit ShellRun(const std::string& database, OutputFormat format = OutputFormat::Tsv)
        : shell(Options(database), format, out, err)
    {
        shell.Connect({});
    }

    static ShellOptions Options(const std::string& database)
    {
        ShellOptions options;
        options.Database = database;
        return options;
    }

    // Table "Res" made through a table cursor, as an application makes it.
    void MakeTable()
    {
        TVellTable table;
        table.SetDatabaseName(shell.DatabaseName());
        table.SetTableName("Res");
        table.FieldDefs().Add("IdRes", TFieldType::ftAutoInc);
        table.FieldDefs().Add("NmRes", TFieldType::ftString, 100, true);
        table.FieldDefs().Add("Rating", TFieldType::ftSmallint);
        table.FieldDefs().Add("Comm", TFieldType::ftMemo);
        table.IndexDefs().Add("iName", "NmRes", TIndexOptions{TIndexOption::ixCaseInsensitive});
        table.IndexDefs().Add("iRating", "Rating;NmRes", TIndexOptions{TIndexOption::ixUnique});
        // Index 1 is iRating, added just above; its Rating part is made descending, which .schema
        // writes as "Rating DESC".
        table.IndexDefs()[1].DescFields = "Rating";
        table.CreateTable();
        table.Open();
        for (int i = 0; i < 5; ++i) {
            table.Append();
            table.FieldByName("NmRes").SetAsString("resource " + std::to_string(i));
            table.FieldByName("Rating").SetAsInteger(i);
            // Each of the five records gets a 700-character memo besides its name and a rating
            // from 0 to 4.
            table.FieldByName("Comm").SetAsString(std::string(700, 'c'));
            table.Post();
        }
        table.Close();
    }

    // out and err are declared before shell, so they are already constructed when the shell's
    // constructor receives them; moving shell above them would hand it unbuilt streams.
    std::ostringstream out;
    std::ostringstream err;
    Shell shell;
};

TEST(ShellTest, TablesAndSchemaOfAFolderDatabase)
{
    TempDir dir;
    ShellRun run(dir.Path());
    run.MakeTable();
    EXPECT_TRUE(run.shell.RunScript(".tables\n.schema Res\n"));
    EXPECT_EQ(run.out.str(),
              "Res\n"
              "CREATE TABLE Res (\n"
              "  NmRes STRING(100) NOT NULL,\n"
              "  Rating SMALLINT,\n"
              "  Comm MEMO,\n"
              "  IdRes AUTOINC\n"
              ");\n"
              "CREATE INDEX iName ON Res (NmRes NOCASE);\n"
              "CREATE UNIQUE INDEX iRating ON Res (Rating DESC, NmRes);\n");
    EXPECT_EQ(run.err.str(), "");
    // What .schema writes is SQL the engine reads.
    const std::string schema = run.out.str().substr(4);
    EXPECT_EQ(TSQLScriptProcessor(schema).StatementCount(), 3);
}

TEST(ShellTest, FilesListsTheFolderWithSizes)
{
    TempDir dir;
    ShellRun run(dir.Path(), OutputFormat::Csv);
    run.MakeTable();
    EXPECT_TRUE(run.shell.RunDotCommand(".files"));
    const std::string out = run.out.str();
    // rfind at 0 tests for a prefix: the CSV header ended by CRLF, then Res.bdf as the first
    // listed file.
    EXPECT_EQ(out.rfind("Name,Size,Modified\r\nRes.bdf,", 0), 0u) << out;
    // The size column for Res.dat must equal the file's size on disk, and the modification time
    // follows the next comma.
    const std::string dat = "\r\nRes.dat," + std::to_string(std::filesystem::file_size(dir.File("Res.dat"))) + ",";
    const std::size_t at = out.find(dat);
    ASSERT_NE(at, std::string::npos) << out;
    // The time is written in the locale's format, so the locale reads it back.
    const std::size_t timeAt = at + dat.size();
    const std::string time = out.substr(timeAt, out.find("\r\n", timeAt) - timeAt);
    double calendar = 0;
    EXPECT_TRUE(platform::Locale::Current().TryStrToDateTime(time, calendar)) << time;
    EXPECT_NE(time.find('/'), std::string::npos) << time;
}

TEST(ShellTest, CheckReportsOkThenTheTruncatedTableFile)
{
    TempDir dir;
    {
        ShellRun run(dir.Path());
        run.MakeTable();
        EXPECT_TRUE(run.shell.RunDotCommand(".check"));
        EXPECT_EQ(run.out.str(), "ok\n");
    }
    // The first ShellRun's scope has ended before Res.dat loses its last byte, so a new shell
    // opens the damaged folder.
    std::filesystem::resize_file(dir.File("Res.dat"), std::filesystem::file_size(dir.File("Res.dat")) - 1);
    ShellRun run(dir.Path());
    EXPECT_FALSE(run.shell.RunDotCommand(".check"));
    EXPECT_NE(run.out.str().find("Table \"Res\": the table file holds"), std::string::npos) << run.out.str();
}

TEST(ShellTest, CheckReadsTheTablesInsideAContainer)
{
    TempDir dir;
    const std::string file = dir.File("db.vdb");
    {
        ShellRun run(file);
        run.MakeTable();
        EXPECT_TRUE(run.shell.RunScript(".check\n.files"));
        const std::string out = run.out.str();
        EXPECT_EQ(out.rfind("ok\nName\tSize\tModified\n", 0), 0u) << out;
        EXPECT_NE(out.find("Res.dat\t"), std::string::npos) << out;
        EXPECT_NE(out.find("Res.bdf\t"), std::string::npos) << out;
    }
    {
        // Reaches Res.dat inside the container directly and cuts 5 bytes; the store goes out of
        // scope at the end of the block, before the shell opens the file again.
        auto store = CreateContainerStore(file, {}, dfmNormal, false, ContainerAccessReadWriteExclusive);
        TAbstractFile* dat = store->OpenFile("Res.dat", false, false, true);
        dat->SetSize(dat->GetSize() - 5);
        store->CloseFile(dat);
    }
    ShellRun run(file);
    EXPECT_FALSE(run.shell.RunDotCommand(".check"));
    EXPECT_NE(run.out.str().find("Table \"Res\": the table file holds"), std::string::npos) << run.out.str();
}

TEST(ShellTest, ScriptWithASyntaxErrorRunsNothing)
{
    TempDir dir;
    ShellRun run(dir.Path());
    // The misspelled third statement makes RunScript fail before anything runs: there is no
    // .tables output and no T.dat, so the CREATE TABLE ahead of it was not executed either.
    EXPECT_FALSE(run.shell.RunScript(".tables\nCreate Table T (A Integer);\nSelec 1;\n"));
    EXPECT_EQ(run.out.str(), "");
    EXPECT_NE(run.err.str().find("Native error"), std::string::npos) << run.err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.File("T.dat")));
}

TEST(ShellTest, DotCommandMistakesFail)
{
    TempDir dir;
    ShellRun run(dir.Path());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".nonsense", "unknown command \".nonsense\"; .help lists the commands\n"},
        {".tables extra", ".tables takes no arguments\n"},
        {".read", ".read takes one file name\n"},
        {".read " + dir.File("missing.sql"), "cannot read \"" + dir.File("missing.sql") + "\"\n"},
        {".schema Missing", "TVellDataset.OpenTable - table \"Missing\" does not exist.\n"},
    };
    for (const auto& [command, message] : cases) {
        // The shared error stream is emptied before each case so that the exact message can be
        // compared.
        run.err.str({});
        EXPECT_FALSE(run.shell.RunDotCommand(command)) << command;
        EXPECT_EQ(run.err.str(), message);
    }
}

TEST(ShellTest, ReadRunsAFileAndStopsAtItsFirstFailure)
{
    TempDir dir;
    ShellRun run(dir.Path());
    run.MakeTable();
    tools_test::WriteFile(dir.File("inner.sql"), ".tables\n.bogus\n.tables\n");
    tools_test::WriteFile(dir.File("self.sql"), ".read " + dir.File("self.sql") + "\n");
    // inner.sql prints the table list once, then stops at .bogus. Neither its second .tables nor
    // the outer one after .read runs, so "Res\n" appears just once.
    EXPECT_FALSE(run.shell.RunScript(".read " + dir.File("inner.sql") + "\n.tables\n"));
    EXPECT_EQ(run.out.str(), "Res\n");
    run.err.str({});
    // self.sql names itself, so only the nesting limit ends the chain of .read commands.
    EXPECT_FALSE(run.shell.RunDotCommand(".read " + dir.File("self.sql")));
    EXPECT_EQ(run.err.str(), ".read nests more than 32 files deep\n");
}

} // namespace
} // namespace filomark::shell
