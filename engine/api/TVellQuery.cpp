/*
 * Runs SQL text through a query engine registered for the whole process and shows the result as a
 * dataset cursor. The text is kept as lines. Setting it closes and unprepares the query and, with
 * ParamCheck, rebuilds the parameter list from the ":name" markers in the text. On open, unbound
 * parameters are filled from the master data source and the engine produces a run. The cursor
 * borrows the result's database location and restrictions only for the base open, then restores
 * its own names. Closing drops the run and clears what came from the result. ExecSQL runs a
 * statement without a cursor.
 */
#include "api/TVellQuery.h"

#include "api/EngineLocks.h"
#include "api/framework/TDataSource.h"
#include "errors/VTblException.h"

#include <cctype>

namespace filomark {

namespace {

// The pointer is a function-local static, so it starts null however static initialisation is
// ordered, and the returned reference lets RegisterQueryEngine assign it.
IQueryEngine*& Engine()
{
    static IQueryEngine* engine = nullptr;
    return engine;
}

// Every Exec and Open goes through here, so using a query before an engine is registered raises an
// error instead of using a null pointer.
IQueryEngine& RequireEngine()
{
    if (IQueryEngine* engine = Engine())
        return *engine;
    throw EEngineError("TVellQuery - SQL execution is not available: no query engine is registered.");
}

bool IsNameChar(char c)
{
    // Bytes at or above 0x80 count as name characters, so a UTF-8 encoded letter in a parameter
    // name is taken whole.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

} // namespace

void RegisterQueryEngine(IQueryEngine* engine)
{
    // Assigning under the session lock means the engine cannot change while ExecSQL or
    // InternalOpen, which hold the same lock, are calling it.
    EngineGuard guard(SessionLock());
    Engine() = engine;
}

IQueryEngine* QueryEngine() { return Engine(); }

TVellQuery::TVellQuery(std::string name) : TVellDataset(std::move(name)) {}

TVellQuery::~TVellQuery()
{
    try {
        Close();
    } catch (...) {
        InternalHandleException();
    }
}

// Text in single quotes, double quotes or brackets is skipped, and so is a "--" comment up to the
// end of its line. A ':' starts a name only if a name character follows it and neither a name
// character nor another ':' comes before it. For example, "a = :id AND b = :id AND c::int" yields
// the single name "id".
std::vector<std::string> TVellQuery::ParseParamNames(const std::string& text)
{
    std::vector<std::string> names;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '[') {
            quote = c == '[' ? ']' : c;
            continue;
        }
        // The scan stops on the newline, and the for-loop's increment then steps past it.
        if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        }
        if (c != ':' || i + 1 >= text.size() || !IsNameChar(text[i + 1]) ||
            (i > 0 && (IsNameChar(text[i - 1]) || text[i - 1] == ':')))
            continue;
        std::size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        std::string name = text.substr(i + 1, end - i - 1);
        bool known = false;
        for (const std::string& n : names)
            known = known || SameName(n, name);
        if (!known)
            names.push_back(std::move(name));
        // Jumping here makes the increment resume at the first character after the name.
        i = end - 1;
    }
    return names;
}

void TVellQuery::SetSQL(const std::vector<std::string>& lines)
{
    // The query is closed and unprepared before the text is replaced, so no open cursor or run is
    // left tied to the old text.
    Close();
    Unprepare();
    sql_ = lines;
    if (ParamCheck) {
        // A fresh list with one parameter per name in the new text takes its values from the
        // current list. It is then copied back, so parameters missing from the new text are
        // dropped. A value is set only on a copy that is Bound.
        TParams fresh;
        for (const std::string& name : ParseParamNames(SQLText()))
            fresh.CreateParam(TFieldType::ftUnknown, name);
        fresh.AssignValues(params_);
        params_.Clear();
        for (const auto& param : fresh) {
            TParam& copy = params_.CreateParam(param->DataType, param->Name, param->ParamType);
            if (param->Bound)
                copy.SetValue(param->Value());
            copy.Bound = param->Bound;
        }
    }
    if (OnSQLChanged)
        OnSQLChanged(*this);
}

void TVellQuery::SetSQLText(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Using <= gives one more line after a final '\n'. So "a\r\nb" gives {"a","b"}, "a\n" gives
    // {"a",""} and empty text gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    SetSQL(lines);
}

