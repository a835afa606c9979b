// The statement objects carry what execution needs.
#include "errors/VTblException.h"
#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/parser/TSQLScriptProcessor.h"
#include "sql/parser/TVellDDL.h"
#include "sql/parser/TVellSQLDml.h"
#include "sql/parser/TVellSQLSelect.h"

#include <gtest/gtest.h>

#include <map>

namespace filomark {
namespace {

// Returns the script's first statement cast to the requested type. It records a test failure when
// the script holds more or fewer than one statement or when the statement has another type.
template <typename Statement>
Statement& Only(TSQLScriptProcessor& script)
{
    EXPECT_EQ(script.StatementCount(), 1);
    auto* statement = dynamic_cast<Statement*>(script.Statement(0));
    EXPECT_NE(statement, nullptr);
    return *statement;
}

class StatementTest : public ::testing::Test {
protected:
    // Sets en-US once for the suite, since the date parameter test expects the text 3/1/2004.
    static void SetUpTestSuite() { platform::Locale::SetCurrent("en-US"); }
};

TEST_F(StatementTest, SelectClauses)
{
    // Top 10, 5 fills TopCount with 10 and TopFirst with 5. Select items keep the table prefix
    // apart from the field name, a star item records its table, and FieldName throws for an item
    // that is not a single field. Into Memory Db.Copy splits into database and table. Where comes
    // back as text with parentheses and an upper-case AND, and the second Order By item defaults
    // to ascending.
    TSQLScriptProcessor script(
        "Select Distinct Top 10, 5 R.IdRes, NmRes As Title, Link.*, IdRes + 1 N "
        "Into Memory Db.Copy From Res R Password 'pw', Link "
        "Where Link.IdRes = R.IdRes And Link.IdCat = 5 Group By R.IdRes, NmRes "
        "Having Count(*) > 1 Order By Title Desc, R.IdRes");
    auto& query = Only<TVellSQLUnion>(script);
    TVellSQLSelect* select = query.SingleSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->Distinct);
    EXPECT_EQ(select->TopCount, 10);
    EXPECT_EQ(select->TopFirst, 5);
    ASSERT_EQ(select->Items.size(), 4u);
    EXPECT_EQ(select->Items[0].Expression.FieldTableName(), "R");
    EXPECT_EQ(select->Items[0].Expression.FieldName(), "IdRes");
    EXPECT_EQ(select->Items[1].Alias, "Title");
    EXPECT_TRUE(select->Items[2].IsStar);
    EXPECT_EQ(select->Items[2].StarTable, "Link");
    EXPECT_EQ(select->Items[3].Alias, "N");
    EXPECT_FALSE(select->Items[3].Expression.IsSingleField());
    EXPECT_THROW(select->Items[3].Expression.FieldName(), VTblException);
    EXPECT_TRUE(select->HasInto);
    EXPECT_TRUE(select->IntoMemory);
    EXPECT_EQ(select->IntoDatabase, "Db");
    EXPECT_EQ(select->IntoTable, "Copy");
    ASSERT_EQ(select->From.size(), 2u);
    EXPECT_EQ(select->From[0]->TableName, "Res");
    EXPECT_EQ(select->From[0]->Alias, "R");
    EXPECT_EQ(select->From[0]->Password, "pw");
    EXPECT_EQ(select->Where.Text(), "(Link.IdRes = R.IdRes AND Link.IdCat = 5)");
    ASSERT_EQ(select->GroupBy.size(), 2u);
    EXPECT_EQ(select->GroupBy[0].TableName, "R");
    EXPECT_EQ(select->GroupBy[1].FieldName, "NmRes");
    EXPECT_TRUE(select->Having.ContainsAggregate());
    ASSERT_EQ(select->OrderBy.size(), 2u);
    EXPECT_TRUE(select->OrderBy[0].Descending);
    EXPECT_EQ(select->OrderBy[1].TableName, "R");
    EXPECT_FALSE(select->OrderBy[1].Descending);
}

TEST_F(StatementTest, JoinsAndSetOperations)
{
    // Joins hang off the table they follow instead of adding From entries, so Cat holds all three.
    // Natural Join sets Natural along with the inner type. A parenthesized join becomes a nested
    // reference, reached through Inner, with its own join list.
    TSQLScriptProcessor joins(
        "Select * From Cat C Left Outer Join Link L On C.IdCat = L.IdCat "
        "Natural Join Res Cross Join (T1 Full Join T2 Using (k))");
    TVellSQLSelect* select = Only<TVellSQLUnion>(joins).SingleSelect();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->SelectAll);
    const TVellTableRef& cat = *select->From[0];
    ASSERT_EQ(cat.Joins.size(), 3u);
    EXPECT_EQ(cat.Joins[0].Type, jtLeftOuter);
    EXPECT_EQ(cat.Joins[0].Table->Alias, "L");
    EXPECT_FALSE(cat.Joins[0].On.IsEmpty());
    EXPECT_TRUE(cat.Joins[1].Natural);
    EXPECT_EQ(cat.Joins[1].Type, jtInner);
    EXPECT_EQ(cat.Joins[2].Type, jtCross);
    ASSERT_TRUE(cat.Joins[2].Table->Inner);
    const TVellTableRef& inner = *cat.Joins[2].Table->Inner;
    EXPECT_EQ(inner.TableName, "T1");
    ASSERT_EQ(inner.Joins.size(), 1u);
    EXPECT_EQ(inner.Joins[0].Type, jtFullOuter);
    EXPECT_EQ(inner.Joins[0].UsingColumns, std::vector<std::string>{"k"});

