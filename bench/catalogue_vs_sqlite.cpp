// The catalogue's workload on our engine and on SQLite, side by side: the same
// data, the same SQL texts the catalogue issues, one run on one machine.
//
//   bench_catalogue_vs_sqlite [--quick] [--sizes 10000,100000] [--dir PATH]
//
// Prints one table per catalogue size: operation, our time, SQLite's time,
// their ratio, and the file sizes. Times are medians of several repetitions.
#include "api/TVellDatabase.h"
#include "api/TVellQuery.h"
#include "errors/Exception.h"
#include "query/QueryEngine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace filomark;

namespace {

// ---- the two engines behind one face ---------------------------------------------

class Backend {
public:
    virtual ~Backend() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Exec(const std::string& sql) = 0;
    // Runs a SELECT and reads every field of every row; returns the row count,
    // the first column of the first row and, when asked, of every row.
    virtual long Query(const std::string& sql, long* first = nullptr, std::vector<long>* column = nullptr) = 0;
    virtual std::uintmax_t FileSize() const = 0;
};

// Runs SQL through the project's own database and query classes on the database named bench. Each
// Exec and Query builds a fresh query object for its statement.
class OurBackend : public Backend {
public:
    explicit OurBackend(fs::path file) : file_(std::move(file)) {}
    ~OurBackend() override { Close(); }
    void Open() override
    {
        // Open makes and connects a new database object each time, and Close drops it, so a Close
        // followed by an Open reconnects to the same file.
        database_ = std::make_unique<TVellDatabase>("BenchDb");
        database_->SetDatabaseName("bench");
        database_->SetDatabaseFileName(file_.string());
        database_->SetConnected(true);
    }
    void Close() override { database_.reset(); }
    void Exec(const std::string& sql) override
    {
        TVellQuery query;
        query.SetDatabaseName("bench");
        query.SetSQLText(sql);
        query.ExecSQL();
    }
    long Query(const std::string& sql, long* first, std::vector<long>* column) override
    {
        TVellQuery query;
        query.SetDatabaseName("bench");
        query.SetSQLText(sql);
        query.Open();
        long rows = 0;
        std::size_t bytes = 0;
        // Every field of every row is read as text and its length added to sink_, so both backends
        // do the same reading work rather than only stepping through rows.
        for (query.First(); !query.Eof(); query.Next()) {
            // A NULL first column reads as 0, so Max(IdRes) over an empty Res gives 0 and the
            // first resource gets id 1.
            const long value = query.Fields()[0].IsNull() ? 0 : query.Fields()[0].AsInteger();
            if (rows == 0 && first)
                *first = value;
            if (column)
                column->push_back(value);
            for (int c = 0; c < query.FieldCount(); ++c)
                bytes += query.Fields()[c].AsString().size();
            ++rows;
        }
        sink_ += bytes;
        return rows;
    }
    std::uintmax_t FileSize() const override { return fs::exists(file_) ? fs::file_size(file_) : 0; }

private:
    fs::path file_;
    std::unique_ptr<TVellDatabase> database_;
    std::size_t sink_ = 0;
};

class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(fs::path file) : file_(std::move(file)) {}
    ~SqliteBackend() override { Close(); }
    void Open() override { sqlite3_open(file_.c_str(), &db_); }
    void Close() override
    {
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }
    void Exec(const std::string& text) override
    {
        const std::string sql = Adapt(text);
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("sqlite: " + message + " in " + sql);
        }
    }
    long Query(const std::string& text, long* first, std::vector<long>* column) override
    {
        const std::string sql = Adapt(text);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in " + sql);
        long rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // sqlite3_column_int reads NULL as 0, matching the other backend's handling of an
            // empty Max.
            const long value = sqlite3_column_int(stmt, 0);
            if (rows == 0 && first)
                *first = value;
            if (column)
                column->push_back(value);
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                bytes += text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        sink_ += bytes;
        return rows;
    }
    std::uintmax_t FileSize() const override { return fs::exists(file_) ? fs::file_size(file_) : 0; }

private:
    // Res also has an IdCat column: our engine takes the first table's for an
    // unqualified name, SQLite calls it ambiguous, so it gets the qualifier.
    static std::string Adapt(const std::string& sql)
    {
        std::string out = sql;
        const std::string bare = " and IdCat";
        // The search resumes one past each replacement, and " and Link.IdCat" no longer contains
        // the bare pattern, so each occurrence is qualified once: "and IdCat=5" becomes "and
        // Link.IdCat=5".
        for (std::size_t at = out.find(bare); at != std::string::npos; at = out.find(bare, at + 1))
            out.replace(at, bare.size(), " and Link.IdCat");
        return out;
    }

    fs::path file_;
    sqlite3* db_ = nullptr;
    std::size_t sink_ = 0;
};

