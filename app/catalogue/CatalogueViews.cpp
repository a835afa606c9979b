/*
 * Chooses what the resource grid C.QryRes shows and moves the cursors of the category table and
 * the grids. RebuildResourceQuery picks the query text by show mode from the category current in
 * C.TbCat. For a whole category tree it uses CollectSubtree, which fills the List work table
 * through C.Qry and walks it with C.TbList. The search, refill and locate helpers reposition the
 * cursors by id, reading state_ for the ids to return to.
 */
#include "app/catalogue/Catalogue.h"

#include "app/BusyCursor.h"
#include "app/catalogue/SqlText.h"

#include <QSet>

#include <exception>

namespace filomark {

namespace {

// The current record's integer field, 0 when the cursor is closed or empty.
int CurrentInteger(TDataSet& dataset, const char* fieldName)
{
    if (!dataset.Active() || dataset.IsEmpty())
        return 0;
    TField* field = dataset.FindField(fieldName);
    // Also 0 when the cursor has no such field.
    return field != nullptr ? field->AsInteger() : 0;
}

} // namespace

QString TCatalogue::ResourceQueryFirstLine()
{
    // Gives one resource row per link; the mode conditions below are appended to it, each starting
    // with " and".
    return QStringLiteral("Select * From Link, Res Where Link.IdRes=Res.IdRes");
}

int TCatalogue::CurrentCategoryId()
{
    return CurrentInteger(C.TbCat, "IdCat");
}

int TCatalogue::CurrentResourceId()
{
    return CurrentInteger(C.QryRes, "IdRes");
}

QString TCatalogue::CollectSubtree(int categoryId, bool addStart)
{
    const auto appendChildren = [this](int parentId) {
        ExecStatement(C.Qry, SqlLines({QStringLiteral("Insert Into List (IdItem) "),
                                       QStringLiteral("Select IdCat From Cat "),
                                       QStringLiteral(" Where IdPrCat=") + QString::number(parentId)}));
    };
    // The result text starts with the start id and lists the rest comma-separated, breadth first.
    // With category 2 under 1 and categories 3 and 4 under 2, CollectSubtree(1) gives "1,2,3,4".
    // List first holds 2, expanding 2 appends 3 and 4 behind the cursor, and neither has children.
    QString result = QString::number(categoryId);
    // List is emptied first, so only this walk's ids are in it.
    ExecStatement(C.Qry, QStringLiteral("Delete From List"));
    appendChildren(categoryId);

    TVellTable& list = C.TbList;
    list.Close();
    list.Open();
    list.First();
    if (!list.IsEmpty())
        result += QLatin1Char(',');
    // Every id's children are queued once: a category that is its own
    // ancestor (or has id 0, the parent value of top-level categories) would
    // otherwise keep the walk going for ever.
    QSet<int> expanded{categoryId};
    // Rows appended during the walk are reached by this same loop, so the table grows as the walk
    // goes. An id found under two parents is printed twice but expanded once.
    while (!list.Eof()) {
        const int item = list.FieldByName("IdItem").AsInteger();
        result += QString::number(item);
        if (!expanded.contains(item)) {
            expanded.insert(item);
            appendChildren(item);
        }
        list.Next();
        if (!list.Eof())
            result += QLatin1Char(',');
    }
    // addStart also stores the start id in List, leaving the table with the whole subtree; the
    // returned text is the same either way.
    if (addStart) {
        list.First();
        list.Insert();
        list.FieldByName("IdItem").SetAsInteger(categoryId);
        list.Post();
    }
    return result;
}

bool TCatalogue::RebuildResourceQuery(int showMode)
{
    TBusyCursor busy;
    const int category = CurrentCategoryId();
    std::vector<std::string> lines;
    switch (showMode) {
    case ShowCategory:
        // The category view filters on links to the current category only.
        lines = SqlLines({ResourceQueryFirstLine(), QStringLiteral(" and Link.IdCat=%1").arg(category)});
        break;
    case ShowCategoryTree:
        lines = SqlLines({ResourceQueryFirstLine(),
                          QStringLiteral(" and IdCat IN (") + CollectSubtree(category, false) + QLatin1Char(')')});
        break;
    case ShowMarked:
        // The marked and substring modes read Res alone, so each resource appears once. Substring
        // mode shows every resource until SearchBySubstring narrows it.
        lines = SqlLines({QStringLiteral("Select * From Res  Where  Mark=1")});
        break;
    case ShowBySubstring:
        lines = SqlLines({QStringLiteral("Select * From Res ")});
        break;
    default:
        // An unknown mode leaves the grid's query untouched.
        return false;
    }
    OpenStatement(C.QryRes, lines);
    return true;
}

void TCatalogue::ReopenResources()
{
    TBusyCursor busy;
    C.QryRes.Close();
    C.QryRes.Open();
    // Reopening picks up changed rows, and the cursor then returns to state_.FocusResId if that
    // row is still present.
    LocateResource(state_.FocusResId);
}

bool TCatalogue::SearchBySubstring(const QString& text)
{
    // Fewer than two characters leave the grid as it is.
    if (text.size() < 2)
        return false;
    try {
        TBusyCursor busy;
        // One quoted pattern serves both the name test and the path test.
        const QString pattern = SqlString(QLatin1Char('%') + text + QLatin1Char('%'));
        OpenStatement(C.QryRes, QStringLiteral("Select * From Res Where  NmRes Like ") + pattern
                                    + QStringLiteral(" or PathRes Like ") + pattern + QStringLiteral(" Order By NmRes"));
        return true;
    } catch (const std::exception&) {
        // A failed search closes the grid rather than leaving an earlier result in it.
        C.QryRes.Close();
        dialogs_.Error(CatalogueMessages::SearchFailed);
        return false;
    }
}

void TCatalogue::RefillCategoryList(int resourceId)
{
    // Lists the categories the resource is linked to, then puts the cursor on state_.CurCatId if
    // it is among them.
    OpenStatement(C.QryCat, QStringLiteral("Select * From Cat,Link Where Cat.IdCat=Link.IdCat and Link.IdRes=%1")
                                .arg(resourceId));
    C.QryCat.Locate("IdCat", TVariant(static_cast<std::int64_t>(state_.CurCatId)));
}

bool TCatalogue::LocateCategory(int categoryId)
{
    if (!C.TbCat.Active())
        return false;
    // Returns false when the table is closed or no row has the id.
    return C.TbCat.Locate("IdCat", TVariant(static_cast<std::int64_t>(categoryId)));
}

bool TCatalogue::LocateResource(int resourceId)
{
    if (!C.QryRes.Active())
        return false;
    return C.QryRes.Locate("IdRes", TVariant(static_cast<std::int64_t>(resourceId)));
}

} // namespace filomark
