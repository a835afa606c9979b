#pragma once

#include "api/TVellDatabase.h"
#include "api/TVellQuery.h"
#include "api/TVellTable.h"
#include "api/framework/TDataSource.h"

#include <QString>

#include <string>
#include <vector>

namespace filomark {

// Engine aliases of the three databases the main window reaches.
inline constexpr const char* kCatalogueAlias = "Res";
inline constexpr const char* kConfigAlias = "ConfigGlobal";
inline constexpr const char* kSecondAlias = "Res2";
// The configuration database lies in the working folder.
inline constexpr const char* kConfigFileName = "configglobal";

// The engine components of the main window, created once with it. Databases
// are declared first so that every cursor is closed before its database goes.
struct TCatalogueComponents {
    TCatalogueComponents();
    ~TCatalogueComponents();
    TCatalogueComponents(const TCatalogueComponents&) = delete;
    TCatalogueComponents& operator=(const TCatalogueComponents&) = delete;

    // The open catalogue.
    TVellDatabase EDb{"EDb"};
    // The configuration database listing every known catalogue.
    TVellDatabase EDbConfigGlobal{"EDbConfigGlobal"};
    // Merging and Save As.
    TVellDatabase EDb2{"EDb2"};

    TVellTable TbCat{"TbCat"};
    TVellTable TbRes{"TbRes"};
    TVellTable TbList{"TbList"};
    TVellQuery QryRes{"QryRes"};
    TVellQuery QryCat{"QryCat"};
    TVellQuery Qry{"Qry"};
    TVellQuery Qry2{"Qry2"};
    TVellQuery QryOpen{"QryOpen"};
    TVellQuery QryConst{"QryConst"};

    TVellQuery QryDbList{"QryDbList"};
    TVellQuery QryConfigGlobal{"QryConfigGlobal"};
    TVellTable DBList{"DBList"};

    TVellTable Tb{"Tb"};
    TVellTable Tb2{"Tb2"};
    TVellQuery Qry22{"Qry22"};

    // What the views watch.
    TDataSource DSCat{&TbCat};
    TDataSource DSRes{&TbRes};
    TDataSource DSQryRes{&QryRes};
    TDataSource DSQryCat{&QryCat};
    TDataSource DSDbList{&QryDbList};

    // Closes the catalogue's cursors (tree, resources, grids, work list).
    void CloseCatalogueCursors();
    // Connects the configuration database, creating its list table when the
    // file is new or lacks it.
    void ConnectConfig();
    void DisconnectConfig();
};

// The standing text of the list the Open dialog shows: catalogues not in use,
// the one left last first.
inline constexpr const char* kDbListQueryText = "Select * from DbList Where Status=0 Order By WkDt Desc";

// Runs a statement through a scratch query (its text replaced first).
void ExecStatement(TVellQuery& query, const std::vector<std::string>& lines);
void ExecStatement(TVellQuery& query, const QString& text);
// Opens a query on the given text.
void OpenStatement(TVellQuery& query, const std::vector<std::string>& lines);
void OpenStatement(TVellQuery& query, const QString& text);

} // namespace filomark