// ---- the catalogue's data -------------------------------------------------------------

const char* const kSchema[] = {
    "Create Table List (\nIdItem integer)",
    "Create Table Const (\nIdConst integer,\nNmConst string(30),\nTypeConst integer,\nValueInt integer,\n"
    "ValueStr string(100),\nValueDt DateTime,\n Primary Key (IdConst))",
    "Create Table Cat (\nIdCat integer,\nIdPrCat integer,\nNmCat string(30),\nCommCat string(100),\nImgCat Graphic,\n"
    "TypeCat integer,\nMark integer,\n Primary Key (IdPrCat,IdCat))",
    "Create Table Link (\nIdCat integer,\nIdRes integer)",
    "Create UNIQUE Index iCat ON Link(\nIdCat,\nIdRes)",
    "Create Table Res (\nIdRes integer ,\nNmRes string(70),\nPathRes string(200),\nKeyRes string(100),\n"
    "TCPAdr string(15),\nCommRes Memo,\nImgRes Graphic,\nNumCat integer,\nRating integer,\nStatus integer,\n"
    "TypeRes integer,\nAddDt DateTime,\nVizitDt DateTime,\nIdCat integer,\nMark integer,\n Primary Key (IdRes))",
};

// SQLite spells the same tables with its own types.
const char* const kSqliteSchema[] = {
    "Create Table List (IdItem integer)",
    "Create Table Const (IdConst integer, NmConst varchar(30), TypeConst integer, ValueInt integer, "
    "ValueStr varchar(100), ValueDt text, Primary Key (IdConst))",
    "Create Table Cat (IdCat integer, IdPrCat integer, NmCat varchar(30), CommCat varchar(100), ImgCat blob, "
    "TypeCat integer, Mark integer, Primary Key (IdPrCat,IdCat))",
    "Create Table Link (IdCat integer, IdRes integer)",
    "Create UNIQUE Index iCat ON Link(IdCat, IdRes)",
    "Create Table Res (IdRes integer, NmRes varchar(70), PathRes varchar(200), KeyRes varchar(100), "
    "TCPAdr varchar(15), CommRes text, ImgRes blob, NumCat integer, Rating integer, Status integer, "
    "TypeRes integer, AddDt text, VizitDt text, IdCat integer, Mark integer, Primary Key (IdRes))",
};

// The generated catalogue kept in memory, so that every engine is built from identical rows.
struct Catalogue {
    int categories = 0;
    std::vector<int> parent;                // by category id (index 0 unused)
    std::vector<std::vector<int>> filings;  // by resource index: its categories
    std::vector<std::string> titles, paths;
};

Catalogue MakeCatalogue(int resources)
{
    static const char* const words[] = {"Übersicht", "project", "notes", "página", "Zürich", "design", "release",
                                        "ledger", "archive", "café", "manual", "garden", "Ελληνικά", "report",
                                        "budget", "travel", "photos", "München", "recipes", "tools"};
    // The fixed seed gives the same catalogue on every run of the same size.
    std::mt19937 random(12345);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    Catalogue c;
    // One category per hundred resources, at least two: 10000 resources give 100 categories.
    c.categories = std::max(2, resources / 100);
    // Category ids start at 1, and category 1 keeps parent 0 as the tree's root. Each later id
    // gets 1 + (id-2)/4, so ids 2 to 5 hang under 1 and ids 6 to 9 under 2.
    c.parent.assign(static_cast<std::size_t>(c.categories) + 1, 0);
    // A tree of fan-out 4 below "Common": subtrees of every size exist.
    for (int id = 2; id <= c.categories; ++id)
        c.parent[static_cast<std::size_t>(id)] = 1 + (id - 2) / 4;
    for (int r = 0; r < resources; ++r) {
        std::vector<int> cats;
        // Each resource is filed in 1 to 3 distinct categories; a category drawn twice is
        // discarded and drawn again.
        const int count = 1 + pick(3);
        while (static_cast<int>(cats.size()) < count) {
            const int cat = 1 + pick(c.categories);
            if (std::find(cats.begin(), cats.end(), cat) == cats.end())
                cats.push_back(cat);
        }
        c.filings.push_back(cats);
        std::string title = words[pick(20)];
        title += std::string(" ") + words[pick(20)] + " " + std::to_string(r) + " " + words[pick(20)];
        // Titles are cut to their first 60 bytes.
        c.titles.push_back(title.substr(0, 60));
        c.paths.push_back("https://www.example.org/" + std::string(words[pick(20)]) + "/" + std::to_string(r) +
                          "/index-" + std::to_string(pick(1000)) + ".html");
    }
    return c;
}

