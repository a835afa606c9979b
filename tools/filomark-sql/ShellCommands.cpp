/*
 * Implements the shell's dot commands. RunDotCommand splits a line into words, lower-cases the
 * first to pick a command and runs it through Guarded, so engine errors end up on the error
 * stream. The commands reach the database through Shell's Store and TableNames and print either
 * plain lists or rows through the shared ResultWriter. They return false on a usage error or a
 * found problem, so an enclosing script stops. .read feeds a file back into RunScript, with
 * readDepth_ counting the nesting, and the time helpers turn file times into locale text for
 * .files.
 */
#include "SchemaWriter.h"
#include "Shell.h"

#include "api/TVellDatabase.h"
#include "api/TVellTable.h"
#include "files/container/ContainerIntegrity.h"
#include "files/container/TSearchRec.h"
#include "files/container/TVSFSPlainFileSystem.h"
#include "files/container/TVSingleFileSystem.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "storage/TVellDataManager.h"
#include "storage/check/TableIntegrity.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace filomark::shell {

namespace {

// Bounds the nesting of .read, so a file that reads itself fails at depth 32 instead of recursing
// without end.
constexpr int kMaxReadDepth = 32;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Seconds since 1970 as the locale writes a local date and time.
std::string LocalTimeText(std::int64_t unixSeconds)
{
    // Any failing step gives an empty string, which .files prints as a null cell.
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    double date = 0, time = 0;
    // tm_sec may be 60 for a leap second; it is held at 59 here.
    if (!platform::TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date) ||
        !platform::TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0, time))
        return {};
    // Date and time are encoded separately and added into one value for the locale to format.
    return platform::Locale::Current().DateTimeToStr(date + time);
}

// A container's file time: 100 ns ticks since 1601, UTC.
std::string FileTimeText(std::uint64_t fileTime)
{
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    // Whole seconds since 1601 minus the gap to 1970. A file time of 116444736000000000 is
    // 11644473600 seconds, which gives 0, the start of 1970 UTC. Sub-second ticks are dropped.
    return LocalTimeText(static_cast<std::int64_t>(fileTime / 10000000) - kSecondsFrom1601To1970);
}

TableSchema SchemaOf(TVellTable& table, const std::string& name)
{
    const TVellDataManager& dm = *table.DataManager();
    TableSchema schema;
    schema.Name = name;
    for (std::int32_t i = 0; i < dm.FieldCount(); ++i) {
        const TFieldHeader& field = dm.Field(i);
        int size = 0;
        // The stored Size is turned back into the declared one: a String Size of 21 gives 20, a
        // WideString Size of 42 gives 40, and Bytes keep their Size. Other types get 0.
        if (field.Type == ftString)
            size = field.Size - 1;
        else if (field.Type == ftWideString)
            size = field.Size - 2;
        else if (field.Type == ftBytes)
            size = field.Size;
        schema.Columns.push_back({field.Name, field.Type, size, field.Required});
    }
    // A shown row identifier is written as an extra AUTOINC column after the stored fields.
    if (dm.RowIdShown())
        schema.Columns.push_back({dm.RowIdName(), ftAutoInc, 0, false});
    for (std::int32_t i = 0; i < dm.IndexCount(); ++i) {
        const TIndexData& index = dm.Index(i);
        // Names that are empty or start with '@' or '$' are skipped, so those indexes appear in no
        // CREATE INDEX.
        if (index.Name.empty() || index.Name[0] == '@' || index.Name[0] == '$')
            continue;
        SchemaIndex written{index.Name, {}, (index.Options & ixPrimary) != 0, (index.Options & 3) != 0};
        for (std::int32_t k = 0; k < index.PartCount(); ++k) {
            const auto part = static_cast<std::size_t>(k);
            // A negative field number stands for the row identifier, named by RowIdName.
            const std::int32_t field = index.Fields[part];
            // NOCASE is kept only for String and WideString parts. A part is descending when the
            // whole index is, or when its own Ascending flag is 0.
            const bool text = field >= 0 && (dm.Field(field).Type == ftString || dm.Field(field).Type == ftWideString);
            written.Parts.push_back({field < 0 ? dm.RowIdName() : dm.Field(field).Name,
                                     index.AllDescending || index.Ascending[part] == 0,
                                     text && (index.AllCaseInsensitive || index.CaseInsensitive[part] != 0)});
        }
        schema.Indexes.push_back(std::move(written));
    }
    schema.AutoIndexes = table.AutoIndexes();
    schema.Compression = dm.Compression();
    // Without blob fields the block size is 0, which WriteSchema leaves out.
    schema.BlobBlockSize = dm.HasBlobFields() ? dm.BlobDirectory().BlockSize : 0;
    return schema;
}

} // namespace

