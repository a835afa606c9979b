// The catalogue operations without a window: schema and seed rows, the
// settings store, the configuration database, opening and leaving, and the
// statements behind the resource views.
#include "CatalogueTestSupport.h"

#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/SettingsStore.h"
#include "app/catalogue/SqlText.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <exception>

using namespace filomark;
using namespace filomark::testing;

namespace {

// Number of rows as an int, so it compares with integer literals.
int CountOf(const Rows& rows)
{
    return static_cast<int>(rows.size());
}

// Joins IdConst, TypeConst, ValueInt and ValueStr with "|", for example "12|1|0|<null>"; a missing
// setting gives an empty string.
QString ConstRow(TCatalogue& catalogue, const QString& name)
{
    const Rows rows = ReadWith(catalogue.C.Qry2, QStringLiteral("Select IdConst, TypeConst, ValueInt, ValueStr From Const "
                                                                "Where NmConst=") + SqlString(name));
    return rows.empty() ? QString() : rows.front().join(QLatin1Char('|'));
}

} // namespace

class TestCatalogueOperations : public QObject {
    Q_OBJECT

private slots:
    // A fresh catalogue asks nothing and holds 13 settings, the Common category, one seed resource
    // and the link between them.
    void newCatalogueHoldsItsSeedRowsAndIsListed()
    {
        CatalogueFixture f;
        const QString file = f.Folder.File(QStringLiteral("first.rdb"));
        f.CreateAndOpen(file, QStringLiteral("First"));
        QVERIFY2(f.Dialogs.Asked().empty(), qPrintable(f.Dialogs.Report()));
        QVERIFY(f.State.DbOpened);
        TVellQuery& q = f.Catalogue.C.Qry2;
        QCOMPARE(CountOf(ReadWith(q, QStringLiteral("Select * From Const"))), 13);
        QCOMPARE(ReadWith(q, QStringLiteral("Select IdCat, IdPrCat, NmCat From Cat")),
                 (Rows{{"1", "0", "Common"}}));
        QCOMPARE(ReadWith(q, QStringLiteral("Select IdRes, NmRes, NumCat From Res")), (Rows{{"1", "Quorvex", "1"}}));
        QCOMPARE(ReadWith(q, QStringLiteral("Select IdCat, IdRes From Link")), (Rows{{"1", "1"}}));
        // In the expected rows type 2 keeps its value in ValueStr and type 1 in ValueInt, with the
        // other column NULL.
        QCOMPARE(ConstRow(f.Catalogue, QStringLiteral("DbFileName")), QStringLiteral("2|2|<null>|") + file);
        QCOMPARE(ConstRow(f.Catalogue, QStringLiteral("DBStatus")), QStringLiteral("13|2|<null>|Copywrite"));
        QCOMPARE(ConstRow(f.Catalogue, QStringLiteral("IsEncrypted")), QStringLiteral("12|1|0|<null>"));
        const Rows created = ReadWith(q, QStringLiteral("Select ValueDt From Const Where NmConst=\"CreationDate\""));
        QCOMPARE(created.front().front(), ShortDateText(TodayCalendar()));

        // A resource is filed at most once under a category.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Link (IdCat,IdRes) Values (1,1)")));

        // The list row in configglobal is checked after leaving; Status 1 with no WkDt shows it
        // was written when the catalogue was created.
        f.Catalogue.LeaveCatalogueFile();
        const Rows listed = ReadRows(QStringLiteral("configglobal"),
                                     QStringLiteral("Select Id, Nm, Path, ConfigLocal, Status, WkDt From DbList"));
        QCOMPARE(listed, (Rows{{"1", "First", file, "configlocal.qvx", "1", "<null>"}}));
    }

