/*
 * Builds, as data, the list of statements that turns an empty database into a catalogue, and
 * CreateCatalogue runs them in order through the engine. Each statement is a vector of text lines.
 * The helpers compose each settings row from a column line, an id-and-name line and a
 * type-and-value line.
 */
#include "app/catalogue/CatalogueSchema.h"

#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/SqlText.h"

namespace filomark {

namespace {

SqlStatement Lines(std::initializer_list<const char*> lines)
{
    // Takes fixed statements given as plain C strings, each string becoming one line of the
    // statement.
    SqlStatement statement;
    for (const char* line : lines)
        statement.emplace_back(line);
    return statement;
}

// One settings row: the column line, the id and name line, the type and value line.
SqlStatement SettingRow(const char* column, int id, const char* name, const QString& typeAndValue)
{
    // Names are written without SqlString quoting, so they must be plain literals. For example,
    // SettingRow("ValueInt", 8, "NumberOfResources", "1,1)") gives the lines Insert Into Const
    // (IdConst,NmConst,TypeConst,ValueInt), then Values (8,"NumberOfResources", then 1,1).
    return SqlLines({QStringLiteral("Insert Into Const (IdConst,NmConst,TypeConst,%1) ").arg(QLatin1String(column)),
                     QStringLiteral("Values (%1,\"%2\",").arg(id).arg(QLatin1String(name)), typeAndValue});
}

QString TextValue(const QString& value)
{
    // Type code 2 marks text, as in the literal rows below; 1 is integer and 3 is date. This is
    // the order ReadStored uses to pick ValueInt, ValueStr or ValueDt.
    return QStringLiteral("2,") + SqlString(value) + QLatin1Char(')');
}

QString DateValue(double day)
{
    // Only the short date is written, so these settings hold a whole day.
    return QStringLiteral("3,") + SqlString(ShortDateText(day)) + QLatin1Char(')');
}

} // namespace

std::vector<SqlStatement> CatalogueCreationStatements(const CatalogueSeed& seed)
{
    std::vector<SqlStatement> statements;
    statements.push_back(Lines({"Create Table List (", "IdItem integer)"}));
    statements.push_back(Lines({"Create Table Const (", "IdConst integer,", "NmConst string(30),",
                                "TypeConst integer,", "ValueInt integer,", "ValueStr string(100),",
                                "ValueDt DateTime,", " Primary Key (IdConst))"}));
    // Setting ids run from 1 to 13 here. InsertSetting later numbers from the largest id, so the
    // first added setting gets 14.
    statements.push_back(SettingRow("ValueStr", 1, "DbName", TextValue(seed.DatabaseName)));
    statements.push_back(SettingRow("ValueStr", 2, "DbFileName", TextValue(seed.FileName)));
    statements.push_back(SettingRow("ValueStr", 3, "DbConfFileName", TextValue(seed.ConfFileName)));
    statements.push_back(SettingRow("ValueStr", 4, "DbPassword", TextValue(seed.Password)));
    statements.push_back(SettingRow("ValueDt", 5, "CreationDate", DateValue(seed.Today)));
    statements.push_back(SettingRow("ValueDt", 6, "LastModificationDate", DateValue(seed.Today)));
    statements.push_back(SettingRow("ValueStr", 7, "NameOfConfLacalFile", QStringLiteral("2,\"configlocal.qvx\")")));
    statements.push_back(SettingRow("ValueInt", 8, "NumberOfResources", QStringLiteral("1,1)")));
    statements.push_back(SettingRow("ValueInt", 9, "NumberOfCategories", QStringLiteral("1,1)")));
    statements.push_back(SettingRow("ValueInt", 10, "NumberOfLinks", QStringLiteral("1,1)")));
    statements.push_back(SettingRow("ValueInt", 11, "IsLocked", QStringLiteral("1,0)")));
    statements.push_back(SettingRow("ValueInt", 12, "IsEncrypted", QStringLiteral("1,0)")));
    statements.push_back(SettingRow("ValueStr", 13, "DBStatus", QStringLiteral("2,\"Copywrite\")")));
    // The key pairs a parent id with a child id. Top-level categories have parent 0, as the first
    // category below does.
    statements.push_back(Lines({"Create Table Cat (", "IdCat integer,", "IdPrCat integer,", "NmCat string(30),",
                                "CommCat string(100),", "ImgCat Graphic,", "TypeCat integer,", "Mark integer,",
                                " Primary Key (IdPrCat,IdCat))"}));
    statements.push_back(Lines({"Create Table Link (", "IdCat integer,", "IdRes integer)"}));
    // The unique index stops a resource from being linked twice to the same category.
    statements.push_back(Lines({"Create UNIQUE Index iCat ON Link(", "IdCat,", "IdRes)"}));
    statements.push_back(Lines({"Create Table Res (", "IdRes integer ,", "NmRes string(70),", "PathRes string(200),",
                                "KeyRes string(100),", "TCPAdr string(15),", "CommRes Memo,", "ImgRes Graphic,",
                                "NumCat integer,", "Rating integer,", "Status integer,", "TypeRes integer,",
                                "AddDt DateTime,", "VizitDt DateTime,", "IdCat integer,", "Mark integer,",
                                " Primary Key (IdRes))"}));
    statements.push_back(Lines({"Insert Into Cat (IdCat,IdPrCat, NmCat) ", "Values (1,0,\"Common\")"}));
    // The first resource files MakerWebAddress under category 1 with today's date, and the link
    // below ties the two together.
    statements.push_back(SqlLines({QStringLiteral("Insert Into Res (IdRes,PathRes,NmRes,NumCat,AddDt) "),
                                   QStringLiteral("Values (1,") + SqlString(MakerWebAddress) + QLatin1Char(','),
                                   QStringLiteral("\"Quorvex\",1,"),
                                   SqlString(ShortDateText(seed.Today)) + QLatin1Char(')')}));
    statements.push_back(Lines({"Insert Into Link (IdCat,IdRes) ", "Values (1,1)"}));
    return statements;
}

} // namespace filomark