// Quotes group blanks into a word and are dropped, and a word may mix quoted and bare text, so a"b
// c"d e gives "ab cd" and "e". An unclosed quote runs to the end of the line, and "" alone gives
// an empty word.
std::vector<std::string> SplitCommandWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            const char c = line[i++];
            if (c != '"' && c != '\'') {
                word += c;
                continue;
            }
            while (i < line.size() && line[i] != c)
                word += line[i++];
            if (i < line.size())
                ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool Shell::RunDotCommand(const std::string& line)
{
    const std::vector<std::string> words = SplitCommandWords(line);
    // Only the command word is lower-cased, so ".TABLES" works while the arguments keep their
    // case.
    const std::string name = words.empty() ? std::string() : Lower(words[0]);
    const std::vector<std::string> args(words.empty() ? words.end() : words.begin() + 1, words.end());
    // For commands that take nothing, extra words are a usage error reported before any work runs.
    auto noArguments = [&](const std::function<bool()>& work) {
        if (!args.empty()) {
            err_ << name << " takes no arguments\n";
            return false;
        }
        return Guarded(work);
    };
    if (name == ".tables")
        return noArguments([&] { return ShowTables(); });
    if (name == ".schema")
        return Guarded([&] { return ShowSchema(args); });
    if (name == ".files")
        return noArguments([&] { return ShowFiles(); });
    if (name == ".check")
        return noArguments([&] { return Check(); });
    if (name == ".read")
        return Guarded([&] { return ReadFile(args); });
    if (name == ".help")
        return noArguments([&] { return ShowHelp(); });
    if (name == ".history")
        return noArguments([&] { return ShowHistory(); });
    // An unknown or empty command prints the word as typed and fails, which ends a script.
    err_ << "unknown command \"" << (words.empty() ? line : words[0]) << "\"; .help lists the commands\n";
    return false;
}

bool Shell::ShowTables()
{
    for (const std::string& name : TableNames())
        out_ << name << '\n';
    out_.flush();
    return true;
}

bool Shell::ShowSchema(const std::vector<std::string>& args)
{
    if (args.size() > 1) {
        err_ << ".schema takes at most one table name\n";
        return false;
    }
    // With no argument every table is shown in TableNames order; a given name is used as typed.
    const std::vector<std::string> tables = args.empty() ? TableNames() : args;
    for (const std::string& name : tables) {
        TVellTable table;
        table.SetDatabaseName(alias_);
        table.SetTableName(name);
        // Each table is opened read-only and closed before its text is written. A table that fails
        // to open throws to Guarded after the earlier tables are already printed.
        table.SetReadOnly(true);
        table.Open();
        const TableSchema schema = SchemaOf(table, name);
        table.Close();
        out_ << WriteSchema(schema);
    }
    out_.flush();
    return true;
}

