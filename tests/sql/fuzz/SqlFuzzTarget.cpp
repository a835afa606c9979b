// The SQL fuzz entry. In the test run it is called by SqlFuzzTest; built with
// clang, -fsanitize=fuzzer and FILOMARK_LIBFUZZER defined it is a libFuzzer
// target (LLVMFuzzerTestOneInput below).
#include "sql/fuzz/SqlFuzzTarget.h"

#include "errors/VTblException.h"
#include "sql/parser/TSQLScriptProcessor.h"
#include "sql/parser/TVellSQLDml.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace filomark::testing {

namespace {

[[noreturn]] void Fault(const char* what, std::string_view text)
{
    std::fprintf(stderr, "fuzz fault: %s\ninput: %.*s\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

void EvaluateValues(const TSQLScriptProcessor& script)
{
    for (int i = 0; i < script.StatementCount(); ++i) {
        auto* insert = dynamic_cast<TVellSQLInsert*>(script.Statement(i));
        if (!insert)
            continue;
        for (auto& value : insert->Values) {
            try {
                value.Evaluate();
            } catch (const filomark::Exception&) {
                // Evaluation may refuse a value (a field outside a row,
                // division by zero, a bad date); it must not crash.
            }
        }
    }
}

} // namespace

void RunSqlFuzzInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        TSQLScriptProcessor script(text);
        EvaluateValues(script);
    } catch (const VTblException&) {
        // A refused text: fine.
    } catch (const std::exception& e) {
        Fault(e.what(), text);
    }
}

} // namespace filomark::testing

#ifdef FILOMARK_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    filomark::testing::RunSqlFuzzInput(data, size);
    return 0;
}
#endif
