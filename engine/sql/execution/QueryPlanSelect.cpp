// Planning one SELECT above its FROM tree: computed columns, grouping with
// HAVING, the projection of the select list, and the set operations of a
// query expression.
#include "sql/execution/ExpressionClone.h"
#include "sql/execution/TVellAOGroupBy.h"
#include "sql/execution/TVellAOTable.h"
#include "sql/execution/TVellAOTableExpr.h"
#include "sql/execution/TVellAOUnion.h"
#include "sql/execution/TVellQueryPlanner.h"

#include "errors/VTblException.h"

#include <strings.h>

namespace filomark {

namespace {

// Compares table names, aliases and column names while ignoring letter case.
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// True for an item that is a single field reference and not a star.
bool IsPlainField(const TVellSelectItem& item) { return !item.IsStar && item.Expression.IsSingleField(); }

// Joins names with ';' and no trailing separator: {a, b, c} gives "a;b;c", and an empty list gives
// an empty string.
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ";") + name;
    return list;
}

// "SELECT *" parses to no items at all; plan it as one star item.
const std::vector<TVellSelectItem>& ItemsOf(const TVellSQLSelect& select)
{
    // Built once and shared by every call.
    static const std::vector<TVellSelectItem> kStar = [] {
        std::vector<TVellSelectItem> items(1);
        items.front().IsStar = true;
        return items;
    }();
    // The star stands in only when SelectAll is set and no items were parsed; otherwise the parsed
    // items are used.
    return select.SelectAll && select.Items.empty() ? kStar : select.Items;
}

// Table t and field x give "t.x"; with no table the result is just "x".
std::string Qualified(const std::string& table, const std::string& field)
{
    return table.empty() ? field : table + "." + field;
}

} // namespace

// An empty qualifier always passes. Otherwise some column must carry that table name or alias. If
// none does, error 14 reports the first column's table name and alias (empty when there are no
// columns) together with the unknown qualifier.
void TVellQueryPlanner::CheckQualifier(const TVellAO& from, const std::string& table) const
{
    if (table.empty())
        return;
    for (const TVellAOColumn& column : from.Columns())
        if (SameText(column.TableName, table) || SameText(column.TableAlias, table))
            return;
    const TVellAOColumn* first = from.Columns().empty() ? nullptr : &from.Columns().front();
    throw VTblException(14, {}, {first ? first->TableName : std::string(), first ? first->TableAlias : std::string(),
                                 table});
}