bool Shell::ShowFiles()
{
    writer_->Begin({{"Name", ColumnKind::Text}, {"Size", ColumnKind::Number}, {"Modified", ColumnKind::Text}});
    auto row = [&](const std::string& name, std::uint64_t size, const std::string& modified) {
        // The size goes out both as text and as the machine number; an empty modified time becomes
        // a null cell.
        writer_->Row({ResultCell::Of(name), ResultCell::Of(std::to_string(size), std::to_string(size)),
                      modified.empty() ? ResultCell{} : ResultCell::Of(modified)});
    };
    // A single-file container is walked depth first. Each entry's name carries its folder path,
    // and a folder ends in a backslash and is listed just before its contents. Attribute bit 16 is
    // what marks an entry as a folder here.
    if (auto* container = dynamic_cast<TVSFSPlainFileSystem*>(&Store())) {
        TVSingleFileSystem& files = container->Container();
        std::function<void(const std::string&)> listFolder = [&](const std::string& folder) {
            TSearchRec search;
            for (int found = files.FindFirst(folder + "*", 16, search); found == srFound;
                 found = files.FindNext(search)) {
                const bool isFolder = (search.attr & 16) != 0;
                row(folder + search.name + (isFolder ? "\\" : ""), static_cast<std::uint32_t>(search.size),
                    FileTimeText(search.lastWriteTime));
                if (isFolder)
                    listFolder(folder + search.name + "\\");
            }
            files.FindClose(search);
        };
        listFolder({});
    } else if (!database_->FolderPath().empty()) {
        std::vector<std::filesystem::directory_entry> entries;
        for (const auto& entry : std::filesystem::directory_iterator(database_->FolderPath()))
            if (entry.is_regular_file())
                entries.push_back(entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& entry : entries) {
            // The file clock is converted to the system clock, whose epoch is 1970, before whole
            // seconds are taken.
            const auto written = std::chrono::file_clock::to_sys(entry.last_write_time());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch());
            row(entry.path().filename().string(), entry.file_size(), LocalTimeText(seconds.count()));
        }
    }
    writer_->End();
    return true;
}

bool Shell::Check()
{
    std::vector<std::string> problems;
    // The container itself is checked first, then each table. Store is called for each table, so
    // idle tables are closed again before each check.
    if (auto* container = dynamic_cast<TVSFSPlainFileSystem*>(&Store()))
        problems = CheckContainerIntegrity(container->Container());
    for (const std::string& name : TableNames())
        for (std::string& problem : CheckTableIntegrity(Store(), name))
            problems.push_back(std::move(problem));
    if (problems.empty())
        out_ << "ok\n";
    for (const std::string& problem : problems)
        out_ << problem << '\n';
    out_.flush();
    // Any problem makes the command fail, so a script stops after .check reports one.
    return problems.empty();
}

bool Shell::ReadFile(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        err_ << ".read takes one file name\n";
        return false;
    }
    if (readDepth_ >= kMaxReadDepth) {
        err_ << ".read nests more than " << kMaxReadDepth << " files deep\n";
        return false;
    }
    // Binary mode keeps the bytes as stored, line breaks included, so positions in the script
    // match the file.
    std::ifstream file(args[0], std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        err_ << "cannot read \"" << args[0] << "\"\n";
        return false;
    }
    // The depth is raised only around RunScript, so .read commands inside the file count against
    // the limit. The count returns to its old value afterward.
    ++readDepth_;
    const bool done = RunScript(text.str());
    --readDepth_;
    return done;
}

bool Shell::ShowHelp()
{
    out_ << ".tables           list the tables of the database\n"
            ".schema [TABLE]   show tables as CREATE TABLE and CREATE INDEX statements\n"
            ".files            list the files of the database (name, size, last write)\n"
            ".check            check the container and every table; prints ok or each problem\n"
            ".read FILE        run the statements and commands of a file\n"
            ".history          list the statements entered so far (interactive)\n"
            ".help             show this list\n"
            ".quit, .exit      leave the interactive shell\n";
    out_.flush();
    return true;
}

bool Shell::ShowHistory()
{
    // Entries are numbered from 1, in the order they were entered.
    for (std::size_t i = 0; i < History.size(); ++i)
        out_ << (i + 1) << "  " << History[i] << '\n';
    out_.flush();
    return true;
}

} // namespace filomark::shell