std::vector<int> Subtree(const Catalogue& c, int root)
{
    // Breadth first, as the catalogue collects a subtree.
    std::vector<int> ids{root};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Children of a node of the fan-out-4 tree are consecutive ids.
        const int firstChild = 2 + (ids[i] - 1) * 4;
        for (int id = firstChild; id < firstChild + 4 && id <= c.categories; ++id)
            if (c.parent[static_cast<std::size_t>(id)] == ids[i])
                ids.push_back(id);
    }
    return ids;
}

std::string Join(const std::vector<int>& ids)
{
    std::string text;
    // Comma separated without spaces, ready for an IN list: {3,7} gives "3,7".
    for (int id : ids)
        text += (text.empty() ? "" : ",") + std::to_string(id);
    return text;
}

// ---- timing -----------------------------------------------------------------------

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value, e.g. the third smallest of four.
    return values[values.size() / 2];
}

struct Row {
    std::string operation;
    // sqliteTx stays -1 in rows timed without the one-transaction variant, and Format prints it as
    // "-".
    double ours = 0, sqlite = 0, sqliteTx = -1;
};

void Build(Backend& db, const Catalogue& c, bool schemaOurs, bool oneTransaction)
{
    // Our engine and SQLite each get their own spelling of the same tables.
    if (schemaOurs)
        for (const char* sql : kSchema)
            db.Exec(sql);
    else
        for (const char* sql : kSqliteSchema)
            db.Exec(sql);
    // Categories are inserted one statement each, outside any transaction, in every variant.
    for (int id = 1; id <= c.categories; ++id)
        db.Exec("Insert Into Cat (IdCat,IdPrCat, NmCat) \nValues (" + std::to_string(id) + "," +
                std::to_string(c.parent[static_cast<std::size_t>(id)]) + ",\"Category " + std::to_string(id) + "\")");
    // Only the one-transaction variant wraps the resource inserts in Begin and Commit; the others
    // issue each statement on its own.
    if (oneTransaction)
        db.Exec("Begin");
    // Each resource first asks for the largest id and takes the next one, so ids run 1, 2, 3 in
    // filing order. Its Link rows go in before its Res row.
    for (std::size_t r = 0; r < c.filings.size(); ++r) {
        long max = 0;
        db.Query("Select Max(IdRes) as IdMax From Res", &max);
        const std::string id = std::to_string(max + 1);
        for (int cat : c.filings[r])
            db.Exec("Insert Into Link (IdCat,IdRes) Values\n(" + std::to_string(cat) + "," + id + ")");
        db.Exec("Insert Into Res (IdRes,NmRes,PathRes,NumCat,AddDt,Rating,TypeRes) Values (" + id + ",\"" +
                c.titles[r] + "\",\"" + c.paths[r] + "\"," + std::to_string(c.filings[r].size()) +
                ",\"12/12/2026 10:00:00 AM\",1,1)");
    }
    if (oneTransaction)
        db.Exec("Commit");
}

// The catalogue's deletion of a category subtree, statement by statement.
void DeleteSubtree(Backend& db, const std::vector<int>& ids)
{
    for (int c : ids) {
        // The category view's rows start with Link's IdCat; the catalogue
        // reads IdRes by name, here the query names it first.
        std::vector<long> resources;
        // The resource ids of the category are collected first, and each is handled by the loop
        // below.
        db.Query("Select Link.IdRes From Link, Res Where Link.IdRes=Res.IdRes and IdCat=" + std::to_string(c), nullptr,
                 &resources);
        // The count's result is discarded; the statement runs so that its work is part of the
        // timing.
        db.Query("Select Count(*) as NumRes From Link Where Link.IdCat=" + std::to_string(c));
        for (long r : resources) {
            long n = 0;
            db.Query("Select Count(*) as NumOfCat From Link Where IdRes=" + std::to_string(r), &n);
            // A resource still filed elsewhere loses one from NumCat, and one whose last link this
            // is gets deleted. Example: a resource in categories 4 and 9, both in the subtree. At
            // 4 the count is 2, so NumCat becomes 1 and that link goes. At 9 the count is 1, so
            // the resource is deleted.
            if (n < 2)
                db.Exec("Delete From Res Where IdRes=" + std::to_string(r));
            else
                db.Exec("Update Res Set NumCat=" + std::to_string(n - 1) + " Where IdRes=" + std::to_string(r));
            db.Exec("Delete From Link Where IdCat=" + std::to_string(c) + " and IdRes=" + std::to_string(r));
        }
    }
    // All categories of the subtree go in one statement, after their links and resources have been
    // handled.
    db.Exec("Delete From Cat Where IdCat IN (" + Join(ids) + ")");
}