// aliases_ lives on the planner and is read later by PushDown and ResolveOrder, so it is refilled
// here before anything else runs. It always reflects the select planned most recently. Steps run
// in order: shortcut, WHERE split, FROM (which takes join keys out of the conjuncts), push-down,
// projection, then leftover conditions.
TPlannedSelect TVellQueryPlanner::PlanSelect(const TVellSQLSelect& select, bool asRoot)
{
    aliases_.clear();
    for (const TVellSelectItem& item : ItemsOf(select))
        if (IsPlainField(item) && !item.Alias.empty())
            aliases_.push_back({item.Alias, item.Expression.FieldTableName(), item.Expression.FieldName()});

    // The aggregate shortcut is tried only for a root select; its single column is named by the
    // item's alias.
    if (asRoot)
        if (std::unique_ptr<TVellAO> shortcut = PlanAggregateShortcut(select, tables_, context_)) {
            TPlannedSelect planned;
            planned.Top = std::move(shortcut);
            planned.Shown = {0};
            planned.Names = {ItemsOf(select).front().Alias};
            TVellAO::MakeNamesUnique(planned.Names);
            return planned;
        }

    // The WHERE is cloned before it is split, so the parsed statement stays unchanged.
    Conjuncts where = select.Where.IsEmpty() ? Conjuncts{} : SplitConjuncts(PreparedNode(select.Where));
    std::unique_ptr<TVellAO> from = BuildFrom(select, where);

    // Grouping applies when there is a GROUP BY or HAVING, or any non-star item contains an
    // aggregate. For example, Count(*) without the shortcut goes through ProjectGrouped with no
    // group columns.
    bool aggregate = !select.GroupBy.empty() || !select.Having.IsEmpty();
    for (const TVellSelectItem& item : ItemsOf(select))
        aggregate = aggregate || (!item.IsStar && item.Expression.ContainsAggregate());

    Conjuncts unplaced;
    PushDown(*from, where, unplaced);
    TPlannedSelect planned = aggregate ? ProjectGrouped(std::move(from), select) : ProjectPlain(std::move(from), select, asRoot);

    // A condition over the select list's computed columns filters the rows they are computed for.
    for (auto& c : unplaced) {
        // A leftover conjunct is accepted only in a non-grouped select whose top computes columns,
        // and only if it is aggregate-free and can be evaluated there. Anything else raises error
        // 1069 with the condition's text.
        if (!aggregate && dynamic_cast<TVellAOTableExpr*>(planned.Top.get()) && !c->ContainsAggregate() &&
            c->CanEvaluateWithin(*planned.Top)) {
            planned.Top->AttachWhere(std::move(c));
            continue;
        }
        throw VTblException(1069, {}, {c->Text()});
    }

    // TOP and DISTINCT are set on the operator only for a non-root select. A TopFirst of 0 or 1
    // without a TopCount sets no top.
    if (!asRoot) {
        if (select.TopCount >= 0 || select.TopFirst > 1)
            planned.Top->SetTop(select.TopCount, select.TopFirst);
        if (select.Distinct)
            planned.Top->SetDistinct(JoinNames(planned.Names));
    }
    return planned;
}

// Puts a computed-column operator over FROM when it is needed, then maps each select item to a
// shown column index and an output name.
TPlannedSelect TVellQueryPlanner::ProjectPlain(std::unique_ptr<TVellAO> from, const TVellSQLSelect& select, bool asRoot)
{
    // computed is set by any non-star item that is more than one field; aliased is set by any
    // plain field that has an alias.
    bool computed = false, aliased = false;
    for (const TVellSelectItem& item : ItemsOf(select)) {
        computed = computed || (!item.IsStar && !item.Expression.IsSingleField());
        aliased = aliased || (IsPlainField(item) && !item.Alias.empty());
    }
    TPlannedSelect planned;
    const bool scan = dynamic_cast<TVellAOTable*>(from.get()) != nullptr;
    // DISTINCT over a filtered stored table is materialised: the duplicates to
    // drop are those among the rows that pass, which a result table holds alone.
    planned.PlainScan = asRoot && scan && !computed && !(select.Distinct && !select.Where.IsEmpty());
    TVellAOTableExpr* expr = nullptr;
    // Worked case: a root select over a bare table with DISTINCT and WHERE is not a plain scan,
    // but asRoot && scan still wraps it in a computed-column operator.
    if (!planned.PlainScan && (computed || aliased || (asRoot && scan))) {
        auto top = std::make_unique<TVellAOTableExpr>(context_, std::move(from));
        expr = top.get();
        planned.Top = std::move(top);
    } else {
        planned.Top = std::move(from);
    }
    TVellAO& top = *planned.Top;

    std::vector<int> found;
    for (const TVellSelectItem& item : ItemsOf(select)) {
        if (item.IsStar) {
            CheckQualifier(top, item.StarTable);
            top.FindColumnList("*", item.StarTable, found, true);
            for (int c : found) {
                planned.Shown.push_back(c);
                planned.Names.push_back(top.ColumnName(c));
            }
            continue;
        }
        if (!item.Expression.IsSingleField()) {
            // expr is non-null here, because a computed item makes PlainScan false and also
            // creates the operator.
            planned.Shown.push_back(expr->AddExpression(item.Alias, Prepared(item.Expression)));
            planned.Names.push_back(item.Alias);
            continue;
        }
        const std::string table = item.Expression.FieldTableName();
        const std::string field = item.Expression.FieldName();
        CheckQualifier(top, table);
        // The field must exist, or error 33 names it with its qualifier. When several columns
        // match, the first one is used.
        if (top.FindColumnList(field, table, found, true) == 0)
            throw VTblException(33, {}, {Qualified(table, field)});
        // Under a computed-column operator, an aliased field becomes a new column computed under
        // the alias. Without one, the found column is simply shown under the alias.
        if (expr && !item.Alias.empty()) {
            planned.Shown.push_back(expr->AddExpression(item.Alias, Prepared(item.Expression)));
            planned.Names.push_back(item.Alias);
            continue;
        }
        planned.Shown.push_back(found.front());
        planned.Names.push_back(item.Alias.empty() ? top.ColumnName(found.front()) : item.Alias);
    }
    // A plain scan also records the stored column names; StarOnly marks a single unqualified star.
    if (planned.PlainScan) {
        for (int c : planned.Shown)
            planned.StoredNames.push_back(top.ColumnName(c));
        planned.StarOnly = ItemsOf(select).size() == 1 && ItemsOf(select).front().IsStar &&
                           ItemsOf(select).front().StarTable.empty();
    }
    // Names are made unique before the projection is fixed, so two items that both show as "id"
    // end up with distinct names.
    TVellAO::MakeNamesUnique(planned.Names);
    top.PrepareProjection(planned.Shown);
    return planned;
}

