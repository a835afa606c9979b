// The catalogue's own SQL, line for line: a new catalogue built as the
// program builds it, then the statements its category, resource, mark,
// drag-and-drop, database-list and favorites-import commands run.

#include "QueryTestSupport.h"

#include "api/TVellDatabase.h"
#include "api/TVellTable.h"
#include "platform/Locale.h"

namespace filomark::query_test {
namespace {

using Lines = std::vector<std::string>;

// Two connected databases in a temporary directory, the catalogue and a global configuration
// store, each with a query bound to it by an alias made by UniqueName. Run executes statements,
// and the Read-based helpers return a field of a SELECT as strings.
class Catalogue {
public:
    // Each database gets its alias and file before it is connected; the two queries refer to the
    // databases only by those alias names.
    Catalogue()
    {
        alias_ = UniqueName("res");
        database_.SetDatabaseName(alias_);
        database_.SetDatabaseFileName(dir_.File("newbook.rdb"));
        database_.SetConnected(true);
        configAlias_ = UniqueName("ConfigGlobal");
        config_.SetDatabaseName(configAlias_);
        config_.SetDatabaseFileName(dir_.File("configglobal"));
        config_.SetConnected(true);
        qry_.SetDatabaseName(alias_);
        qryConfig_.SetDatabaseName(configAlias_);
    }

    void Run(const Lines& lines) { Run(qry_, lines); }
    void RunConfig(const Lines& lines) { Run(qryConfig_, lines); }
    // Field of the first row of a SELECT ("" when there is none).
    std::string Value(const Lines& lines, const std::string& field) { return Read(qry_, lines, field).front(); }
    std::string ConfigValue(const Lines& lines, const std::string& field)
    {
        return Read(qryConfig_, lines, field).front();
    }
    // Field of every row of a SELECT.
    std::vector<std::string> Values(const Lines& lines, const std::string& field)
    {
        // Read puts the first row's value in front, so removing that entry leaves one value per
        // row.
        std::vector<std::string> values = Read(qry_, lines, field);
        values.erase(values.begin());
        return values;
    }
    // An empty field name makes Read push "" for each row without reading any field, so the size
    // is just the row count.
    int Count(const Lines& lines) { return static_cast<int>(Values(lines, {}).size()); }
    TVellQuery& Query() { return qry_; }
    const std::string& FileName() const { return database_.DatabaseFileName(); }

private:
    static void Run(TVellQuery& q, const Lines& lines)
    {
        // Closing first lets a query left open by an earlier SELECT take new SQL.
        q.Close();
        q.SetSQL(lines);
        q.ExecSQL();
    }
    // The first row's field first, then the field of every row.
    static std::vector<std::string> Read(TVellQuery& q, const Lines& lines, const std::string& field)
    {
        q.Close();
        q.SetSQL(lines);
        q.Open();
        // On an empty result the leading entry is "", so Value and ConfigValue return "" instead
        // of reading a missing row.
        std::vector<std::string> values{q.IsEmpty() || field.empty() ? "" : q.FieldByName(field).AsString()};
        // The loop starts again from First, so the first row is read twice: once for the leading
        // entry and once in the list.
        for (q.First(); !q.Eof(); q.Next())
            values.push_back(field.empty() ? "" : q.FieldByName(field).AsString());
        q.Close();
        return values;
    }

