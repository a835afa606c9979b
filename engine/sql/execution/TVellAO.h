#pragma once

#include "sql/expressions/IRowSource.h"
#include "sql/expressions/TVTblExpression.h"
#include "sql/values/TVellValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace filomark {

class ITableProvider;
class TVellAO;
class TVellAOTable;

// What every operator of one query shares: where its result tables come from.
struct TVellAOContext {
    ITableProvider* Tables = nullptr;
};

// One output column of an operator.
struct TVellAOColumn {
    std::string Name;
    std::string TableName;   // of the table scan that supplies it (empty for computed columns)
    std::string TableAlias;
    std::uint8_t Type = 0;
    std::int32_t Size = 0;
    TVellAO* Source = nullptr;  // supplying input; null when the operator reads it itself
    int SourceColumn = -1;
    bool Hidden = false;
    std::unique_ptr<TVTblExpression> Expression;  // computed column
    bool IsAggregate = false;
};

// A node of the operator tree that executes a SELECT. Its rows are read with
// First/Next/Eof, its columns through the row-source interface, so expressions
// bind to an operator exactly as they bind to a table. Once materialised every
// read goes to the in-memory result table.
class TVellAO : public IRowSource {
public:
    explicit TVellAO(TVellAOContext context);
    ~TVellAO() override;
    TVellAO(const TVellAO&) = delete;
    TVellAO& operator=(const TVellAO&) = delete;

    // ---- rows ----------------------------------------------------------
    void First();
    void Next();
    bool Eof() const;
    std::int64_t RowCount();
    // Position of the current row (row number from 0); only operators that
    // keep their rows (table scans, materialised operators) support it.
    virtual std::int64_t Position() const;
    virtual void SetPosition(std::int64_t position);

    // ---- building --------------------------------------------------------
    void SetInputs(std::unique_ptr<TVellAO> left, std::unique_ptr<TVellAO> right);
    TVellAO* Left() const { return left_.get(); }
    TVellAO* Right() const { return right_.get(); }
    virtual bool IsTableScan() const { return false; }

    std::vector<TVellAOColumn>& Columns() { return columns_; }
    const std::vector<TVellAOColumn>& Columns() const { return columns_; }
    // A computed column over this operator's row; returns its number.
    int AddComputedColumn(const std::string& name, std::unique_ptr<TVTblExpression> expression);

    void AttachWhere(std::unique_ptr<TVTblExprNode> condition);
    TVTblExpression& Where() { return where_; }
    // TOP: at most maxRows rows starting with the firstRow-th (1-based); -1 absent.
    virtual void SetTop(std::int64_t maxRows, std::int64_t firstRow);
    // The select list: the shown columns in display order; the others become hidden.
    void PrepareProjection(const std::vector<int>& columns);
    const std::vector<int>& Projection() const { return projection_; }
    void SetDistinct(const std::string& fields) { distinct_ = fields; }
    const std::string& Distinct() const { return distinct_; }
    // Sort column names, descending and case-insensitive ones (";"-separated).
    void SetOrder(const std::string& fields, const std::string& descFields = {}, const std::string& caseInsFields = {});
    const std::string& OrderFields() const { return orderFields_; }

    // Executes the inputs, then this operator; the root keeps its result.
    virtual void Execute(bool isRoot);
    // Moves the rows into an in-memory result table and frees the inputs.
    void Materialise();
    bool IsMaterialised() const { return result_ != nullptr; }
    void SetNeedsMaterialisation(bool value) { needsMaterialisation_ = value; }
    // Selects the order on the result cursor (code 17 without one).
    virtual void ApplyOrder();
    // Gives output columns unique names (EXPR1, IdRes_1, ...).
    void NameColumnsUniquely();
    // The same naming over a list of names in order: an empty name becomes
    // "EXPR" and a number, a repeated one (ignoring case) gets "_1", "_12", ...
    static void MakeNamesUnique(std::vector<std::string>& names);
    // The shown columns in output order: the projection, or every visible column.
    std::vector<int> ShownColumns() const;
    // After materialisation: the scan over the result table.
    TVellAOTable* ResultScan() const { return result_.get(); }

    // ---- columns ---------------------------------------------------------
    // Output columns matching a field name (or "*") and optional table name or
    // alias, in column order.
    int FindColumnList(const std::string& field, const std::string& table, std::vector<int>& found,
                       bool includeHidden) const;
    const std::string& ColumnName(int column) const;
    void ColumnValue(int column, bool includeHidden, TVellValue& value) const;

    // IRowSource
    int FindColumns(const std::string& table, const std::string& field, int& column) const override;
    std::uint8_t ColumnType(int column) const override;
    int ColumnSize(int column) const override;
    void ReadColumn(int column, TVellValue& value) const override { ColumnValue(column, true, value); }

protected:
    // The operator's own iteration, before WHERE and materialisation.
    virtual void OwnFirst() = 0;
    virtual void OwnNext() = 0;
    virtual bool OwnEof() const = 0;
    // A column the operator supplies itself (neither computed nor from an input).
    virtual void OwnColumnValue(int column, TVellValue& value) const;
    // Executes this operator once its inputs ran.
    virtual void ExecuteSelf() {}
    // Whether the WHERE condition is applied by the generic iteration.
    virtual bool FiltersRows() const { return true; }
    bool RowPasses();
    void SkipRejected();
    // Adds the columns of an input as columns supplied by it.
    void AddInputColumns(TVellAO& input);
    const TVellAOContext& Context() const { return context_; }
    std::string DescribeForErrors() const;

    TVellAOContext context_;
    std::unique_ptr<TVellAO> left_;
    std::unique_ptr<TVellAO> right_;
    std::vector<TVellAOColumn> columns_;
    std::vector<int> projection_;
    TVTblExpression where_;
    bool whereBound_ = false;
    std::int64_t maxRows_ = -1;
    std::int64_t firstRow_ = -1;
    std::string orderFields_, descFields_, caseInsFields_;
    std::string distinct_;
    bool needsMaterialisation_ = true;
    bool executed_ = false;

    // After materialisation: the result scan and, per output column, its
    // column there (-1 for a column that was not kept).
    std::unique_ptr<TVellAOTable> result_;
    std::vector<int> resultColumn_;
};

} // namespace filomark