TPlannedSelect TVellQueryPlanner::ProjectGrouped(std::unique_ptr<TVellAO> from, const TVellSQLSelect& select)
{
    std::vector<TVellAOGroupBy::ColumnRef> groupColumns;
    for (const TVellFieldRef& ref : select.GroupBy)
        groupColumns.push_back({ref.TableName, ref.FieldName});
    auto group = std::make_unique<TVellAOGroupBy>(context_, std::move(from), groupColumns);
    TPlannedSelect planned;

    std::vector<int> found;
    for (const TVellSelectItem& item : ItemsOf(select)) {
        if (item.IsStar) {
            CheckQualifier(*group, item.StarTable);
            group->FindColumnList("*", item.StarTable, found, true);
            for (int c : found) {
                const TVellAOColumn& column = group->Columns()[static_cast<std::size_t>(c)];
                // Each column a star expands to is checked against the group, using its alias if
                // it has one and its table name otherwise.
                group->CheckSelectField(column.TableAlias.empty() ? column.TableName : column.TableAlias, column.Name);
                planned.Shown.push_back(c);
                planned.Names.push_back(column.Name);
            }
            continue;
        }
        if (item.Expression.IsSingleField()) {
            const std::string table = item.Expression.FieldTableName();
            CheckQualifier(*group, table);
            const int column = group->CheckSelectField(table, item.Expression.FieldName());
            // An unaliased plain field shows the group's column directly. An aliased one falls
            // through and becomes a computed column under its alias.
            if (item.Alias.empty()) {
                planned.Shown.push_back(column);
                planned.Names.push_back(group->ColumnName(column));
                continue;
            }
        } else if (!item.Expression.ContainsAggregate()) {
            // Outside an aggregate every field must be one of the group's.
            std::vector<const TVTblExprNodeField*> fields;
            item.Expression.Root()->CollectFields(fields);
            // Every field in a non-aggregate expression is checked against the group's columns.
            for (const TVTblExprNodeField* field : fields)
                group->CheckSelectField(field->TableName, field->FieldName);
        }
        // Reached for aggregates, for other expressions and for aliased fields; the group operator
        // computes each one as a column.
        planned.Shown.push_back(group->AddAggregate(item.Alias, Prepared(item.Expression)));
        planned.Names.push_back(item.Alias);
    }
    if (!select.Having.IsEmpty())
        for (auto& c : SplitConjuncts(PreparedNode(select.Having)))
            group->AttachWhere(std::move(c));
    TVellAO::MakeNamesUnique(planned.Names);
    group->PrepareProjection(planned.Shown);
    planned.Top = std::move(group);
    return planned;
}

