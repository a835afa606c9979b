// Tables named with MEMORY, and queries whose InMemory flag is set.

#include "QueryTestSupport.h"

#include "api/TVellTable.h"

namespace filomark::query_test {
namespace {

class MemoryTablesTest : public QueryFixture {};

TEST_F(MemoryTablesTest, StatementsNamingMemoryReachOneInMemoryTable)
{
    // A unique name keeps this table apart from other tests' tables in the MEMORY database, which
    // is not the fixture's fresh folder database.
    const std::string name = UniqueName("Scratch");
    Exec("Create Table MEMORY " + name + " (Id integer, Name string(10))");
    Exec("Insert Into MEMORY " + name + " (Id, Name) Values (1, 'a'); Insert Into MEMORY " + name +
         " Values (2, 'b')");
    EXPECT_EQ(Column("Select Name From MEMORY " + name + " Order By Name"), (std::vector<std::string>{"a", "b"}));
    Exec("Update MEMORY " + name + " Set Name='z' Where Id=1");
    // Only the row with Id 1 matched, so exactly one row was affected.
    EXPECT_EQ(query.AffectedRowCount, 1);
    Exec("Delete From MEMORY " + name + " Where Id=2");
    EXPECT_EQ(Column("Select Name From MEMORY " + name), std::vector<std::string>{"z"});
    // Nothing went to the query's own database.
    TVellTable stored;
    api_test::Bind(stored, db, name);
    EXPECT_FALSE(stored.Exists());
    // Dropping at the end removes the table from the MEMORY database.
    Exec("Drop Table MEMORY " + name);
}

TEST_F(MemoryTablesTest, AnInMemoryQueryWorksInTheMemoryDatabase)
{
    const std::string name = UniqueName("Mem");
    // With InMemory set, unqualified table names in every statement below reach the memory
    // database without the MEMORY keyword.
    query.SetInMemory(true);
    Exec("Create Table " + name + " (Id integer)");
    Exec("Insert Into " + name + " Values (7)");
    Open("Select * From " + name);
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("Id").AsInteger(), 7);
    query.Close();
    Exec("Drop Table " + name);
}

} // namespace
} // namespace filomark::query_test
