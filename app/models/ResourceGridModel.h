#pragma once

#include "app/models/DataSetGridModel.h"

namespace filomark {

// The resource grid: the rows of the grid's query with the columns Id, Type,
// Title, Link, N Cat, rating, Add date and Vizit date. Type and rating show
// pictures; marked resources show white text on red with the numbers in
// place of the pictures.
class TResourceGridModel : public TDataSetGridModel {
    Q_OBJECT
public:
    explicit TResourceGridModel(TDataSource& source, QObject* parent = nullptr);

    static std::vector<GridColumn> ResourceColumns();
    enum Column { ColId, ColType, ColTitle, ColLink, ColNumCat, ColRating, ColAddDate, ColVizitDate };

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool IsMarked(int row) const;

protected:
    QVariant CellData(int row, int column, const TVariant& value, int role) const override;
};

// The categories of the current resource under the tree.
std::vector<GridColumn> CategoryListColumns();
// The known catalogues in the Open dialog.
std::vector<GridColumn> DatabaseListColumns();

} // namespace filomark
