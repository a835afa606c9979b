// Seeded random tables and SELECTs, each answered by our engine and by SQLite;
// every answer must agree. Strings are short lower-case words so that the
// collation of the locale and SQLite's byte order agree; the generator keeps
// away from division and averages, whose number types differ. Two rules of our
// dialect differ from SQLite's on purpose and are accounted for: LIKE reads a
// NULL as the empty string (SQLite is asked with coalesce), and AND stops at
// its first NULL, so NOT is only put over single predicates, where both agree.
#include "api/TVellDatabase.h"
#include "api/TVellQuery.h"
#include "errors/Exception.h"
#include "query/QueryEngine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace filomark {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Ten significant digits, so both sides print integers alike: 7.0 becomes "7" and 2.5 stays "2.5".
std::string CanonicalNumber(double v)
{
    // -0.0 == 0 holds, so this assignment turns negative zero into positive zero and "-0" never
    // appears on one side only.
    if (v == 0)
        v = 0;  // no negative zero
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

// Numbers from either side compare as numbers, whatever their text.
std::string Canonical(const std::string& text)
{
    // Without this guard the empty string would become "0": strtod consumes nothing, end points at
    // the terminator, and the letter test sees '\0'.
    if (text.empty())
        return text;
    char* end = nullptr;
    // Only text that parses completely as a number is rewritten. The leading-letter test keeps
    // words such as "inf" or "nan", which strtod accepts, as text.
    const double v = std::strtod(text.c_str(), &end);
    if (end && *end == '\0' && !std::isalpha(static_cast<unsigned char>(text[0])))
        return CanonicalNumber(v);
    return text;
}

// In-memory SQLite reference database. Query renders every cell in the same form as EngineDb:
// "NULL" for NULL, CanonicalNumber text for numbers, and other text unchanged.
class SqliteDb {
public:
    SqliteDb()
    {
        sqlite3_open(":memory:", &db_);
        Exec("PRAGMA case_sensitive_like=ON");
    }
    ~SqliteDb() { sqlite3_close(db_); }
    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        // The message is copied before sqlite3_free releases it, then thrown together with the
        // failing SQL.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error("sqlite: " + message + " in " + sql);
        }
    }
    // Steps the prepared statement until it stops returning rows. Integer and float cells are both
    // read as double, so 3 and 3.0 produce the same "3".
    Rows Query(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_) + " in " + sql);
        Rows rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL: row.push_back("NULL"); break;
                case SQLITE_INTEGER:
                case SQLITE_FLOAT: row.push_back(CanonicalNumber(sqlite3_column_double(stmt, c))); break;
                // Covers text and blob cells; the text is copied into a std::string before the
                // statement is finalized.
                default: row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

// Engine database in a temporary folder of its own, named by process id and a serial number, and
// connected for the whole lifetime of the object; queries reach it through name_ ("Diff" plus the
// serial).
class EngineDb {
public:
    EngineDb()
    {
        // The atomic serial keeps folder and database names distinct within the process; the
        // process id keeps concurrent test processes apart.
        static std::atomic<int> serial{0};
        const int n = serial++;
        dir_ = std::filesystem::temp_directory_path() /
               ("filomark-diff-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        // Clears anything left in a folder of the same name before it is created again.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        name_ = "Diff" + std::to_string(n);
        database_.SetDatabaseName(name_);
        database_.SetFolderPath(dir_.string());
        database_.SetConnected(true);
    }
    ~EngineDb()
    {
        // Disconnects before the folder is removed.
        database_.SetConnected(false);
        std::filesystem::remove_all(dir_);
    }
    // Runs statements that return no rows, such as CREATE and INSERT, through ExecSQL.
    void Exec(const std::string& sql)
    {
        TVellQuery query;
        query.SetDatabaseName(name_);
        query.SetSQLText(sql);
        query.ExecSQL();
    }
    // Opens the query, walks from First until Eof, and turns each field into "NULL" or its
    // Canonical text, so numeric text from the engine compares as numbers with SQLite's output.
    Rows Query(const std::string& sql)
    {
        TVellQuery query;
        query.SetDatabaseName(name_);
        query.SetSQLText(sql);
        query.Open();
        Rows rows;
        for (query.First(); !query.Eof(); query.Next()) {
            std::vector<std::string> row;
            for (int c = 0; c < query.FieldCount(); ++c) {
                TField& field = query.Fields()[c];
                row.push_back(field.IsNull() ? std::string("NULL") : Canonical(field.AsString()));
            }
            rows.push_back(std::move(row));
        }
        query.Close();
        return rows;
    }

private:
    std::filesystem::path dir_;
    std::string name_;
    TVellDatabase database_{"DiffDb"};
};

// ---- the generator ----------------------------------------------------------

class Generator {
public:
    // The mt19937 is seeded, so the same seed rebuilds the same tables and queries.
    explicit Generator(unsigned seed) : random_(seed) {}