// Maps ORDER BY items to shown output names, because only shown columns can be sorted.
void TVellQueryPlanner::ResolveOrder(const TPlannedSelect& planned, const std::vector<TVellSortItem>& order,
                                     std::string& fields, std::string& descFields) const
{
    std::vector<std::string> names, descending;
    const std::vector<TVellAOColumn>& columns = planned.Top->Columns();
    for (const TVellSortItem& item : order) {
        // The shown name, the column's own name and table, or a field an alias stands for.
        std::string aliasOf;
        // aliasOf keeps the first alias whose field matches the item; any later match is ignored.
        for (const SelectAlias& alias : aliases_)
            if (SameText(alias.FieldName, item.FieldName) &&
                (item.TableName.empty() || SameText(alias.TableName, item.TableName)))
                aliasOf = aliasOf.empty() ? alias.Alias : aliasOf;
        int match = -1;
        // The first shown column that matches under any of the three rules wins. For SELECT a AS x
        // ... ORDER BY a, aliasOf is x, and byAlias matches the column shown as x.
        for (std::size_t k = 0; k < planned.Shown.size() && match < 0; ++k) {
            const TVellAOColumn& column = columns[static_cast<std::size_t>(planned.Shown[k])];
            const bool byName = item.TableName.empty() && SameText(planned.Names[k], item.FieldName);
            const bool byColumn = SameText(column.Name, item.FieldName) &&
                                  (item.TableName.empty() || SameText(column.TableName, item.TableName) ||
                                   SameText(column.TableAlias, item.TableName));
            const bool byAlias = !aliasOf.empty() && SameText(planned.Names[k], aliasOf);
            if (byName || byColumn || byAlias)
                match = static_cast<int>(k);
        }
        // An ORDER BY item that matches no shown column raises error 1051.
        if (match < 0)
            throw VTblException(1051, {}, {Qualified(item.TableName, item.FieldName)});
        names.push_back(planned.Names[static_cast<std::size_t>(match)]);
        if (item.Descending)
            descending.push_back(names.back());
    }
    // ORDER BY b DESC, a gives fields "b;a" and descFields "b".
    fields = JoinNames(names);
    descFields = JoinNames(descending);
}

// A leaf is planned as a non-root select. A set node plans its left side, then its right side, and
// combines them.
TPlannedSelect TVellQueryPlanner::PlanQueryNode(const TVellQueryNode& node)
{
    if (node.Select)
        return PlanSelect(*node.Select, false);
    TPlannedSelect left = PlanQueryNode(*node.Left);
    TPlannedSelect right = PlanQueryNode(*node.Right);
    // With CORRESPONDING BY, each side is re-projected onto the listed names in list order; a name
    // missing from either side raises error 33.
    if (node.Corresponding && !node.CorrespondingColumns.empty()) {
        // CORRESPONDING BY: only the listed columns, paired in the list's order.
        for (TPlannedSelect* side : {&left, &right}) {
            std::vector<int> shown;
            for (const std::string& name : node.CorrespondingColumns) {
                int match = -1;
                for (std::size_t k = 0; k < side->Shown.size() && match < 0; ++k)
                    if (SameText(side->Names[k], name))
                        match = side->Shown[k];
                if (match < 0)
                    throw VTblException(33, {}, {name});
                shown.push_back(match);
            }
            side->Top->PrepareProjection(shown);
        }
    }
    // The last flag is true for CORRESPONDING without a column list.
    auto op = std::make_unique<TVellAOUnion>(context_, std::move(left.Top), std::move(right.Top),
                                             static_cast<int>(node.Operation), node.All,
                                             node.Corresponding && node.CorrespondingColumns.empty());
    TPlannedSelect planned;
    // The result shows every column of the set operation, in its own order and under its own
    // names.
    for (std::size_t c = 0; c < op->Columns().size(); ++c) {
        planned.Shown.push_back(static_cast<int>(c));
        planned.Names.push_back(op->ColumnName(static_cast<int>(c)));
    }
    planned.Top = std::move(op);
    return planned;
}

} // namespace filomark