std::string TVellQuery::SQLText() const
{
    std::string text;
    // Every line, the last one included, gets "\r\n", so {"a",""} becomes "a\r\n\r\n".
    for (const std::string& line : sql_)
        text += line + "\r\n";
    return text;
}

std::string TVellQuery::StatementText() const { return SQLText(); }

void TVellQuery::SetDataSource(TDataSource* source)
{
    if (source) {
        TDataSet* linked = source->DataSet();
        auto* query = dynamic_cast<TVellQuery*>(linked);
        // This catches a source whose dataset is this query, or a query whose own data source
        // points back at this one. Longer chains are not followed.
        if (linked == this || (query && query->dataSource_ && query->dataSource_->DataSet() == this))
            throw VTblException(1056, Name);
    }
    dataSource_ = source;
}

void TVellQuery::BindMasterParams()
{
    // Parameters are taken from the master only while its dataset is open. An unbound parameter
    // takes the value and data type of the master field with its name, and a parameter with no
    // such field is left as it is.
    if (!dataSource_ || !dataSource_->DataSet() || !dataSource_->DataSet()->Active())
        return;
    for (const auto& param : params_)
        if (!param->Bound)
            if (TField* field = dataSource_->DataSet()->FindField(param->Name)) {
                param->SetValue(field->AsVariant());
                param->DataType = field->DataType();
            }
}

void TVellQuery::Prepare()
{
    prepared_ = true;
}

void TVellQuery::Unprepare()
{
    prepared_ = false;
}

void TVellQuery::ExecSQL()
{
    // Statements run only while the cursor is closed. The database is held under its usage bit for
    // the call and released whether or not the engine throws.
    CheckInactive();
    EngineGuard guard(SessionLock());
    AcquireDatabase(kUsageExecSQL);
    try {
        BindMasterParams();
        RequireEngine().Exec(*this, StatementText(), params_);
    } catch (...) {
        ReleaseDatabase(kUsageExecSQL);
        throw;
    }
    ReleaseDatabase(kUsageExecSQL);
}

void TVellQuery::InternalOpen()
{
    EngineGuard guard(SessionLock());
    // The engine runs only when no run is held. InternalClose always clears run_, so a run is
    // reused only between an open and the next close.
    if (!run_) {
        BindMasterParams();
        run_ = RequireEngine().Open(*this, StatementText(), params_);
    }
    const TQueryResultTable& result = run_->Result();
    // The cursor reads the result table through the table code: it borrows
    // the result's database (and a stored table's password) for the open and
    // keeps its own names.
    const std::string ownName = DatabaseName(), ownFile = DatabaseFileName(), ownPassword = Password;
    const bool ownInMemory = InMemory();
    auto restore = [&] {
        BorrowLocation(ownName, ownFile, ownInMemory);
        Password = ownPassword;
    };
    // These restrictions stay on the dataset while it is open, for the base open to apply.
    // ResetResultRestrictions clears them when the cursor closes.
    resultTableName_ = result.TableName;
    BorrowLocation(result.DatabaseName, result.DatabaseFileName, result.InMemory);
    Password = result.Password;
    WhereConstraint = result.WhereConstraint;
    WhereCandidates = result.WhereCandidates;
    ProjectedFields = result.ProjectedFields;
    StartRow = result.StartRow;
    MaxRowCount = result.MaxRowCount;
    DistinctFields = result.DistinctFields;
    try {
        TVellDataset::InternalOpen();
        if (!result.OrderFields.empty())
            SelectOrder(result.OrderFields, result.OrderDescFields, result.OrderCaseInsFields);
    } catch (...) {
        // The framework closes the half-open cursor, which frees the run.
        restore();
        throw;
    }
    restore();
    // The cursor stays editable only if the result allows it and RequestLive is set.
    if (result.ReadOnly || !RequestLive)
        ForceReadOnly();
}

void TVellQuery::ResetResultRestrictions()
{
    resultTableName_.clear();
    WhereConstraint = nullptr;
    WhereCandidates = nullptr;
    ProjectedFields.clear();
    StartRow = 0;
    MaxRowCount = -1;
    DistinctFields.clear();
}

void TVellQuery::InternalClose()
{
    EngineGuard guard(SessionLock());
    // The base close's exception is held back, so the run and the result restrictions are cleared
    // even when that close fails; the exception is rethrown afterwards.
    std::exception_ptr failure;
    try {
        TVellDataset::InternalClose();
    } catch (...) {
        failure = std::current_exception();
    }
    run_.reset();
    ResetResultRestrictions();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace filomark