    // Both bounds are inclusive: Int(0, 9) yields any of ten values.
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    // True for percent of the 100 equally likely outcomes; Chance(12) is true about one time in
    // eight.
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& items) { return items[static_cast<std::size_t>(Int(0, static_cast<int>(items.size()) - 1))]; }

    // Words of 1 to 3 letters from 'a' to 'd' give only 84 distinct values (4 + 16 + 64), so equal
    // words, equality hits and DISTINCT duplicates are common.
    std::string Word()
    {
        std::string word;
        const int length = Int(1, 3);
        for (int i = 0; i < length; ++i)
            word += static_cast<char>('a' + Int(0, 3));
        return word;
    }
    // About 12% of integer cells are NULL; the others are plain literals in [low, high].
    std::string IntOrNull(int low, int high) { return Chance(12) ? "NULL" : std::to_string(Int(low, high)); }
    std::string WordOrNull() { return Chance(12) ? "NULL" : "'" + Word() + "'"; }

    // A condition over the columns of one table (prefix "T1." and the like
    // qualifies the names for joins).
    std::string Condition(const std::string& p, const std::string& intCol, const std::string& textCol, int depth = 0)
    {
        // Combining is allowed only at depths 0 and 1, so a condition has at most four predicates
        // under two levels of And/Or.
        if (depth < 2 && Chance(35)) {
            const std::string left = Condition(p, intCol, textCol, depth + 1);
            const std::string right = Condition(p, intCol, textCol, depth + 1);
            return "(" + left + (Chance(50) ? " And " : " Or ") + right + ")";
        }
        if (Chance(10))
            return "Not (" + Predicate(p, intCol, textCol) + ")";
        return Predicate(p, intCol, textCol);
    }

    // Eleven shapes are equally likely. Constants 0 to 9 match the inserted range, so most
    // predicates select some rows; In always tests the column a of the same prefix.
    std::string Predicate(const std::string& p, const std::string& intCol, const std::string& textCol)
    {
        const std::string i = p + intCol, s = p + textCol, a = p + "a";
        switch (Int(0, 10)) {
        case 0: return i + " > " + std::to_string(Int(0, 9));
        case 1: return i + " = " + std::to_string(Int(0, 9));
        case 2: return i + " <> " + std::to_string(Int(0, 9));
        case 3: return i + " <= " + std::to_string(Int(0, 9));
        case 4: return i + (Chance(50) ? " Is Null" : " Is Not Null");
        case 5: return a + " In (" + std::to_string(Int(0, 9)) + "," + std::to_string(Int(0, 9)) + "," + std::to_string(Int(0, 9)) + ")";
        case 6: {
            const int low = Int(0, 6);
            // The upper bound is low plus 0 to 4, so at most 10; for example low 6 and a draw of 3
            // gives Between 6 And 9.
            return i + " Between " + std::to_string(low) + " And " + std::to_string(low + Int(0, 4));
        }
        case 7: return s + " Like '" + std::string(1, static_cast<char>('a' + Int(0, 3))) + "%'";
        // '%x_' needs x in the second-to-last position, so only words of at least two letters can
        // match.
        case 8: return s + " Like '%" + std::string(1, static_cast<char>('a' + Int(0, 3))) + "_'";
        case 9: return s + " = '" + Word() + "'";
        default: return s + (Chance(50) ? " Is Null" : " Is Not Null");
        }
    }

private:
    std::mt19937 random_;
};

