/*
 * Opens a database file under an alias never used before, runs statements or reads rows as text
 * through a query of its own, and closes both again; ReadWith reuses a query that already has a
 * database. CreateAndOpen fills the main state the way a new catalogue needs, then creates, opens
 * and names it.
 */
#include "CatalogueTestSupport.h"

#include "api/TVellDatabase.h"
#include "api/TVellQuery.h"
#include "app/catalogue/SqlText.h"

#include <atomic>

namespace filomark::testing {

namespace {

// Reads from First to Eof, turning every field into text and NULL into the marker "<null>".
Rows RowsOf(TVellQuery& query)
{
    Rows rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QStringList row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TField& field = query.Fields()[i];
            row << (field.IsNull() ? QStringLiteral("<null>") : FromEngineText(field.AsString()));
        }
        rows.push_back(row);
    }
    return rows;
}

// Each call returns the next serial, "TestCheck1", "TestCheck2" and so on, so helpers opened one
// after another never share an alias.
std::string FreshAlias()
{
    static std::atomic<int> serial{0};
    return "TestCheck" + std::to_string(++serial);
}

} // namespace

Rows ReadRows(const QString& fileName, const QString& sql)
{
    const std::string alias = FreshAlias();
    TVellDatabase database("CheckDb");
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(ToEngineText(fileName));
    database.Open();
    Rows rows;
    {
        TVellQuery query("CheckQuery");
        query.SetDatabaseName(alias);
        query.SetSQLText(ToEngineText(sql));
        query.Open();
        rows = RowsOf(query);
        query.Close();
    }
    database.Close();
    return rows;
}

// Statements run in list order on one query; an exception from any of them stops the rest and
// skips the explicit close.
void ExecOn(const QString& fileName, const QStringList& statements)
{
    const std::string alias = FreshAlias();
    TVellDatabase database("CheckDb");
    database.SetDatabaseName(alias);
    database.SetDatabaseFileName(ToEngineText(fileName));
    database.Open();
    {
        TVellQuery query("CheckQuery");
        query.SetDatabaseName(alias);
        for (const QString& statement : statements) {
            query.SetSQLText(ToEngineText(statement));
            query.ExecSQL();
        }
    }
    database.Close();
}

// The query is closed before the new text is set and closed again after reading, so it is left
// closed whatever state it was in.
Rows ReadWith(TVellQuery& query, const QString& sql)
{
    query.Close();
    query.SetSQLText(ToEngineText(sql));
    query.Open();
    Rows rows = RowsOf(query);
    query.Close();
    return rows;
}

// CurDbName stays empty while the file is created and opened, and takes the name only after it is
// written to the DbName setting; if an earlier step throws it stays empty.
void CatalogueFixture::CreateAndOpen(const QString& fileName, const QString& databaseName, const QString& password)
{
    State.CurDbName.clear();
    State.CurDbFileName = fileName;
    State.CurDbConfFileName = QStringLiteral("configlocal.qvx");
    State.CurDbPassword = password;
    Catalogue.CreateCatalogue(databaseName, fileName);
    Catalogue.OpenDatabase(fileName, false, false);
    Catalogue.SetText(QStringLiteral("DbName"), databaseName);
    State.CurDbName = databaseName;
}

} // namespace filomark::testing