std::string Format(double seconds)
{
    char text[32];
    // Negative times print as "-", and times under a second are shown in milliseconds: 0.0042
    // gives "4.20 ms", 2.5 gives "2.50 s".
    if (seconds < 0)
        return "-";
    if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

void RunSize(int n, const fs::path& dir, int repetitions)
{
    std::cerr << "building catalogues of " << n << " resources...\n";
    const Catalogue c = MakeCatalogue(n);
    const fs::path oursFile = dir / ("ours-" + std::to_string(n) + ".qvx");
    const fs::path sqliteFile = dir / ("sqlite-" + std::to_string(n) + ".db");
    const fs::path sqliteTxFile = dir / ("sqlite-tx-" + std::to_string(n) + ".db");
    // Files left by an earlier run of the same size are removed, so each build starts from an
    // empty database.
    for (const fs::path& f : {oursFile, sqliteFile, sqliteTxFile})
        fs::remove(f);
    OurBackend ours(oursFile);
    SqliteBackend sqlite(sqliteFile), sqliteTx(sqliteTxFile);
    std::vector<Row> table;

    Row build{"1. build (Max, insert Link, insert Res)"};
    ours.Open();
    // Builds are timed once per backend. The one-transaction SQLite file is built and closed at
    // once and appears only in the build row and the file sizes.
    build.ours = Seconds([&] { Build(ours, c, true, false); });
    std::cerr << "  ours: " << Format(build.ours) << "\n";
    sqlite.Open();
    build.sqlite = Seconds([&] { Build(sqlite, c, false, false); });
    std::cerr << "  SQLite: " << Format(build.sqlite) << "\n";
    sqliteTx.Open();
    build.sqliteTx = Seconds([&] { Build(sqliteTx, c, false, true); });
    std::cerr << "  SQLite in one transaction: " << Format(build.sqliteTx) << "\n";
    sqliteTx.Close();
    table.push_back(build);
    ours.Close();
    sqlite.Close();

    std::mt19937 random(99);
    std::vector<int> sample;
    // The seed 99 gives the same 50 sample categories and the same list of 20 on every run; draws
    // may repeat.
    for (int i = 0; i < 50; ++i)
        sample.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(c.categories)));
    std::vector<int> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back(1 + static_cast<int>(random() % static_cast<unsigned>(c.categories)));

    // Each backend runs the work repetitions times and keeps the median. divide turns a batch into
    // a per-item time, e.g. 50 category views timed together, divided by 50.
    auto measure = [&](const std::string& name, const std::function<void(Backend&)>& work, int divide = 1) {
        Row row{name};
        for (Backend* db : {static_cast<Backend*>(&ours), static_cast<Backend*>(&sqlite)}) {
            std::vector<double> times;
            for (int k = 0; k < repetitions; ++k)
                times.push_back(Seconds([&] { work(*db); }) / divide);
            (db == &ours ? row.ours : row.sqlite) = Median(times);
        }
        table.push_back(row);
    };

    // Opening is timed once, outside measure, because both backends must stay open for the steps
    // that follow.
    Row open{"2a. open the catalogue file"};
    open.ours = Seconds([&] { ours.Open(); });
    open.sqlite = Seconds([&] { sqlite.Open(); });
    table.push_back(open);
    measure("2. category view (per category, 50)", [&](Backend& db) {
        for (int cat : sample)
            db.Query("Select * From Link, Res Where Link.IdRes=Res.IdRes\n and Link.IdCat=" + std::to_string(cat));
    }, 50);
    measure("3. subtree view, IN list of 20", [&](Backend& db) {
        db.Query("Select * From Link, Res Where Link.IdRes=Res.IdRes\n and IdCat IN (" + Join(twenty) + ")");
    });
    // Ids run from 1 to n, so IdRes <= n/100 marks one percent, 100 of 10000. This is done once,
    // untimed, before the marked view.
    for (Backend* db : {static_cast<Backend*>(&ours), static_cast<Backend*>(&sqlite)})
        db->Exec("Update Res Set Mark=1 Where IdRes <= " + std::to_string(n / 100));
    measure("4. marked view (1% marked)", [&](Backend& db) { db.Query("Select * From Res  Where  Mark=1"); });
    measure("5. substring search, ordered", [&](Backend& db) {
        db.Query("Select * From Res Where  NmRes Like \"%ab%\" or PathRes Like \"%ab%\" Order By NmRes");
    });
    // Repeated runs redo the same update; after 6b every resource is unmarked.
    measure("6a. mark all", [&](Backend& db) { db.Exec("Update Res Set Mark=1 "); });
    measure("6b. unmark all", [&](Backend& db) { db.Exec("Update Res Set Mark=0 "); });
    measure("8. count of resources", [&](Backend& db) { db.Query("Select Count(*) as NumOfRecs From Res"); });

    // The subtree closest to 50 categories.
    int best = 1;
    std::size_t bestDistance = SIZE_MAX;
    for (int id = 2; id <= c.categories; ++id) {
        const std::size_t size = Subtree(c, id).size();
        const std::size_t distance = size > 50 ? size - 50 : 50 - size;
        // Only a strictly smaller distance replaces the choice, so ties keep the lowest id.
        if (distance < bestDistance) {
            best = id;
            bestDistance = distance;
        }
    }
    const std::vector<int> doomed = Subtree(c, best);
    Row del{"7. delete a subtree of " + std::to_string(doomed.size()) + " categories"};
    // Deletion changes the data, so it is timed once per backend rather than repeated.
    del.ours = Seconds([&] { DeleteSubtree(ours, doomed); });
    del.sqlite = Seconds([&] { DeleteSubtree(sqlite, doomed); });
    table.push_back(del);

    Row reopen{"9. close, reopen, read all of Res"};
    // Reopening is timed together with a full read of Res, on the data left after the deletion.
    reopen.ours = Seconds([&] {
        ours.Close();
        ours.Open();
        ours.Query("Select * From Res", nullptr, nullptr);
    });
    reopen.sqlite = Seconds([&] {
        sqlite.Close();
        sqlite.Open();
        sqlite.Query("Select * From Res", nullptr, nullptr);
    });
    table.push_back(reopen);
    ours.Close();
    sqlite.Close();

    std::printf("\nN = %d resources, %d categories\n\n", n, c.categories);
    std::printf("| operation | ours | SQLite | ratio | SQLite, one transaction |\n|---|---:|---:|---:|---:|\n");
    // The ratio is ours over SQLite's, so a value above 1 means ours was slower; a zero SQLite
    // time prints 0.
    for (const Row& row : table)
        std::printf("| %s | %s | %s | %.2f | %s |\n", row.operation.c_str(), Format(row.ours).c_str(),
                    Format(row.sqlite).c_str(), row.sqlite > 0 ? row.ours / row.sqlite : 0.0,
                    Format(row.sqliteTx).c_str());
    // The one-transaction file was closed after its build, so its size is the file as built.
    std::printf("\nfile sizes: ours %ju bytes, SQLite %ju bytes (one transaction: %ju)\n", ours.FileSize(),
                sqlite.FileSize(), sqliteTx.FileSize());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes{10000, 100000};
    int repetitions = 5;
    // The default working folder is named after the process id, so parallel runs do not share
    // files.
    fs::path dir = fs::temp_directory_path() / ("filomark-bench-" + std::to_string(::getpid()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // --quick sets one catalogue of 2000 resources and 3 repetitions; later options still
        // apply in command-line order.
        if (arg == "--quick") {
            sizes = {2000};
            repetitions = 3;
        } else if (arg == "--sizes" && i + 1 < argc) {
            sizes.clear();
            // --sizes takes a comma list such as 10000,100000 and replaces the default sizes.
            std::stringstream list(argv[++i]);
            for (std::string item; std::getline(list, item, ',');)
                sizes.push_back(std::stoi(item));
        } else if (arg == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else {
            std::cerr << "usage: bench_catalogue_vs_sqlite [--quick] [--sizes N,N] [--dir PATH]\n";
            return 2;
        }
    }
    // The query engine is installed before any database is opened.
    InstallQueryEngine();
    fs::create_directories(dir);
    try {
        for (int n : sizes)
            RunSize(n, dir, repetitions);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        // The working folder is removed on the failure path as well as after a full run.
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    return 0;
}
