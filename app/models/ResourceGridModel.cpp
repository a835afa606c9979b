/*
 * Defines the column sets of three grids and the resource grid's cell drawing. TResourceGridModel
 * keeps its parent's reading of rows and overrides CellData and headerData. A row's Mark field
 * decides the colours, and whether Type and Rating appear as pictures or as numbers.
 */
#include "app/models/ResourceGridModel.h"

#include "app/CommandIcons.h"
#include "app/catalogue/CatalogueDates.h"

#include <QBrush>
#include <QColor>

namespace filomark {

TResourceGridModel::TResourceGridModel(TDataSource& source, QObject* parent)
    : TDataSetGridModel(source, ResourceColumns(), parent)
{
}

std::vector<GridColumn> TResourceGridModel::ResourceColumns()
{
    // Entries follow the order of the Column enum, whose values serve as column numbers. The
    // Rating column has no title and gets its icon from headerData.
    return {
        {QStringLiteral("IdRes"), QStringLiteral("Id"), QString(), 35},
        {QStringLiteral("TypeRes"), QStringLiteral("Type"), QString(), 30},
        {QStringLiteral("NmRes"), QStringLiteral("Title"), QString(), 150},
        {QStringLiteral("PathRes"), QStringLiteral("Link"), QString(), 250},
        {QStringLiteral("NumCat"), QStringLiteral("N Cat"), QStringLiteral("Number of bound categories"), 35},
        {QStringLiteral("Rating"), QString(), QStringLiteral("Rating"), 40},
        {QStringLiteral("AddDt"), QStringLiteral("Add date"), QStringLiteral("Date when resource was created"), 60},
        {QStringLiteral("VizitDt"), QStringLiteral("Vizit date"), QStringLiteral("Date of last vizit"), 60},
    };
}

std::vector<GridColumn> CategoryListColumns()
{
    return {
        {QStringLiteral("IdCat"), QStringLiteral("Id"), QString(), 30},
        {QStringLiteral("NmCat"), QStringLiteral("Resource categories"), QString(), 104},
        {QStringLiteral("CommCat"), QStringLiteral("Comment"), QString(), 50},
    };
}

std::vector<GridColumn> DatabaseListColumns()
{
    return {
        {QStringLiteral("Nm"), QStringLiteral("Name"), QString(), 160},
        {QStringLiteral("Path"), QStringLiteral("Path"), QString(), 300},
    };
}

QVariant TResourceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == ColRating && role == Qt::DecorationRole)
        return RatingIcon();
    return TDataSetGridModel::headerData(section, orientation, role);
}

bool TResourceGridModel::IsMarked(int row) const
{
    const TVariant mark = FieldValue(row, QStringLiteral("Mark"));
    // A NULL Mark counts as unmarked.
    return !mark.IsNull() && mark.AsInteger() == 1;
}

QVariant TResourceGridModel::CellData(int row, int column, const TVariant& value, int role) const
{
    // Mark is read only for the roles that depend on it, saving a field lookup for tooltips and
    // edit text.
    const bool marked = (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::DisplayRole
                         || role == Qt::DecorationRole)
                        && IsMarked(row);
    if (role == Qt::BackgroundRole)
        return marked ? QVariant(QBrush(Qt::red)) : QVariant();
    if (role == Qt::ForegroundRole)
        return marked ? QVariant(QBrush(Qt::white)) : QVariant();

    // Unmarked Type and Rating cells show only a picture, with the number as tooltip: Type 2 draws
    // ResourceTypePicture(2) and the tooltip reads "2". Marked rows skip this and show the number
    // as white text on red.
    const bool picture = column == ColType || column == ColRating;
    if (picture && !marked) {
        if (role == Qt::DecorationRole && !value.IsNull()) {
            const int number = static_cast<int>(value.AsInteger());
            return column == ColType ? QVariant(ResourceTypePicture(number)) : QVariant(RatingPicture(number));
        }
        if (role == Qt::ToolTipRole)
            return value.IsNull() ? QString() : QString::number(value.AsInteger());
        return {};
    }
    // Other columns, and picture columns of marked rows, carry no decoration.
    if (role == Qt::DecorationRole)
        return {};
    // Add and visit dates show only the date part, even when the stored value includes a time.
    if ((column == ColAddDate || column == ColVizitDate) && !value.IsNull()
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return ShortDateText(value.AsDateTime());
    return TDataSetGridModel::CellData(row, column, value, role);
}

} // namespace filomark