    // Set operations form a tree, and SingleSelect returns null once the query has more than one
    // select. All and Corresponding By belong to the node of the operator they follow.
    TSQLScriptProcessor sets(
        "Select a From T1 Union Select b From T2 Intersect All Corresponding By (b) Select c From T3");
    auto& query = Only<TVellSQLUnion>(sets);
    ASSERT_TRUE(query.Root);
    EXPECT_EQ(query.SingleSelect(), nullptr);
    EXPECT_EQ(query.Root->Operation, soUnion);
    EXPECT_FALSE(query.Root->All);
    ASSERT_TRUE(query.Root->Right);
    EXPECT_EQ(query.Root->Right->Operation, soIntersect);  // INTERSECT binds first
    EXPECT_TRUE(query.Root->Right->All);
    EXPECT_TRUE(query.Root->Right->Corresponding);
    EXPECT_EQ(query.Root->Right->CorrespondingColumns, std::vector<std::string>{"b"});

    // Minus is stored as the same operation as Except.
    TSQLScriptProcessor minus("(Select a From T1) Minus (Select a From T2)");
    EXPECT_EQ(Only<TVellSQLUnion>(minus).Root->Operation, soExcept);
}

TEST_F(StatementTest, InsertUpdateDelete)
{
    // Value expressions can be evaluated right after parsing, so 'x' || 'y' gives xy. Bracketed
    // names lose their brackets. Query stays empty for the Values form and holds the parsed select
    // for the select form.
    TSQLScriptProcessor values("Insert Into Memory List Password 'p' (IdItem, [Other]) Values (5, 'x' || 'y')");
    auto& insert = Only<TVellSQLInsert>(values);
    EXPECT_TRUE(insert.InMemory);
    EXPECT_EQ(insert.TableName, "List");
    EXPECT_EQ(insert.Password, "p");
    EXPECT_EQ(insert.Columns, (std::vector<std::string>{"IdItem", "Other"}));
    ASSERT_EQ(insert.Values.size(), 2u);
    EXPECT_EQ(insert.Values[1].Evaluate().StringData(), "xy");
    EXPECT_FALSE(insert.Query);

    TSQLScriptProcessor fromSelect("Insert Into List (IdItem) Select IdCat From Cat Where IdPrCat=5");
    auto& insertSelect = Only<TVellSQLInsert>(fromSelect);
    ASSERT_TRUE(insertSelect.Query);
    ASSERT_NE(insertSelect.Query->SingleSelect(), nullptr);
    EXPECT_EQ(insertSelect.Query->SingleSelect()->From[0]->TableName, "Cat");

    // Update carries an internal select. Its items are the assigned columns in order, its table
    // reference takes over Memory and Password, and its Where is the condition as text, here IdRes
    // IN (3, 5, 9).
    TSQLScriptProcessor update("Update Memory Res Password 'p' Set Mark=1, NmRes = NmRes || '!' Where IdRes In (3,5,9)");
    auto& u = Only<TVellSQLUpdate>(update);
    EXPECT_TRUE(u.InMemory);
    EXPECT_EQ(u.Password, "p");
    ASSERT_EQ(u.Assignments.size(), 2u);
    EXPECT_EQ(u.Assignments[1].Column, "NmRes");
    ASSERT_TRUE(u.Select);
    ASSERT_EQ(u.Select->Items.size(), 2u);
    EXPECT_EQ(u.Select->Items[0].Expression.FieldName(), "Mark");
    EXPECT_EQ(u.Select->Items[1].Expression.FieldName(), "NmRes");
    EXPECT_TRUE(u.Select->From[0]->InMemory);
    EXPECT_EQ(u.Select->From[0]->Password, "p");
    EXPECT_EQ(u.Select->Where.Text(), "IdRes IN (3, 5, 9)");

    // Delete likewise gets a select over all columns, keeping the table alias and the condition.
    TSQLScriptProcessor del("Delete from Res R Where Mark=1");
    auto& d = Only<TVellSQLDelete>(del);
    ASSERT_TRUE(d.Select);
    EXPECT_TRUE(d.Select->SelectAll);
    EXPECT_EQ(d.Select->From[0]->Alias, "R");
    EXPECT_EQ(d.Select->Where.Text(), "Mark = 1");
}

