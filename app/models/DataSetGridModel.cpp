/*
 * Shows a dataset as a flat Qt table whose cells are read by record number when asked for. It uses
 * a cached row count that changes only inside model resets. The observer calls turn dataset events
 * into resets, dataChanged signals and CurrentRowChanged. SetCurrentRow moves the dataset the
 * other way, and the moving_ flag keeps that move from echoing back as extra signals. Subclasses
 * change how cells look through CellData.
 */
#include "app/models/DataSetGridModel.h"

#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/SqlText.h"

#include <cmath>

namespace filomark {

TDataSetGridModel::TDataSetGridModel(TDataSource& source, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), source_(source), columns_(std::move(columns))
{
    rows_ = CountRows();
    source_.AddObserver(this);
}

TDataSetGridModel::~TDataSetGridModel()
{
    source_.RemoveObserver(this);
}

TDataSet* TDataSetGridModel::DataSet() const
{
    TDataSet* dataset = source_.DataSet();
    if (dataset == nullptr || source_.State() == TDataSetState::dsInactive)
        return nullptr;
    return dataset;
}

int TDataSetGridModel::CountRows() const
{
    TDataSet* dataset = DataSet();
    return dataset != nullptr ? dataset->RecordCount() : 0;
}

int TDataSetGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TDataSetGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

TVariant TDataSetGridModel::FieldValue(int row, const QString& fieldName) const
{
    TDataSet* dataset = DataSet();
    // Rows are 0-based and record numbers 1-based, so row 0 reads record 1. A row beyond the
    // cached count, or an unknown field, gives a NULL value.
    if (dataset == nullptr || row < 0 || row >= rows_)
        return {};
    const TField* field = dataset->FindField(ToEngineText(fieldName));
    if (field == nullptr)
        return {};
    return dataset->GetRowFieldValue(row + 1, *field);
}

QString TDataSetGridModel::DisplayText(const TVariant& value)
{
    switch (value.GetKind()) {
    case TVariant::Kind::Null:
        return {};
    case TVariant::Kind::DateTime: {
        const double calendar = value.AsDateTime();
        // A whole value shows only the date: 3.0 gives a short date, while 3.5 adds the time of
        // day.
        return calendar == std::floor(calendar) ? ShortDateText(calendar) : DisplayDateTime(calendar);
    }
    default:
        return FromEngineText(value.AsString());
    }
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Other roles return early, sparing the by-name field lookup that each FieldValue call makes.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::DecorationRole
        && role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::EditRole)
        return {};
    const TVariant value = FieldValue(index.row(), columns_[index.column()].FieldName);
    return CellData(index.row(), index.column(), value, role);
}

QVariant TDataSetGridModel::CellData(int row, int column, const TVariant& value, int role) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return DisplayText(value);
    return {};
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& column = columns_[section];
    if (role == Qt::DisplayRole)
        return column.Title;
    if (role == Qt::ToolTipRole && !column.TitleHint.isEmpty())
        return column.TitleHint;
    return {};
}

int TDataSetGridModel::CurrentRow() const
{
    TDataSet* dataset = DataSet();
    if (dataset == nullptr || dataset->IsEmpty())
        return -1;
    const int recNo = dataset->RecNo();
    return recNo >= 1 && recNo <= rows_ ? recNo - 1 : -1;
}

void TDataSetGridModel::SetCurrentRow(int row)
{
    TDataSet* dataset = DataSet();
    // Asking for the row that is already current does nothing, so a view echoing CurrentRowChanged
    // back cannot start a loop.
    if (dataset == nullptr || row < 0 || row >= rows_ || row == CurrentRow())
        return;
    // While moving_ is set, scroll and reload notifications raised by SetRecNo emit nothing, and
    // the one signal after the move reports the final row. The catch clears the flag before
    // rethrowing so that later moves are still reported.
    moving_ = true;
    try {
        dataset->SetRecNo(row + 1);
    } catch (...) {
        moving_ = false;
        throw;
    }
    moving_ = false;
    emit CurrentRowChanged(CurrentRow());
}

void TDataSetGridModel::Reload()
{
    const int rows = CountRows();
    // A new count needs a reset. With the same count every cell may still hold new values, so the
    // whole table is marked changed. An empty table needs neither.
    if (rows != rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    if (!moving_)
        emit CurrentRowChanged(CurrentRow());
}

void TDataSetGridModel::ActiveChanged()
{
    beginResetModel();
    rows_ = CountRows();
    endResetModel();
    emit CurrentRowChanged(CurrentRow());
}

void TDataSetGridModel::DataSetChanged()
{
    Reload();
}

void TDataSetGridModel::DataSetScrolled(int distance)
{
    Q_UNUSED(distance);
    if (!moving_)
        emit CurrentRowChanged(CurrentRow());
}

void TDataSetGridModel::RecordChanged(const TField* field)
{
    Q_UNUSED(field);
    // A field change is taken to concern the current record, so only that row is repainted; with
    // no current row nothing is.
    const int row = CurrentRow();
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

} // namespace filomark
