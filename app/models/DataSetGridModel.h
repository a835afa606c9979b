#pragma once

#include "api/framework/TDataSource.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace filomark {

// One column of a grid: the field it shows, its title, title hint and width.
struct GridColumn {
    QString FieldName;
    QString Title;
    QString TitleHint;
    int Width = 64;
};

// A read-only grid over a dataset watched through a data source. Rows are read
// on demand by record number, so a result of any size costs only the rows on
// screen; the dataset's current record is left alone.
class TDataSetGridModel : public QAbstractTableModel, private IDataSetObserver {
    Q_OBJECT
public:
    TDataSetGridModel(TDataSource& source, std::vector<GridColumn> columns, QObject* parent = nullptr);
    ~TDataSetGridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<GridColumn>& Columns() const { return columns_; }
    // The value of a field in a row (0-based), NULL when there is none.
    TVariant FieldValue(int row, const QString& fieldName) const;
    // The dataset's current record as a row; -1 without one.
    int CurrentRow() const;
    // Moves the dataset to a row (the views' current-row change).
    void SetCurrentRow(int row);
    // Re-reads the row count and every value.
    void Reload();

signals:
    // The dataset's current record moved (to row, -1 without one).
    void CurrentRowChanged(int row);

protected:
    // The text or decoration of a cell; derived grids draw some columns their way.
    virtual QVariant CellData(int row, int column, const TVariant& value, int role) const;
    TDataSet* DataSet() const;
    static QString DisplayText(const TVariant& value);

private:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(const TField* field) override;
    int CountRows() const;

    TDataSource& source_;
    std::vector<GridColumn> columns_;
    int rows_ = 0;
    bool moving_ = false;
};

} // namespace filomark