TEST_F(StatementTest, Definitions)
{
    // Not Null sets Required, while AutoInc and a column marked Null leave it unset. VarChar maps
    // to the same type as String. The compression level is kept as upper-case text, NoAutoIndexes
    // clears AutoIndexes, and the primary key keeps its column order.
    TSQLScriptProcessor create(
        "Create Table Memory T (Name String(30) Not Null, Id AutoInc, Flag Boolean Null, "
        "Note VarChar(10), Password 'x', BlobCompressionLevel fastest, BlobBlockSize 512, "
        "LastAutoInc 7, NoAutoIndexes, Primary Key (Id, Name))");
    auto& table = Only<TVellDDLCreateTable>(create);
    EXPECT_TRUE(table.InMemory);
    EXPECT_EQ(table.TableName, "T");
    const auto& e = table.Elements;
    ASSERT_EQ(e.Columns.size(), 4u);
    EXPECT_EQ(e.Columns[0].Type, ftString);
    EXPECT_EQ(e.Columns[0].Size, 30);
    EXPECT_TRUE(e.Columns[0].Required);
    EXPECT_EQ(e.Columns[1].Type, ftAutoInc);
    EXPECT_FALSE(e.Columns[1].Required);
    EXPECT_EQ(e.Columns[2].Type, ftBoolean);
    EXPECT_EQ(e.Columns[3].Type, ftString);
    EXPECT_EQ(e.Password, "x");
    EXPECT_EQ(e.BlobCompressionLevel, "FASTEST");
    EXPECT_EQ(e.BlobBlockSize, 512);
    EXPECT_EQ(e.LastAutoInc, 7);
    EXPECT_EQ(e.AutoIndexes, false);
    EXPECT_EQ(e.PrimaryKey, (std::vector<std::string>{"Id", "Name"}));

    // A column without a type has HasType false and keeps only its constraint. New Password sets
    // NewPassword instead of adding a column, so two columns remain.
    TSQLScriptProcessor modify("Alter Table T Modify (Name string(50), Other Not Null, New Password 'n')");
    auto& alter = Only<TVellDDLAlterTable>(modify);
    EXPECT_EQ(alter.Action, aaModify);
    ASSERT_EQ(alter.Elements.Columns.size(), 2u);
    EXPECT_TRUE(alter.Elements.Columns[0].HasType);
    EXPECT_EQ(alter.Elements.Columns[0].Size, 50);
    EXPECT_FALSE(alter.Elements.Columns[1].HasType);
    EXPECT_TRUE(alter.Elements.Columns[1].Required);
    EXPECT_EQ(alter.Elements.NewPassword, "n");

    TSQLScriptProcessor drop("Alter Table T Drop (Missing)");
    EXPECT_EQ(Only<TVellDDLAlterTable>(drop).Action, aaDrop);

    // Password inside an index column list is not a column, and columns default to ascending
    // order.
    TSQLScriptProcessor index("CREATE INDEX iName ON Res (NmRes DESC NOCASE, IdRes, Password 'p')");
    auto& i = Only<TVellDDLCreateIndex>(index);
    EXPECT_FALSE(i.Unique);
    EXPECT_EQ(i.IndexName, "iName");
    EXPECT_EQ(i.TableName, "Res");
    ASSERT_EQ(i.Columns.size(), 2u);
    EXPECT_TRUE(i.Columns[0].Descending);
    EXPECT_TRUE(i.Columns[0].CaseInsensitive);
    EXPECT_FALSE(i.Columns[1].Descending);
    EXPECT_EQ(i.Password, "p");

    TSQLScriptProcessor unique("Create UNIQUE Index iCat ON Link(IdCat,IdRes)");
    EXPECT_TRUE(Only<TVellDDLCreateIndex>(unique).Unique);

    TSQLScriptProcessor dropTable("Drop Table Memory T");
    EXPECT_TRUE(Only<TVellDDLDropTable>(dropTable).InMemory);
    // The dotted name splits into table and index.
    TSQLScriptProcessor dropIndex("Drop Index Res.iName Password 'p'");
    auto& di = Only<TVellDDLDropIndex>(dropIndex);
    EXPECT_EQ(di.TableName, "Res");
    EXPECT_EQ(di.IndexName, "iName");
    EXPECT_EQ(di.Password, "p");
}