// OrderColumns lists the result columns whose row sequence is checked; when it is empty, only the
// multiset of rows is compared.
struct QueryCase {
    std::string Sql;
    std::vector<int> OrderColumns;  // result columns whose sequence must agree
};

QueryCase MakeQuery(Generator& g)
{
    // where1 is drawn for every query, also for shapes that never use it, so the draw always
    // consumes random numbers.
    const std::string where1 = g.Chance(70) ? " Where " + g.Condition("", "b", "s") : "";
    switch (g.Int(0, 8)) {
    case 0: return {"Select * From T1" + where1, {}};
    case 1: {
        const bool desc = g.Chance(40);
        // Ordered by a key that decides the order completely.
        return {"Select id, b, s From T1" + where1 + " Order By id" + (desc ? " Desc" : ""), {0}};
    }
    case 2: {
        const std::string extra = g.Chance(60) ? " And " + g.Condition("T1.", "b", "s") : "";
        // A comma join with an equality on a; rows whose a is NULL never pair.
        return {"Select T1.id, T1.b, T2.c, T2.t From T1, T2 Where T1.a = T2.a" + extra, {}};
    }
    case 3: {
        const std::string on = "T1.a = T2.a";
        const std::string where = g.Chance(40) ? " Where " + g.Condition("T1.", "b", "s") : "";
        return {"Select T1.id, T1.a, T2.c From T1 Left Outer Join T2 On " + on + where, {}};
    }
    case 4: {
        const std::string having = g.Chance(40) ? " Having Count(*) > " + std::to_string(g.Int(0, 3)) : "";
        return {"Select a, Count(*) as n, Count(b) as nb, Sum(b) as sb, Min(b) as mi, Max(s) as ms From T1" + where1 +
                    " Group By a" + having,
                {}};
    }
    case 5: return {"Select Count(*) as n, Max(b) as mb, Min(s) as ms From T1" + where1, {}};
    case 6: return {"Select Distinct a, s From T1" + where1, {}};
    case 7: {
        const std::string where2 = g.Chance(60) ? " Where " + g.Condition("", "c", "t") : "";
        // The element type is given explicitly so the braced list becomes a vector of strings.
        const std::string op = g.Pick<std::string>({" Union ", " Union All ", " Intersect ", " Except "});
        return {"Select a From T1" + where1 + op + "Select a From T2" + where2, {}};
    }
    default: {
        const std::string where = g.Chance(70) ? " Where " + g.Condition("", "b", "s") : "";
        // b holds NULLs and duplicates, and id breaks ties, so the sequence is fully fixed. SQLite
        // puts NULLs first in ascending order, so the engine must do the same for the order check
        // over b then id to pass.
        return {"Select id, b, s From T1" + where + " Order By b, id", {1, 0}};
    }
    }
}

std::string Show(const Rows& rows)
{
    std::ostringstream out;
    // At most 20 rows are printed; longer results end with their total row count.
    for (std::size_t r = 0; r < rows.size() && r < 20; ++r) {
        for (const std::string& v : rows[r])
            out << v << '|';
        out << '\n';
    }
    if (rows.size() > 20)
        out << "... " << rows.size() << " rows\n";
    return out.str();
}

// Builds one key per row from the chosen columns, keeping row order. For row {"3","7","ab"} and
// columns {1,0} the key is "7|3|".
std::vector<std::string> Column(const Rows& rows, const std::vector<int>& columns)
{
    std::vector<std::string> values;
    for (const auto& row : rows) {
        std::string key;
        for (int c : columns)
            key += row[static_cast<std::size_t>(c)] + "|";
        values.push_back(key);
    }
    return values;
}

