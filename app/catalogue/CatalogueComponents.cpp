/*
 * Ties each engine component to a database alias once, at construction. The catalogue cursors use
 * the catalogue alias, the list query and DbList table use the configuration alias, and Tb and
 * Qry22 use the second alias. The destructor closes every dataset and then every database,
 * swallowing errors. ConnectConfig opens the configuration database and creates DbList when it is
 * missing. DisconnectConfig closes the list cursors before their database. ExecStatement and
 * OpenStatement close a query before replacing its text, then either execute it or open it for
 * rows.
 */
#include "app/catalogue/CatalogueComponents.h"

#include "app/catalogue/SqlText.h"

namespace filomark {

TCatalogueComponents::TCatalogueComponents()
{
    EDb.SetDatabaseName(kCatalogueAlias);
    EDb.SetDatabaseFileName("Vantix.rdb");
    EDb2.SetDatabaseName(kSecondAlias);
    EDbConfigGlobal.SetDatabaseName(kConfigAlias);
    EDbConfigGlobal.SetDatabaseFileName(kConfigFileName);

    TbCat.SetDatabaseName(kCatalogueAlias);
    TbCat.SetTableName("Cat");
    TbRes.SetDatabaseName(kCatalogueAlias);
    TbRes.SetTableName("Res");
    TbList.SetDatabaseName(kCatalogueAlias);
    TbList.SetTableName("List");
    for (TVellQuery* query : {&QryRes, &QryCat, &Qry, &Qry2, &QryOpen, &QryConst})
        query->SetDatabaseName(kCatalogueAlias);

    QryDbList.SetDatabaseName(kConfigAlias);
    // QryDbList gets its standing text here once. Code that opens it later reuses this text.
    QryDbList.SetSQLText(kDbListQueryText);
    QryConfigGlobal.SetDatabaseName(kConfigAlias);
    DBList.SetDatabaseName(kConfigAlias);
    DBList.SetTableName("DbList");

    Tb.SetDatabaseName(kSecondAlias);
    Tb2.SetDatabaseName(kCatalogueAlias);
    Qry22.SetDatabaseName(kSecondAlias);
}

// Destructors are implicitly noexcept, so an exception escaping a Close here would terminate the
// program. Each Close is therefore wrapped on its own, and one failure does not stop the rest.
TCatalogueComponents::~TCatalogueComponents()
{
    // Cursors first, then the databases they use.
    for (TVellDataset* dataset : std::initializer_list<TVellDataset*>{
             &Qry22, &Tb2, &Tb, &DBList, &QryConfigGlobal, &QryDbList, &QryConst, &QryOpen, &Qry2, &Qry,
             &QryCat, &QryRes, &TbList, &TbRes, &TbCat}) {
        try {
            dataset->Close();
        } catch (...) {
            // Ending the program: a cursor that cannot close loses nothing.
        }
    }
    // Databases close only after all their cursors. EDb, the open catalogue, is closed last.
    for (TVellDatabase* database : {&EDb2, &EDbConfigGlobal, &EDb}) {
        try {
            database->Close();
        } catch (...) {
        }
    }
}

void TCatalogueComponents::CloseCatalogueCursors()
{
    // There is no try here, so the first failing Close stops the loop and leaves the later cursors
    // open. The configuration list cursors and the second-alias cursors are not touched.
    for (TVellDataset* dataset : std::initializer_list<TVellDataset*>{&QryCat, &QryRes, &TbRes, &TbCat, &TbList,
                                                                     &Qry, &Qry2, &QryOpen, &QryConst})
        dataset->Close();
}

void TCatalogueComponents::ConnectConfig()
{
    // The database is opened first so the probe below can look inside it. The probe is only asked
    // whether the table exists and is never opened.
    EDbConfigGlobal.Open();
    TVellTable probe("DbListProbe");
    probe.SetDatabaseName(kConfigAlias);
    probe.SetTableName("DbList");
    // An existing DbList is kept as it is, whatever its columns.
    if (probe.Exists())
        return;
    // A full file name fits the path column.
    ExecStatement(QryConfigGlobal,
                  SqlLines({QStringLiteral("Create Table DbList ("), QStringLiteral("Id integer,"),
                            QStringLiteral("Nm string(100),"), QStringLiteral("Path string(1024),"),
                            QStringLiteral("CrDt Date,"), QStringLiteral("ConfigLocal string(30),"),
                            QStringLiteral("Status integer,"), QStringLiteral("WkDt DateTime)")}));
}

void TCatalogueComponents::DisconnectConfig()
{
    QryDbList.Close();
    QryConfigGlobal.Close();
    DBList.Close();
    EDbConfigGlobal.Close();
}

void ExecStatement(TVellQuery& query, const std::vector<std::string>& lines)
{
    // Closing first lets one scratch query be reused whatever it last ran.
    query.Close();
    query.SetSQL(lines);
    query.ExecSQL();
}

void ExecStatement(TVellQuery& query, const QString& text)
{
    // The whole text becomes one engine line through ToEngineText.
    ExecStatement(query, std::vector<std::string>{ToEngineText(text)});
}

void OpenStatement(TVellQuery& query, const std::vector<std::string>& lines)
{
    query.Close();
    query.SetSQL(lines);
    // Open is for statements that return rows; ExecStatement is for those that don't.
    query.Open();
}

void OpenStatement(TVellQuery& query, const QString& text)
{
    OpenStatement(query, std::vector<std::string>{ToEngineText(text)});
}

} // namespace filomark
