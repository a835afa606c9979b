/*
 * Connects TVellQuery to the script runner. Open runs the whole script and returns the run so the
 * query can read the cursor its last statement left, raising VTblException 1088 when there is
 * none; Exec runs the script and discards the run.
 */
#include "query/QueryEngine.h"

#include "api/IQueryEngine.h"
#include "api/TVellQuery.h"
#include "errors/VTblException.h"
#include "query/TScriptRun.h"

namespace filomark {

namespace {

class TVellQueryEngine : public IQueryEngine {
public:
    std::unique_ptr<IQueryRun> Open(TVellQuery& query, const std::string& text, TParams& params) override
    {
        auto run = std::make_unique<TScriptRun>(query, text, params);
        run->Run();
        if (!run->HasCursor())
            throw VTblException(1088, query.Name);
        return run;
    }

    void Exec(TVellQuery& query, const std::string& text, TParams& params) override
    {
        TScriptRun run(query, text, params);
        run.Run();
    }
};

} // namespace

void InstallQueryEngine()
{
    // A function-local static lives for the rest of the program, so each call registers the same
    // object.
    static TVellQueryEngine engine;
    RegisterQueryEngine(&engine);
}

} // namespace filomark