// Sorting the joined rows makes the comparison ignore row order while still counting duplicates.
std::vector<std::string> Multiset(const Rows& rows)
{
    std::vector<std::string> all;
    for (const auto& row : rows) {
        std::string line;
        for (const std::string& v : row)
            line += v + "|";
        all.push_back(line);
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Both databases receive the same INSERT texts. ids run from 1 with no gaps, and either table may
// get no rows at all; words of up to three letters fit in string(8).
void FillTables(Generator& g, EngineDb& ours, SqliteDb& reference)
{
    ours.Exec("Create Table T1 (id integer, a integer, b integer, s string(8))");
    ours.Exec("Create Table T2 (id integer, a integer, c integer, t string(8))");
    reference.Exec("Create Table T1 (id integer, a integer, b integer, s text)");
    reference.Exec("Create Table T2 (id integer, a integer, c integer, t text)");
    const int rows1 = g.Int(0, 40), rows2 = g.Int(0, 30);
    for (int id = 1; id <= rows1; ++id) {
        const std::string sql = "Insert Into T1 (id, a, b, s) Values (" + std::to_string(id) + ", " +
                                g.IntOrNull(0, 9) + ", " + g.IntOrNull(0, 9) + ", " + g.WordOrNull() + ")";
        ours.Exec(sql);
        reference.Exec(sql);
    }
    for (int id = 1; id <= rows2; ++id) {
        const std::string sql = "Insert Into T2 (id, a, c, t) Values (" + std::to_string(id) + ", " +
                                g.IntOrNull(0, 9) + ", " + g.IntOrNull(0, 9) + ", " + g.WordOrNull() + ")";
        ours.Exec(sql);
        reference.Exec(sql);
    }
    // The index is created only in the engine, in half the seeds, so the same queries run both
    // with and without it against the same SQLite answers.
    if (g.Chance(50))
        ours.Exec("Create Index iA On T1 (a)");
}

TEST(DifferentialTest, RandomSelectsAgreeWithSqlite)
{
    // The query engine is installed before any query runs.
    InstallQueryEngine();
    int compared = 0, failures = 0;
    // 12 seeds of 250 queries each, 3000 queries in all.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        Generator g(seed);
        // Each seed gets fresh databases, destroyed at the end of the iteration.
        EngineDb ours;
        SqliteDb reference;
        FillTables(g, ours, reference);
        for (int q = 0; q < 250; ++q) {
            const QueryCase c = MakeQuery(g);
            // Rewrites each "column Like " (including qualified names such as T1.s) into
            // coalesce(column,'') Like, and only in the SQL sent to SQLite.
            static const std::regex like("([A-Za-z0-9_.]+) Like ");
            Rows expected = reference.Query(std::regex_replace(c.Sql, like, "coalesce($1,'') Like "));
            Rows actual;
            try {
                actual = ours.Query(c.Sql);
            } catch (const Exception& e) {
                // Exceptions and mismatches share one counter; only the first ten of them are
                // reported in full.
                if (++failures <= 10)
                    ADD_FAILURE() << "seed " << seed << ": " << c.Sql << "\nraised: " << e.what();
                continue;
            }
            ++compared;
            bool same = Multiset(actual) == Multiset(expected);
            // Sequences are compared only once the multisets already agree.
            if (same && !c.OrderColumns.empty())
                same = Column(actual, c.OrderColumns) == Column(expected, c.OrderColumns);
            if (!same && ++failures <= 10)
                ADD_FAILURE() << "seed " << seed << ": " << c.Sql << "\nours:\n"
                              << Show(actual) << "sqlite:\n"
                              << Show(expected);
        }
    }
    EXPECT_EQ(failures, 0) << "of " << compared << " compared queries";
}

} // namespace
} // namespace filomark