TEST_F(StatementTest, ScriptsParseEveryCommandFirst)
{
    TSQLScriptProcessor script(
        "Delete From List;\nInsert Into List (IdItem) Values (3);\n"
        "Select Count(IdItem) as IdNum From List;\n-- trailing comment\n");
    ASSERT_EQ(script.StatementCount(), 3);
    EXPECT_NE(dynamic_cast<TVellSQLDelete*>(script.Statement(0)), nullptr);
    EXPECT_NE(dynamic_cast<TVellSQLInsert*>(script.Statement(1)), nullptr);
    EXPECT_NE(dynamic_cast<TVellSQLUnion*>(script.Statement(2)), nullptr);

    try {
        TSQLScriptProcessor broken("Delete From List;\nInsrt Into List (IdItem) Values (3);\nSelect * From List");
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 1059);
        EXPECT_NE(std::string(e.what()).find("'Insrt' found at line 2, column 1"), std::string::npos);
    }
}

// Same map-backed parameter source as in the lexer test.
class MapParams : public IParamSource {
public:
    std::map<std::string, TVellValue> Values;
    bool FindParam(const std::string& name, TVellValue& value) const override
    {
        auto it = Values.find(name);
        if (it == Values.end())
            return false;
        value = it->second;
        return true;
    }
};

TEST_F(StatementTest, ParametersReachTheExpressions)
{
    // Parameters are resolved at parse time and reach the expressions as values. :Id * 2 evaluates
    // to 14, the apostrophe in O'Brien needs no doubling, and the date comes back as en-US text.
    MapParams params;
    double march1 = 0;
    ASSERT_TRUE(platform::TryEncodeDate(2004, 3, 1, march1));
    params.Values["Day"].SetDate(march1);
    params.Values["Id"].SetInteger(7);
    params.Values["Name"].SetString("O'Brien");
    TSQLScriptProcessor script("Insert Into T Values (:Id, :Name, :Day, :Id * 2)", &params);
    auto& insert = Only<TVellSQLInsert>(script);
    ASSERT_EQ(insert.Values.size(), 4u);
    EXPECT_EQ(insert.Values[0].Evaluate().AsInteger(), 7);
    EXPECT_EQ(insert.Values[1].Evaluate().StringData(), "O'Brien");
    EXPECT_EQ(insert.Values[2].Evaluate().StringData(), "3/1/2004");
    EXPECT_EQ(insert.Values[3].Evaluate().AsInteger(), 14);
}

} // namespace
} // namespace filomark