    // GetConst on a missing name inserts it with the given default and a date stamp, and later
    // reads return the stored value, not the new default.
    void readingAMissingSettingCreatesItOnce()
    {
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("c.rdb")), QStringLiteral("C"));
        QCOMPARE(f.Catalogue.GetConst(QStringLiteral("ShowMode"), SettingInteger, 0, QString(), NowCalendar()),
                 QStringLiteral("0"));
        // The new row takes id 14 after the 13 seed settings, and its ValueStr is an empty string
        // rather than NULL.
        QCOMPARE(ConstRow(f.Catalogue, QStringLiteral("ShowMode")), QStringLiteral("14|1|0|"));
        // The default 5 is ignored because the row now exists and holds 0.
        QCOMPARE(f.Catalogue.GetInteger(QStringLiteral("ShowMode"), 5), 0);
        QCOMPARE(CountOf(ReadWith(f.Catalogue.C.Qry2, QStringLiteral("Select * From Const"))), 14);
        const Rows dated = ReadWith(f.Catalogue.C.Qry2,
                                    QStringLiteral("Select ValueDt From Const Where NmConst=\"ShowMode\""));
        QVERIFY(dated.front().front() != QStringLiteral("<null>"));
        // The requested type of a missing text setting decides its default.
        QCOMPARE(f.Catalogue.GetText(QStringLiteral("Missing"), QStringLiteral("fallback")),
                 QStringLiteral("fallback"));
    }

    // The type passed to SetConst only applies to a new row; an existing row keeps its stored
    // type, takes only the value of that type, and leaves the other column as it was.
    void writingFollowsTheStoredType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::newRow("missing setting gets the next id") << "LastIdCat" << 1 << 7 << "" << "14|1|7|";
        // CreateAndOpen is called with an empty name in this test, so DbName holds an empty text
        // and the integer 5 is not stored.
        QTest::newRow("text row takes the text, not the integer") << "DbName" << 1 << 5 << "" << "1|2|<null>|";
        // IsLocked is a stored integer row with id 11, so the text "ignored" does not reach
        // ValueStr.
        QTest::newRow("integer row takes the integer") << "IsLocked" << 2 << 3 << "ignored" << "11|1|3|<null>";
        QTest::newRow("quotes stay as typed") << "Quoted \"name\"" << 2 << 0 << "say \"hi\"" << "14|2|0|say \"hi\"";
    }

    // Each data row writes twice: the first write is compared with the expected row, and the
    // second must leave one row for the name.
    void writingFollowsTheStoredType()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, integer);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("c.rdb")), QString());
        f.Catalogue.SetConst(name, type, integer, text, NowCalendar());
        QCOMPARE(ConstRow(f.Catalogue, name), stored);
        // Writing again updates the same row.
        f.Catalogue.SetConst(name, type, integer, text, NowCalendar());
        QCOMPARE(CountOf(ReadWith(f.Catalogue.C.Qry2, QStringLiteral("Select * From Const Where NmConst=")
                                                           + SqlString(name))),
                 1);
    }

    // PathLeftLast creates configglobal when it is missing and answers an empty path for an empty
    // list; LargestListId is 0 then.
    void configurationDatabaseIsCreatedWhenMissingOrWithoutList()
    {
        CatalogueFixture f;
        QCOMPARE(f.Catalogue.PathLeftLast(), QString());
        QVERIFY(QFileInfo::exists(f.Folder.File(QStringLiteral("configglobal"))));
        QCOMPARE(f.Catalogue.LargestListId(), 0);

        // A configuration file holding another table only gets its list.
        QVERIFY(QFile::remove(f.Folder.File(QStringLiteral("configglobal"))));
        // The recreated file holds only the Other table; PathLeftLast adds the list and leaves
        // Other in place and empty.
        ExecOn(QStringLiteral("configglobal"), {QStringLiteral("Create Table Other (X integer)")});
        QCOMPARE(f.Catalogue.PathLeftLast(), QString());
        QCOMPARE(CountOf(ReadRows(QStringLiteral("configglobal"), QStringLiteral("Select * From Other"))), 0);

        // The path column holds a long file name whole.
        const QString longName = f.Folder.File(QString(600, QLatin1Char('n')) + QStringLiteral(".rdb"));
        f.Catalogue.C.ConnectConfig();
        f.Catalogue.InsertListRow(longName, QStringLiteral("Long"));
        f.Catalogue.C.DisconnectConfig();
        QCOMPARE(ReadRows(QStringLiteral("configglobal"), QStringLiteral("Select Path From DbList")),
                 (Rows{{longName}}));
    }

    // SaveDatabaseState writes the two modes from the state, and LastIdCat is 1 because Common is
    // the current category.
    void leavingMarksTheListRowAndStoresTheView()
    {
        CatalogueFixture f;
        const QString file = f.Folder.File(QStringLiteral("left.rdb"));
        f.CreateAndOpen(file, QStringLiteral("Left"));
        f.State.CurShowMode = 3;
        f.State.CurCopyMoveMode = 2;
        f.Catalogue.SaveDatabaseState(false);
        QVERIFY2(f.Dialogs.Asked().empty(), qPrintable(f.Dialogs.Report()));
        QCOMPARE(f.Catalogue.ReadViewState().ShowMode, 3);
        QCOMPARE(f.Catalogue.ReadViewState().CopyMoveMode, 2);
        QCOMPARE(f.Catalogue.ReadViewState().LastIdCat, 1);
        f.Catalogue.LeaveCatalogueFile();
        // Leaving turns Status to 0 and stamps WkDt, whose text starts with today's short date.
        const Rows listed = ReadRows(QStringLiteral("configglobal"), QStringLiteral("Select Status, WkDt From DbList"));
        QCOMPARE(listed.front().front(), QStringLiteral("0"));
        QVERIFY(listed.front().at(1).startsWith(ShortDateText(TodayCalendar())));
        QCOMPARE(f.Catalogue.PathLeftLast(), file);
    }

    // A password question is scripted only for a protected file; a missing answer stands for a
    // cancelled prompt.
    void openingChecksFileAndPassword_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("opened");
        QTest::newRow("missing file") << false << "" << false << "" << CatalogueMessages::OpenFailed << false;
        QTest::newRow("no password") << true << "" << false << "" << "" << true;
        QTest::newRow("right password") << true << "se\"cret" << true << "se\"cret" << "" << true;
        // The comparison is case-sensitive: "Secret" does not match "secret".
        QTest::newRow("wrong case") << true << "secret" << true << "Secret" << CatalogueMessages::IncorrectPassword
                                    << false;
        QTest::newRow("cancelled") << true << "secret" << false << "" << CatalogueMessages::PasswordCancelled << false;
    }

    void openingChecksFileAndPassword()
    {
        QFETCH(bool, exists);
        QFETCH(QString, password);
        QFETCH(bool, answered);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(bool, opened);
        CatalogueFixture f;
        const QString file = f.Folder.File(QStringLiteral("guarded.rdb"));
        // The protected file is created, then left, so OpenDatabase opens it fresh.
        if (exists) {
            f.CreateAndOpen(file, QStringLiteral("Guarded"), password);
            f.Catalogue.LeaveCatalogueFile();
        }
        if (!password.isEmpty())
            f.Dialogs.AnswerPassword(answered ? std::optional<QString>(answer) : std::nullopt);
        if (!message.isEmpty())
            f.Dialogs.ExpectMessage(message);
        f.Catalogue.OpenDatabase(file, true, false);
        QVERIFY2(f.Dialogs.Finished(), qPrintable(f.Dialogs.Report()));
        QCOMPARE(f.State.DbOpened, opened);
        QCOMPARE(f.Catalogue.C.TbCat.Active(), opened);
        // Opening a missing file must not create it.
        QCOMPARE(QFileInfo::exists(file), exists);
        if (opened)
            QCOMPARE(f.View.Caption, file + QStringLiteral("|Guarded"));
    }

    // Cat rows are inserted directly so the walk sees a known shape, including two categories that
    // are each other's parent.
    void subtreeWalkListsEveryDescendantOnce()
    {
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("tree.rdb")), QStringLiteral("Tree"));
        // 1 Common -> 2 -> 4 -> 5, 1 -> 3; 6 and 7 point at each other.
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (2,1,\"A\")"));
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (3,1,\"B\")"));
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (4,2,\"C\")"));
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (5,4,\"D\")"));
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (6,7,\"E\")"));
        ExecStatement(f.Catalogue.C.Qry, QStringLiteral("Insert Into Cat (IdCat,IdPrCat,NmCat) Values (7,6,\"F\")"));
        QCOMPARE(f.Catalogue.CollectSubtree(1, false), QStringLiteral("1,2,3,4,5"));
        QCOMPARE(f.Catalogue.CollectSubtree(5, true), QStringLiteral("5"));
        // With true the walk also writes its ids into the List table; only the 5 from the second
        // call remain.
        QCOMPARE(ReadWith(f.Catalogue.C.Qry2, QStringLiteral("Select IdItem From List")), (Rows{{"5"}}));
        // A loop in the parents ends the walk instead of running for ever.
        QCOMPARE(f.Catalogue.CollectSubtree(6, false), QStringLiteral("6,7,6"));
    }

    // Resource 1 is the seed linked to Common. Mode 2 lists 3 twice because it is linked under
    // both Child and Grandchild; mode 3 takes only resource 2, the one with Mark 1.
    void viewModesSelectTheirRows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("category") << 1 << QStringList{"1", "2"};
        QTest::newRow("category and subcategories") << 2 << QStringList{"1", "2", "3", "3"};
        QTest::newRow("marked") << 3 << QStringList{"2"};
        QTest::newRow("all for the search") << 4 << QStringList{"1", "2", "3"};
    }

    void viewModesSelectTheirRows()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, ids);
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("views.rdb")), QStringLiteral("Views"));
        TVellQuery& q = f.Catalogue.C.Qry;
        for (const char* statement :
             {"Insert Into Cat (IdCat,IdPrCat,NmCat) Values (2,1,\"Child\")",
              "Insert Into Cat (IdCat,IdPrCat,NmCat) Values (3,2,\"Grandchild\")",
              "Insert Into Res (IdRes,NmRes,PathRes,NumCat,Mark) Values (2,\"Second\",\"b\",1,1)",
              "Insert Into Res (IdRes,NmRes,PathRes,NumCat) Values (3,\"Third\",\"c\",2)",
              "Insert Into Link (IdCat,IdRes) Values (1,2)", "Insert Into Link (IdCat,IdRes) Values (2,3)",
              "Insert Into Link (IdCat,IdRes) Values (3,3)"})
            ExecStatement(q, QString::fromLatin1(statement));
        // The view is built for the category under the cursor, so Common is located first.
        QVERIFY(f.Catalogue.LocateCategory(1));
        QVERIFY(f.Catalogue.RebuildResourceQuery(mode));
        QStringList seen;
        TVellQuery& grid = f.Catalogue.C.QryRes;
        for (grid.First(); !grid.Eof(); grid.Next())
            seen << QString::number(grid.FieldByName("IdRes").AsInteger());
        // Sorted because the order of the result is not part of the test.
        seen.sort();
        QCOMPARE(seen, ids);
        // Mode 0 selects no view and reports false.
        QVERIFY(!f.Catalogue.RebuildResourceQuery(0));
    }

    // The resource rows are inserted directly with doubled quotes, so the stored title contains
    // plain quotes.
    void substringSearchTakesQuotesAndSortsByTitle()
    {
        CatalogueFixture f;
        f.CreateAndOpen(f.Folder.File(QStringLiteral("search.rdb")), QStringLiteral("Search"));
        for (const char* statement :
             {"Insert Into Res (IdRes,NmRes,PathRes) Values (2,\"Zeta \"\"wwide\"\"\",\"x\")",
              "Insert Into Res (IdRes,NmRes,PathRes) Values (3,\"Alpha\",\"http://wwa.example\")",
              "Insert Into Res (IdRes,NmRes,PathRes) Values (4,\"Other\",\"y\")"})
            ExecStatement(f.Catalogue.C.Qry, QString::fromLatin1(statement));
        const auto titles = [&f] {
            QStringList seen;
            TVellQuery& grid = f.Catalogue.C.QryRes;
            for (grid.First(); !grid.Eof(); grid.Next())
                seen << FromEngineText(grid.FieldByName("NmRes").AsString());
            return seen;
        };
        // A one-letter substring is refused.
        QVERIFY(!f.Catalogue.SearchBySubstring(QStringLiteral("w")));
        QVERIFY(f.Catalogue.SearchBySubstring(QStringLiteral("ww")));
        // "ww" matches the Zeta title and Alpha's address, and the seed resource Quorvex also
        // appears; the results come sorted by title.
        QCOMPARE(titles(), (QStringList{"Alpha", "Quorvex", "Zeta \"wwide\""}));
        // The quotes in the search text are matched as typed characters.
        QVERIFY(f.Catalogue.SearchBySubstring(QStringLiteral("\"wwide\"")));
        QCOMPARE(titles(), (QStringList{"Zeta \"wwide\""}));
        QVERIFY2(f.Dialogs.Asked().empty(), qPrintable(f.Dialogs.Report()));
    }
};

// Registers the class at static initialisation so the shared test program runs it.
FILOMARK_REGISTER_TEST(TestCatalogueOperations);

#include "TestCatalogueOperations.moc"