    TempDir dir_;
    std::string alias_, configAlias_;
    TVellDatabase database_{"EDb"};
    TVellDatabase config_{"EDbConfigGlobal"};
    TVellQuery qry_{"Qry"};
    TVellQuery qryConfig_{"QryConfigGlobal"};
};

// Q wraps text in double quotes, the string quoting these statements use; N formats an integer for
// SQL text.
std::string Q(const std::string& text) { return "\"" + text + "\""; }
std::string N(int n) { return std::to_string(n); }

TEST(CatalogueScenarioTest, TheCataloguesStatementsRunAsTheProgramWritesThem)
{
    // Dates are written and compared as text in the current locale, so the expected strings come
    // from the same DateToStr and DateTimeToStr.
    const auto& locale = platform::Locale::Current();
    const double today = 46000.0;
    const std::string todayText = locale.DateToStr(today);
    const std::string nowText = locale.DateTimeToStr(today + 0.75);
    Catalogue c;

    // ---- CreateCatalogue -------------------------------------------------------
    c.Run({"Create Table List (", "IdItem integer)"});
    c.Run({"Create Table Const (", "IdConst integer,", "NmConst string(30),", "TypeConst integer,", "ValueInt integer,",
           "ValueStr string(100),", "ValueDt DateTime,", " Primary Key (IdConst))"});
    // There is one insert prefix per value column: rows with TypeConst 2 fill ValueStr, 3 fill
    // ValueDt and 1 fill ValueInt.
    const std::string str = "Insert Into Const (IdConst,NmConst,TypeConst,ValueStr) ";
    const std::string dt = "Insert Into Const (IdConst,NmConst,TypeConst,ValueDt) ";
    const std::string num = "Insert Into Const (IdConst,NmConst,TypeConst,ValueInt) ";
    // Ids 1 to 13 are written here; the settings code below expects Max(IdConst) to be 13.
    c.Run({str, "Values (1,\"DbName\",", "2,\"\")"});
    c.Run({str, "Values (2,\"DbFileName\",", "2,\"" + c.FileName() + "\")"});
    c.Run({str, "Values (3,\"DbConfFileName\",", "2,\"configlocal.qvx\")"});
    c.Run({str, "Values (4,\"DbPassword\",", "2,\"\")"});
    c.Run({dt, "Values (5,\"CreationDate\",", "3,\"" + todayText + "\")"});
    c.Run({dt, "Values (6,\"LastModificationDate\",", "3,\"" + todayText + "\")"});
    c.Run({str, "Values (7,\"NameOfConfLacalFile\",", "2,\"configlocal.qvx\")"});
    c.Run({num, "Values (8,\"NumberOfResources\",", "1,1)"});
    c.Run({num, "Values (9,\"NumberOfCategories\",", "1,1)"});
    c.Run({num, "Values (10,\"NumberOfLinks\",", "1,1)"});
    c.Run({num, "Values (11,\"IsLocked\",", "1,0)"});
    c.Run({num, "Values (12,\"IsEncrypted\",", "1,0)"});
    c.Run({str, "Values (13,\"DBStatus\",", "2,\"Copywrite\")"});
    // Cat's primary key is (IdPrCat, IdCat), which is why the category updates below name both
    // columns.
    c.Run({"Create Table Cat (", "IdCat integer,", "IdPrCat integer,", "NmCat string(30),", "CommCat string(100),",
           "ImgCat Graphic,", "TypeCat integer,", "Mark integer,", " Primary Key (IdPrCat,IdCat))"});
    c.Run({"Create Table Link (", "IdCat integer,", "IdRes integer)"});
    // The unique index makes a second identical Link row fail, which the duplicate insert and the
    // drag-and-drop move below rely on.
    c.Run({"Create UNIQUE Index iCat ON Link(", "IdCat,", "IdRes)"});
    c.Run({"Create Table Res (", "IdRes integer ,", "NmRes string(70),", "PathRes string(200),", "KeyRes string(100),",
           "TCPAdr string(15),", "CommRes Memo,", "ImgRes Graphic,", "NumCat integer,", "Rating integer,",
           "Status integer,", "TypeRes integer,", "AddDt DateTime,", "VizitDt DateTime,", "IdCat integer,",
           "Mark integer,", " Primary Key (IdRes))"});
    // Seed rows: category 1, resource 1 and the Link row between them.
    c.Run({"Insert Into Cat (IdCat,IdPrCat, NmCat) ", "Values (1,0,\"Common\")"});
    c.Run({"Insert Into Res (IdRes,PathRes,NmRes,NumCat,AddDt) ", "Values (1,\"https://www.quorvex.com/\",",
           "\"Quorvex\",1,", "\"" + todayText + "\")"});
    c.Run({"Insert Into Link (IdCat,IdRes) ", "Values (1,1)"});

    EXPECT_EQ(c.Count({"Select * From Const"}), 13);
    EXPECT_EQ(c.Value({"Select * From Cat"}, "NmCat"), "Common");
    EXPECT_EQ(c.Value({"Select * From Res"}, "NumCat"), "1");
    EXPECT_EQ(c.Value({"Select * From Res"}, "AddDt"), todayText);
    EXPECT_EQ(c.Count({"Select * From Link Where IdCat=1 and IdRes=1"}), 1);
    // Refiling resource 1 under category 1 hits the unique index and throws EEngineError.
    EXPECT_THROW(c.Run({"Insert Into Link (IdCat,IdRes) ", "Values (1,1)"}), EEngineError);

    // The configuration database's list (the program ships it with the table).
    c.RunConfig({"Create Table DbList (Id integer, Nm string(100), Path string(250), CrDt Date, "
                 "ConfigLocal string(50), Status integer, WkDt DateTime)"});
    // Prefixing "0" lets an empty result read as 0, and a value such as "7" reads as "07", that is
    // 7.
    const int maxId = std::stoi("0" + c.ConfigValue({"Select Max(Id) as Id From DBList"}, "Id"));
    c.RunConfig({"Insert Into DBList (Id,Nm,Path,CrDt,ConfigLocal,Status) ",
                 "Values (" + N(maxId + 1) + ",\"My Resources\",\"" + c.FileName() + "\",",
                 "\"" + todayText + "\",\"configlocal.qvx\",1)"});
    // The list was empty before the insert, so the new entry got id 1.
    EXPECT_EQ(c.ConfigValue({"Select Max(Id) as Id From DBList"}, "Id"), "1");

    // ---- settings store (GetConst / SetConst) ------------------------------------
    const std::string where = " From Const Where NmConst=";
    // A setting not yet stored gives "" from Value, which is the cue to insert it.
    EXPECT_EQ(c.Value({"Select TypeConst" + where + Q("ShowMode")}, "TypeConst"), "");
    // A new setting takes the next id after the current maximum, here 14.
    const int maxConst = std::stoi(c.Value({"Select Max(IdConst) as IdConstMax From Const"}, "IdConstMax"));
    EXPECT_EQ(maxConst, 13);
    // The insert fills all three value columns; TypeConst 1 says ValueInt is the one read back.
    c.Run({"Insert into Const (IdConst,NmConst,TypeConst,ValueInt,ValueStr,ValueDt)",
           " values(" + N(maxConst + 1) + ",\"ShowMode\",1,0,\"\",\"" + nowText + "\")"});
    EXPECT_EQ(c.Value({"Select ValueInt as ValueConst" + where + Q("ShowMode")}, "ValueConst"), "0");
    c.Run({"Update Const Set ValueInt=3 Where NmConst=\"ShowMode\""});
    c.Run({"Update Const Set ValueStr=\"Resources Database\" Where NmConst=\"DbName\""});
    // The stored date must come back as exactly the same DateTimeToStr text.
    c.Run({"Update Const Set ValueDt=\"" + nowText + "\" Where NmConst=\"LastModificationDate\""});
    EXPECT_EQ(c.Value({"Select ValueInt as ValueConst" + where + Q("ShowMode")}, "ValueConst"), "3");
    EXPECT_EQ(c.Value({"Select ValueStr as ValueConst" + where + Q("DbName")}, "ValueConst"), "Resources Database");
    EXPECT_EQ(c.Value({"Select ValueDt as ValueConst" + where + Q("LastModificationDate")}, "ValueConst"), nowText);
    EXPECT_EQ(c.Value({"Select TypeConst" + where + Q("DbName")}, "TypeConst"), "2");

    // ---- favorites import: folders become categories, shortcuts resources ----------
    c.Run({"Delete From List"});
    c.Run({"Insert Into List (IdItem) Values (1)"});
    EXPECT_EQ(c.Value({"Select Count(IdItem) as IdNum From List"}, "IdNum"), "1");
    // Each category takes Max(IdCat)+1 and is also added to List, so List counts the imported
    // folders. With Common as 1, the four calls give ids 2 to 5.
    auto addCategory = [&](int parent, const std::string& name) {
        const int id = std::stoi(c.Value({"Select Max(IdCat) as IdMax From Cat"}, "IdMax")) + 1;
        c.Run({"Insert Into List (IdItem) Values (" + N(id) + ")"});
        c.Run({"Insert Into Cat (IdCat,IdPrCat,NmCat) ", "Values (" + N(id) + "," + N(parent) + ",\"" + name + "\")"});
        return id;
    };
    // Each resource takes Max(IdRes)+1 and is filed under its category with one Link row; NumCat 1
    // records that single filing.
    auto addResource = [&](int category, const std::string& url, const std::string& title) {
        const int id = std::stoi(c.Value({"Select Max(IdRes) as IdMax From Res"}, "IdMax")) + 1;
        c.Run({"Insert Into Res (IdRes,PathRes,NmRes,NumCat,AddDt,TypeRes,Rating) ", "Values (" + N(id) + ",\"" + url + "\",",
               "\"" + title + "\",1,", "\"" + todayText + "\",1,0)"});
        c.Run({"Insert Into Link (IdCat,IdRes) ", "Values (" + N(category) + "," + N(id) + ")"});
        return id;
    };
    const int news = addCategory(1, "News");          // 2
    const int tech = addCategory(news, "Tech");       // 3
    const int sport = addCategory(news, "Sport");     // 4
    const int music = addCategory(1, "Music");        // 5
    EXPECT_EQ(c.Value({"Select Count(IdItem) as IdNum From List"}, "IdNum"), "5");
    const int r2 = addResource(news, "https://news.example/", "Daily news");
    const int r3 = addResource(tech, "https://tech.example/", "Gadgets & chips");
    const int r4 = addResource(sport, "https://sport.example/", "Football");
    const int r5 = addResource(music, "https://music.example/", "Jazz radio");
    // Resource 1 already exists, so the four new resources are 2 to 5.
    EXPECT_EQ(r5, 5);

    // ---- categories: edit, rename, subtree -----------------------------------------
    c.Run({"Update Cat Set NmCat=\"Music & Radio\", CommCat=\"streams\"", "Where IdCat=" + N(music) + " and IdPrCat=1"});
    c.Run({"Update Cat Set NmCat=\"Technology\"", "Where IdCat=" + N(tech) + " and IdPrCat=" + N(news)});
    // Values drops the leading entry, leaving one name per row in IdCat order.
    EXPECT_EQ(c.Values({"Select NmCat, IdCat From Cat Where IdCat IN (3,5)", "Order By IdCat"}, "NmCat"),
              (std::vector<std::string>{"Technology", "Music & Radio"}));
    // CollectSubtree(news): List as a breadth-first queue.
    c.Run({"Delete From List"});
    // List is seeded with news's children, and each child visited adds its own children, so the
    // scan walks the subtree level by level.
    c.Run({"Insert Into List (IdItem) ", "Select IdCat From Cat ", " Where IdPrCat=" + N(news)});
    {
        TVellTable list;
        list.SetDatabaseName(c.Query().DatabaseName());
        list.SetTableName("List");
        list.Open();
        // ids starts with news and gains each child visited, 3 and 4. Tech and Sport have no
        // children, so no further rows arrive.
        std::string ids = N(news);
        for (list.First(); !list.Eof(); list.Next()) {
            ids += "," + list.FieldByName("IdItem").AsString();
            c.Run({"Insert Into List (IdItem) ", "Select IdCat From Cat ",
                   " Where IdPrCat=" + list.FieldByName("IdItem").AsString()});
        }
        // news goes in last, so List holds the whole subtree: 3, 4 and 2, which is three rows.
        c.Run({"Insert Into List (IdItem) Values (" + N(news) + ")"});
        EXPECT_EQ(ids, "2,3,4");
    }
    // Excluding news, the join finds only its two child categories.
    EXPECT_EQ(c.Count({"Select * From List, Cat Where List.IdItem=IdCat and IdItem<>" + N(news)}), 2);
    EXPECT_EQ(c.Value({"Select Count(*) as NumCat From List"}, "NumCat"), "3");
    EXPECT_EQ(c.Count({"Select * From Link, Res Where Link.IdRes=Res.IdRes and IdCat=" + N(tech)}), 1);
    EXPECT_EQ(c.Value({"Select Count(*) as NumRes From Link Where Link.IdCat=" + N(tech)}, "NumRes"), "1");

    // ---- resources: add, edit, visit, file under a second category ------------------
    const int newId = std::stoi(c.Value({"Select Max(IdRes) as IdMax From Res"}, "IdMax")) + 1;
    c.Run({"Insert Into Link (IdCat,IdRes) Values", "(" + N(music) + "," + N(newId) + ")"});
    c.Run({"Insert Into Res (IdRes,NmRes,PathRes,NumCat) Values (" + N(newId) + ",\"draft\",\"\",1)"});
    c.Run({"Update Res Set NmRes=\"Blues archive\", PathRes=\"https://blues.example/\"", ", Rating=4", ", TypeRes=1",
           " Where IdRes=" + N(newId)});
    c.Run({"Update Res Set VizitDt=\"" + todayText + "\"", " Where IdRes=" + N(newId)});
    EXPECT_EQ(c.Value({"Select * From Res Where IdRes=" + N(newId)}, "Rating"), "4");
    EXPECT_EQ(c.Value({"Select * From Res Where IdRes=" + N(newId)}, "VizitDt"), todayText);
    // Drag-and-drop copy: a second filing and its count.
    c.Run({"Insert Into Link (IdRes,IdCat) ", "Values(" + N(r3) + "," + N(music) + ")"});
    c.Run({"Update Res Set NumCat=" + N(2) + " Where IdRes=" + N(r3)});
    EXPECT_EQ(c.Count({"Select * From Cat,Link Where Cat.IdCat=Link.IdCat and Link.IdRes=" + N(r3)}), 2);
    // Drag-and-drop move; moving onto an existing filing fails and changes nothing.
    c.Run({"Update Link Set IdCat=" + N(news) + " Where IdCat=" + N(sport), " and IdRes=" + N(r4)});
    EXPECT_THROW(c.Run({"Update Link Set IdCat=" + N(tech) + " Where IdCat=" + N(music), " and IdRes=" + N(r3)}),
                 EEngineError);
    EXPECT_EQ(c.Count({"Select * From Link Where IdRes=" + N(r3)}), 2);

    // ---- views and marks --------------------------------------------------------------
    EXPECT_EQ(c.Count({"Select * From Link, Res Where Link.IdRes=Res.IdRes", " and Link.IdCat=" + N(news)}), 2);
    EXPECT_EQ(c.Count({"Select * From Link, Res Where Link.IdRes=Res.IdRes", " and IdCat IN (2,3,4)"}), 3);
    // Resource 1 matches in neither column, so five names come back in name order.
    EXPECT_EQ(c.Values({"Select * From Res Where  NmRes Like \"%a%\" or PathRes Like \"%a%\" Order By NmRes"}, "NmRes"),
              (std::vector<std::string>{"Blues archive", "Daily news", "Football", "Gadgets & chips", "Jazz radio"}));
    c.Run({"Update Res Set Mark=1 Where IdRes=" + N(r2)});
    c.Run({"Update Res Set Mark=0 Where IdRes=" + N(r2)});
    c.Run({"Delete From List"});
    // music holds r5, the new resource and the copied r3, so List gets three ids.
    c.Run({"Insert Into List (IdItem) ", " Select IdRes From Link Where IdCat=" + N(music)});
    const std::vector<std::string> ids = c.Values({"Select IdItem From List"}, "IdItem");
    ASSERT_EQ(ids.size(), 3u);
    c.Run({"Update Res Set Mark=1 Where IdRes In (" + ids[0] + "," + ids[1] + "," + ids[2] + ")"});
    EXPECT_EQ(c.Query().AffectedRowCount, 3);
    EXPECT_EQ(c.Count({"Select * From Res  Where  Mark=1"}), 3);
    // An empty category gives an empty IN list: a syntax error, nothing marked.
    EXPECT_THROW(c.Run({"Update Res Set Mark=1 Where IdRes In ()"}), VTblException);
    // Without a WHERE clause, every one of the six resources is marked.
    c.Run({"Update Res Set Mark=1 "});
    EXPECT_EQ(c.Query().AffectedRowCount, 6);
    c.Run({"Update Res Set Mark=0 "});
    // Only r3 and r5 stay marked. Joined with Link, r3 counts twice, giving 3 rows.
    c.Run({"Update Res Set Mark=1 Where IdRes In (" + N(r3) + "," + N(r5) + ")"});
    EXPECT_EQ(c.Count({"Select * From Res Where Mark=1"}), 2);
    EXPECT_EQ(c.Count({"Select * From Link,Res Where Link.IdRes=Res.IdRes and Mark=1"}), 3);
    EXPECT_EQ(c.Value({"Select Count(*) as NumOfRecs From Res"}, "NumOfRecs"), "6");

    // ---- deleting: a resource from a category, marked resources, a subtree -------------
    const int filings = c.Count({"Select * From Cat,Link Where Cat.IdCat=Link.IdCat and Link.IdRes=" + N(r2)});
    EXPECT_EQ(filings, 1);
    // The resource row is deleted before its link, and the link delete still matches by ids.
    c.Run({"Delete From Res Where IdRes=" + N(r2)});
    c.Run({"Delete From Link Where IdCat=" + N(news) + " and IdRes=" + N(r2)});
    {
        // A second query deletes links while the first stays open over the join of marked
        // resources. r3 has two filings, so it appears twice and its second delete matches
        // nothing.
        TVellQuery marked("QryOpen");
        marked.SetDatabaseName(c.Query().DatabaseName());
        marked.SetSQL({"Select IdRes From Link, Res Where Link.IdRes=Res.IdRes and Res.Mark=1"});
        marked.Open();
        TVellQuery second("Qry2");
        second.SetDatabaseName(c.Query().DatabaseName());
        for (marked.First(); !marked.Eof(); marked.Next()) {
            second.SetSQL({" Delete from Link Where IdRes=" + marked.FieldByName("IdRes").AsString()});
            second.ExecSQL();
        }
    }
    // Next come r3 and r5 themselves: two rows.
    c.Run({"Delete from Res Where Mark=1"});
    EXPECT_EQ(c.Query().AffectedRowCount, 2);
    EXPECT_EQ(c.Values({"Select IdRes From Res Order By IdRes"}, "IdRes"),
              (std::vector<std::string>{"1", N(r4), N(newId)}));
    // The subtree of news (2,3,4): resources filed only there go, others lose a filing.
    for (int cat : {news, tech, sport}) {
        const std::vector<std::string> resources =
            c.Values({"Select * From Link, Res Where Link.IdRes=Res.IdRes and IdCat=" + N(cat)}, "IdRes");
        for (const std::string& r : resources) {
            // n counts the resource's filings before this category's link is removed, so n < 2
            // means this is its last filing.
            const int n = std::stoi(c.Value({"Select Count(*) as NumOfCat From Link Where IdRes=" + r}, "NumOfCat"));
            if (n < 2)
                c.Run({"Delete From Res Where IdRes=" + r});
            else
                c.Run({"Update Res Set NumCat=" + N(n - 1) + " Where IdRes=" + r});
            c.Run({"Delete From Link Where IdCat=" + N(cat) + " and IdRes=" + r});
        }
    }
    // Categories 2, 3 and 4 are removed: three rows.
    c.Run({"Delete From Cat Where IdCat IN (2,3,4)"});
    EXPECT_EQ(c.Query().AffectedRowCount, 3);
    EXPECT_EQ(c.Values({"Select NmCat From Cat Order By NmCat"}, "NmCat"),
              (std::vector<std::string>{"Common", "Music & Radio"}));
    EXPECT_EQ(c.Values({"Select IdRes From Res Order By IdRes"}, "IdRes"), (std::vector<std::string>{"1", N(newId)}));
    EXPECT_EQ(c.Value({"Select Count(*) as NumOfRecs From Link"}, "NumOfRecs"), "2");

    // ---- merging: the largest ids and the marked resources of a source ----------------
    EXPECT_EQ(c.Value({"Select Max(IdCat) as IdMax From Cat"}, "IdMax"), N(music));
    // The marked resources were deleted, so none remain marked.
    EXPECT_EQ(c.Count({"Select * From Res Where Mark=1"}), 0);

    // ---- the database list: open, leave, list ---------------------------------------
    const std::string path = Q(c.FileName());
    // Opening a database sets Status to 1 and stamps WkDt, and leaving it sets Status back to 0.
    c.RunConfig({"Update DbList Set Status=1 Where Path=" + path});
    c.RunConfig({"Update DbList Set WkDt=\"" + nowText + "\" Where Path=" + path});
    c.RunConfig({"Update DbList Set Status=0 Where Path=" + path});
    // The list is ordered by last work time, newest first, so the only entry comes back with its
    // path and stamp.
    EXPECT_EQ(c.ConfigValue({"Select * from DbList Where Status=0 Order By WkDt Desc"}, "Path"), c.FileName());
    EXPECT_EQ(c.ConfigValue({"Select * from DbList Order By WkDt Desc"}, "WkDt"), nowText);
}

} // namespace
} // namespace filomark::query_test
