#pragma once

#include "api/ComponentTestSupport.h"
#include "api/TVellQuery.h"
#include "errors/VTblException.h"
#include "query/QueryEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace filomark::query_test {

using api_test::TempDir;
using api_test::TestDatabase;
using api_test::UniqueName;

// Expects fn to raise a native error with that code.
template <typename Fn>
void ExpectNativeError(Fn fn, int code)
{
    try {
        fn();
        ADD_FAILURE() << "no error; expected native code " << code;
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), code) << e.what();
    } catch (const Exception& e) {
        ADD_FAILURE() << "expected native code " << code << ", got: " << e.what();
    }
}

// A query on a fresh folder database of its own.
class QueryFixture : public ::testing::Test {
protected:
    QueryFixture() { query.SetDatabaseName(db.name); }

    void Exec(const std::string& sql)
    {
        query.Close();
        query.SetSQLText(sql);
        query.ExecSQL();
    }
    TVellQuery& Open(const std::string& sql)
    {
        query.Close();
        query.SetSQLText(sql);
        query.Open();
        return query;
    }
    // The values of one column of a SELECT, in the order the cursor shows them.
    std::vector<std::string> Column(const std::string& sql, const std::string& field = {})
    {
        TVellQuery reader("Reader");
        reader.SetDatabaseName(db.name);
        reader.SetSQLText(sql);
        reader.Open();
        std::vector<std::string> values;
        for (reader.First(); !reader.Eof(); reader.Next())
            values.push_back(field.empty() ? reader.Fields()[0].AsString() : reader.FieldByName(field).AsString());
        return values;
    }
    int RowCount(const std::string& table)
    {
        TVellTable t;
        api_test::Bind(t, db, table);
        t.Open();
        return t.RecordCount();
    }

    TestDatabase db{false};
    TVellQuery query{"Qry"};
};

} // namespace filomark::query_test
