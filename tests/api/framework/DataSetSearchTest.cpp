/*
 * Exercises the search side of the data set: Locate with its case and partial-key options, Lookup,
 * switching Filtered with an OnFilterRecord handler, and the FindFirst, FindNext, FindPrior and
 * FindLast walk. Each test builds its own data set, so cursor position and event handlers never
 * carry over between tests. The expectations fix which calls move the cursor and fire scroll
 * events (a successful Locate or Find) and which leave it where it was (Lookup and any failed
 * search).
 */
#include "DataSetFixture.h"

namespace filomark::testing {
namespace {

using SearchTest = DataSetTest;
using Events = std::vector<std::string>;
constexpr auto kCase = TLocateOption::loCaseInsensitive;
constexpr auto kPartial = TLocateOption::loPartialKey;

// One Locate call and the record it should land on; fields is a semicolon-separated list matched
// to values in order.
struct LocateCase {
    const char* fields;
    TVariants values;
    TLocateOptions options;
    int expectedId;  // 0: not found
};

TEST_F(SearchTest, LocateFollowsItsOptions)
{
    // Rows read against the people data: exact matching is case-sensitive, loPartialKey accepts a
    // prefix, an empty prefix matches the first record, a null key matches only a null field, and
    // text such as "20.5" or "4" is compared as the number in a numeric field. The " id ; name "
    // row finds nothing but does not throw, so its field names were resolved despite spaces and
    // case; an unknown name would raise an error.
    const LocateCase cases[] = {
        {"Name", {TVariant("Gamma")}, {}, 3},
        {"Name", {TVariant("gamma")}, {}, 0},
        {"Name", {TVariant("gamma")}, {kCase}, 3},
        {"Name", {TVariant("Gam")}, {}, 0},
        {"Name", {TVariant("Gam")}, {kPartial}, 3},
        {"Name", {TVariant("BE")}, {kPartial}, 0},
        {"Name", {TVariant("BE")}, {kPartial, kCase}, 2},
        {"Name", {TVariant("Gammas")}, {kPartial}, 0},
        {"Name", {TVariant("")}, {kPartial}, 1},
        {"Name", {TVariant()}, {}, 5},
        {"Amount", {TVariant()}, {}, 4},
        {"Amount", {TVariant(20.5)}, {}, 2},
        {"Amount", {TVariant("20.5")}, {}, 2},
        {"Amount", {TVariant(30)}, {}, 3},
        {"Id", {TVariant("4")}, {}, 4},
        {"Id", {TVariant(99)}, {}, 0},
        {"Id;Name", {TVariant(3), TVariant("Gamma")}, {}, 3},
        {" id ; name ", {TVariant(3), TVariant("Delta")}, {}, 0},
        {"Name;Amount", {TVariant("d"), TVariant()}, {kCase, kPartial}, 4},
    };
    for (const auto& c : cases) {
        // A fresh data set per row, because a successful Locate moves the cursor; Next puts it on
        // Id 2, so a failed search can be told apart from a jump to the first record.
        auto ds = MakePeople();
        ds->Next();
        const bool found = ds->Locate(c.fields, c.values, c.options);
        SCOPED_TRACE(std::string(c.fields) + " -> " + std::to_string(c.expectedId));
        EXPECT_EQ(found, c.expectedId != 0);
        EXPECT_EQ(CurrentId(*ds), c.expectedId != 0 ? c.expectedId : 2) << "not found stays put";
    }
}

TEST_F(SearchTest, LocateScrollsOnlyWhenFound)
{
    auto ds = MakePeople();
    EventLog log;
    log.Attach(*ds);
    // A successful Locate fires exactly one BeforeScroll and one AfterScroll and lands inside the
    // data, not on a Bof or Eof edge.
    EXPECT_TRUE(ds->Locate("Id", TVariant(4)));
    EXPECT_EQ(log.Take(), (Events{"BeforeScroll", "AfterScroll"}));
    EXPECT_FALSE(ds->Bof() || ds->Eof());
    EXPECT_EQ(ds->RecNo(), 4);
    // A failed Locate still fires BeforeScroll but no AfterScroll.
    EXPECT_FALSE(ds->Locate("Id", TVariant(40)));
    EXPECT_EQ(log.Take(), (Events{"BeforeScroll"}));
    // Next reaching Id 5 shows the cursor stayed on Id 4 after the failed search.
    ds->Next();
    EXPECT_EQ(CurrentId(*ds), 5) << "a failed search leaves the cursor where it was";
}

TEST_F(SearchTest, LocateRejectsBadArguments)
{
    auto ds = MakePeople();
    EXPECT_EQ(ErrorText([&] { ds->Locate("Nope", TVariant(1)); }), "MemData: Field 'Nope' not found");
    // Two key fields with a single value is refused before any record is examined.
    EXPECT_EQ(ErrorText([&] { ds->Locate("Id;Name", TVariant(1)); }),
              "MemData: Locate needs one key value per key field");
}

TEST_F(SearchTest, LocatePostsAPendingEditFirst)
{
    auto ds = MakePeople();
    // The record is renamed in an unposted edit; Locate must post it first, which is why the new
    // name is found and the state is back to dsBrowse.
    ds->Edit();
    ds->FieldByName("Name").SetAsString("Aleph");
    EXPECT_TRUE(ds->Locate("Name", TVariant("Aleph")));
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CurrentId(*ds), 1);
}

TEST_F(SearchTest, LookupReadsAnotherRecordAndStaysPut)
{
    auto ds = MakePeople();
    // Moving to Id 2 before the log is attached keeps this Next out of the recorded events.
    ds->Next();
    EventLog log;
    log.Attach(*ds);
    EXPECT_EQ(ds->Lookup("Id", TVariant(3), "Name"), TVariant("Gamma"));
    // Several result fields come back as an array variant in the order listed, with a null Amount
    // kept as a null element.
    EXPECT_EQ(ds->Lookup("Name", TVariant("Delta"), "Id;Amount"),
              TVariant(TVariants{TVariant(4), TVariant()}));
    // No matching record gives a null variant rather than an error, as does an empty data set
    // below.
    EXPECT_TRUE(ds->Lookup("Id", TVariant(42), "Name").IsNull());
    EXPECT_TRUE(log.Take().empty()) << "Lookup does not scroll";
    EXPECT_EQ(CurrentId(*ds), 2);
    ds->Next();
    EXPECT_EQ(CurrentId(*ds), 3);
    EXPECT_TRUE(MakeEmpty()->Lookup("Id", TVariant(1), "Name").IsNull());
}

TEST_F(SearchTest, FilteredHidesRejectedRecords)
{
    auto ds = MakePeople();
    // The handler runs with the data set in dsFilter state; a null Amount reads as a float below
    // 20 and is rejected.
    ds->OnFilterRecord = [](TDataSet& d, bool& accept) {
        EXPECT_EQ(d.State(), TDataSetState::dsFilter);
        accept = d.FieldByName("Amount").AsFloat() >= 20;
    };
    // MoveBy(3) leaves the cursor on Id 4, a record the filter will hide.
    ds->MoveBy(3);
    ds->SetFiltered(true);
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CurrentId(*ds), 2) << "switching the filter goes to the first visible record";
    EXPECT_EQ(ds->RecordCount(), 3);
    // The third visible record has an empty name, hence the trailing comma.
    EXPECT_EQ(Names(*ds), "beta,Gamma,");
    ds->Last();
    // RecNo counts visible records only, so the last of the three is number 3.
    EXPECT_EQ(ds->RecNo(), 3);
    // Id 4 is hidden, so Locate cannot reach it while Id 5 stays reachable.
    EXPECT_FALSE(ds->Locate("Id", TVariant(4)));
    EXPECT_TRUE(ds->Locate("Id", TVariant(5)));
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(SearchTest, FailedFilterChangeKeepsThePreviousSetting)
{
    // Throws from the filter-change hook whenever filtering is on with the text "bad", standing
    // for a filter expression that cannot be parsed.
    struct RefusingDataSet : TMemoryDataSet {
        using TMemoryDataSet::TMemoryDataSet;
        void InternalFilterChanged() override
        {
            if (Filtered() && Filter() == "bad")
                throw EEngineError("Operator expected");
        }
    };
    RefusingDataSet ds(PeopleColumns());
    ds.AddRow({Int(1), Text("A"), Nothing()});
    ds.Open();
    ds.SetFilter("bad");
    // The refused switch must roll Filtered back to false.
    EXPECT_EQ(ErrorText([&] { ds.SetFiltered(true); }), "Operator expected");
    EXPECT_FALSE(ds.Filtered());
    ds.SetFilter("good");
    ds.SetFiltered(true);
    // With filtering already on, a refused text leaves the earlier text "good" in place.
    EXPECT_EQ(ErrorText([&] { ds.SetFilter("bad"); }), "Operator expected");
    EXPECT_EQ(ds.Filter(), "good");
    ds.SetFilterOptions({TFilterOption::foCaseInsensitive});
    EXPECT_TRUE(ds.FilterOptions().Contains(TFilterOption::foCaseInsensitive));
}

TEST_F(SearchTest, FindOperationsWalkMatchingRecords)
{
    auto ds = MakePeople();
    // The handler accepts even Ids, but Filtered is never switched on: the Find calls use the
    // handler only to pick their target, while Next and RecordCount still see all five records.
    ds->OnFilterRecord = [](TDataSet& d, bool& accept) { accept = d.FieldByName("Id").AsInteger() % 2 == 0; };
    EXPECT_TRUE(ds->FindFirst());
    EXPECT_EQ(CurrentId(*ds), 2);
    EXPECT_TRUE(ds->Found());
    EXPECT_TRUE(ds->FindNext());
    EXPECT_EQ(CurrentId(*ds), 4);
    // Past the last match FindNext returns false, clears Found and leaves the cursor on Id 4.
    EXPECT_FALSE(ds->FindNext());
    EXPECT_FALSE(ds->Found());
    EXPECT_EQ(CurrentId(*ds), 4) << "no further match leaves the record";
    EXPECT_TRUE(ds->FindPrior());
    EXPECT_EQ(CurrentId(*ds), 2);
    EXPECT_TRUE(ds->FindLast());
    EXPECT_EQ(CurrentId(*ds), 4);
    ds->Next();
    EXPECT_EQ(CurrentId(*ds), 5);
    EXPECT_EQ(ds->RecordCount(), 5) << "finding does not filter";
}

// Without an OnFilterRecord handler each Find call acts like the matching First, Last, Next or
// Prior and reports whether it landed on a record.
TEST_F(SearchTest, FindWithoutFilterIsPlainNavigation)
{
    auto ds = MakePeople();
    EXPECT_TRUE(ds->FindLast());
    EXPECT_EQ(CurrentId(*ds), 5);
    EXPECT_FALSE(ds->FindNext()) << "Next at the last record reaches the end";
    EXPECT_TRUE(ds->FindFirst());
    EXPECT_EQ(CurrentId(*ds), 1);
    // FindPrior on the first record has nowhere to go and returns false, as FindFirst does on an
    // empty data set.
    EXPECT_FALSE(ds->FindPrior());
    EXPECT_FALSE(MakeEmpty()->FindFirst());
}

} // namespace
} // namespace filomark::testing
