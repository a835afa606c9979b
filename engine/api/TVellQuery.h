#pragma once

#include "api/IQueryEngine.h"
#include "api/TVellDataset.h"
#include "api/framework/TParams.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

class TDataSource;

// A cursor over the result of SQL text, or an executor of statements.
class TVellQuery : public TVellDataset {
public:
    explicit TVellQuery(std::string name = {});
    ~TVellQuery() override;

    // The SQL text as lines. Setting it closes the query and, with
    // ParamCheck, re-reads the ":name" parameters keeping known values.
    const std::vector<std::string>& SQL() const { return sql_; }
    void SetSQL(const std::vector<std::string>& lines);
    void SetSQLText(const std::string& text);
    std::string SQLText() const;
    std::function<void(TVellQuery&)> OnSQLChanged;

    bool ParamCheck = true;
    bool RequestLive = false;
    bool BDELikeFilter = false;
    TParams& Params() { return params_; }
    TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);

    // -1 until a statement sets it (DELETE and UPDATE: rows touched).
    int AffectedRowCount = -1;

    bool Prepared() const { return prepared_; }
    void Prepare();
    void Unprepare();
    void ExecSQL();

    // The parameter names of a text, in order of first appearance.
    static std::vector<std::string> ParseParamNames(const std::string& text);

protected:
    std::string CursorTableName() const override { return resultTableName_; }
    void InternalOpen() override;
    void InternalClose() override;

private:
    void BindMasterParams();
    // Forgets what the cursor took over from the last result.
    void ResetResultRestrictions();
    std::string StatementText() const;

    std::vector<std::string> sql_;
    TParams params_;
    TDataSource* dataSource_ = nullptr;
    bool prepared_ = false;
    std::unique_ptr<IQueryRun> run_;
    std::string resultTableName_;
};

} // namespace filomark
