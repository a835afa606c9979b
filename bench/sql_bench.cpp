// Parsing and evaluation speed of the SQL layer (google-benchmark).
#include "platform/Locale.h"
#include "sql/expressions/FakeRowSource.h"
#include "sql/expressions/TVTblExpression.h"
#include "sql/parser/TSQLScriptProcessor.h"

#include <benchmark/benchmark.h>

namespace {

using namespace filomark;

// Two google-benchmark cases time the SQL layer under an en-US locale. The first builds a
// TSQLScriptProcessor from one of five catalogue statements per iteration and reports statements
// per second. The second parses a WHERE condition once, binds it to a three-column fake row, and
// evaluates it over 100000 rewritten rows per iteration, reporting rows per second.
void ParseCatalogueStatements(benchmark::State& state)
{
    platform::Locale::SetCurrent("en-US");
    const char* statements[] = {
        "Select * From Link, Res Where Link.IdRes=Res.IdRes and Link.IdCat=5",
        "Select IdCat, IdPrCat, NmCat From Cat Where IdPrCat=3 Order By NmCat",
        "Update Res Set Mark=1 Where IdRes In (3,5,9)",
        "Insert Into Res (IdRes,PathRes,NmRes,NumCat,AddDt) Values (8,'c:\\x','x',0,'3/1/2004')",
        "Delete From Link Where IdCat=7 And IdRes=12",
    };
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ % 5 cycles through the five statements in turn; at i = 7 the third statement (index
        // 2) is parsed.
        TSQLScriptProcessor script(statements[i++ % 5]);
        // Feeding StatementCount to DoNotOptimize keeps the compiler from dropping the
        // construction as unused work.
        benchmark::DoNotOptimize(script.StatementCount());
    }
    // kIsRate divides the iteration count by elapsed time, so the counter reads as statements per
    // second.
    state.counters["statements/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(ParseCatalogueStatements);

void EvaluateWhereOverRows(benchmark::State& state)
{
    platform::Locale::SetCurrent("en-US");
    testing::FakeRowSource row;
    row.Add("Res", "IdRes", ftInteger);
    row.Add("Res", "IdCat", ftInteger);
    row.Add("Res", "NmRes", ftString, 70);
    TVellLexer lexer("IdCat = 5 And NmRes Like '%ab%' Or IdRes In (3, 5, 9)");
    lexer.NextCommand();
    TVTblExpression where;
    where.ParseCondition(lexer);
    where.Bind(row);
    const int rows = 100000;
    for (auto _ : state) {
        int kept = 0;
        for (int r = 0; r < rows; ++r) {
            row.Row[0].SetInteger(r);
            // IdCat is 5 for one row in ten (r = 5, 15, ...), and r % 3 non-zero puts 'xxabyy'
            // (which contains "ab") in two rows of three; r = 5 satisfies both.
            row.Row[1].SetInteger(r % 10);
            row.Row[2].SetString(r % 3 ? "xxabyy" : "nothing");
            const TVellValue& v = where.Evaluate();
            // A row counts as kept only when the result is non-null and non-zero.
            kept += !v.IsNull() && v.IntegerData() != 0;
        }
        benchmark::DoNotOptimize(kept);
    }
    // Multiplying the iterations by rows makes the rate count evaluated rows, not loop passes.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * rows,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(EvaluateWhereOverRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
