/*
 * Checks how TMemoryDataSet moves its cursor over the People rows: Open, Next and Prior at the
 * ends, MoveBy, empty and closed datasets, field lookup, RecNo, bookmarks, reading other rows in
 * place, and Refresh. Several tests rely on one rule: Eof and Bof are set by trying to move past
 * an end, while the cursor stays on the last or first record. On an empty dataset both are true
 * and RecNo is 0.
 */
#include "DataSetFixture.h"

namespace filomark::testing {
namespace {

using NavigationTest = DataSetTest;

TEST_F(NavigationTest, OpenStandsOnFirstRecordWithBof)
{
    auto ds = MakePeople();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(ds->FieldCount(), 3);
    // Field names match regardless of case.
    EXPECT_EQ(ds->FieldByName("name").AsString(), "Alpha");
}

TEST_F(NavigationTest, NextAtLastSetsEofAndKeepsLastRecord)
{
    auto ds = MakePeople();
    // Last sets Eof at once, unlike reaching the last record with Next.
    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_FALSE(ds->Bof());
    EXPECT_EQ(CurrentId(*ds), 5);
    ds->Prior();
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(CurrentId(*ds), 4);
    ds->Next();
    EXPECT_FALSE(ds->Eof()) << "reaching the last record is not yet Eof";
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(CurrentId(*ds), 5);
    EXPECT_EQ(ds->RecNo(), 5);
    ds->Next();
    // A further Next at Eof stays on record 5.
    EXPECT_EQ(CurrentId(*ds), 5);
}

TEST_F(NavigationTest, PriorAtFirstSetsBof)
{
    auto ds = MakePeople();
    ds->Next();
    ds->Prior();
    // Prior onto the first record does not set Bof; only a further Prior does.
    EXPECT_FALSE(ds->Bof());
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(CurrentId(*ds), 1);
}

TEST_F(NavigationTest, MoveByReportsHowFarItMoved)
{
    auto ds = MakePeople();
    EXPECT_EQ(ds->MoveBy(2), 2);
    EXPECT_EQ(CurrentId(*ds), 3);
    // From record 3 only two records remain, so MoveBy returns 2 rather than 10 and sets Eof.
    EXPECT_EQ(ds->MoveBy(10), 2);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(CurrentId(*ds), 5);
    // At Eof there is no record ahead, so nothing moves.
    EXPECT_EQ(ds->MoveBy(1), 0);
    EXPECT_EQ(ds->MoveBy(-3), -3);
    EXPECT_EQ(CurrentId(*ds), 2);
    // From record 2 only one step back is possible, so the result is -1 and Bof is set.
    EXPECT_EQ(ds->MoveBy(-5), -1);
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->MoveBy(0), 0);
}

TEST_F(NavigationTest, WalkVisitsEveryRecordOnce)
{
    auto ds = MakePeople();
    // Row 5's null Name reads as empty, giving the trailing comma.
    EXPECT_EQ(Names(*ds), "Alpha,beta,Gamma,Delta,");
}

TEST_F(NavigationTest, EmptyDatasetHasNoRecord)
{
    auto ds = MakeEmpty();
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_FALSE(ds->Locate("Id", TVariant(1)));
    EXPECT_TRUE(ds->FieldByName("Name").IsNull());
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "");
    // With no current record, fields read as null, an empty string and zero.
    EXPECT_EQ(ds->FieldByName("Id").AsInteger(), 0);
    ds->Next();
    ds->Last();
    EXPECT_TRUE(ds->Eof() && ds->Bof());
    EXPECT_TRUE(ds->GetBookmark().empty());
}

TEST_F(NavigationTest, ClosedDatasetRefusesFieldAccess)
{
    auto ds = MakePeople();
    TField& name = ds->FieldByName("Name");
    (void)name;
    ds->Close();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->FieldCount(), 0) << "default fields go with the cursor";
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ErrorText([&] { ds->First(); }),
              "MemData: Cannot perform this operation on a closed dataset");
    // RecordCount on a closed dataset throws with a different message from First.
    EXPECT_EQ(ErrorText([&] { ds->RecordCount(); }),
              "Error in TMemoryDataSet.GetRecordCount - no table was opened.");
    // Reopening rebuilds the default fields, so FieldByName works again.
    ds->Open();
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Alpha");
}

TEST_F(NavigationTest, FieldByNameNamesTheDatasetAndTheField)
{
    auto ds = MakePeople();
    EXPECT_EQ(ErrorText([&] { ds->FieldByName("Missing"); }), "MemData: Field 'Missing' not found");
    EXPECT_EQ(ds->FindField("Missing"), nullptr);
    // Index counts from 0 and FieldNo from 1, so Amount is 2 and 3.
    EXPECT_EQ(ds->FindField("AMOUNT"), &ds->Fields()[2]);
    EXPECT_EQ(ds->Fields()[2].Index(), 2);
    EXPECT_EQ(ds->Fields()[2].FieldNo(), 3);
    // With an empty dataset Name, the message loses its "MemData: " prefix.
    ds->Name.clear();
    EXPECT_EQ(ErrorText([&] { ds->FieldByName("x"); }), "Field 'x' not found");
}

TEST_F(NavigationTest, SetRecNoMovesAndFiresScrollEvents)
{
    auto ds = MakePeople();
    EventLog log;
    log.Attach(*ds);
    ds->SetRecNo(4);
    EXPECT_EQ(CurrentId(*ds), 4);
    EXPECT_EQ(ds->RecNo(), 4);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
    // Setting RecNo to the current number fires no scroll events.
    ds->SetRecNo(4);
    EXPECT_TRUE(log.Take().empty()) << "staying put is no scroll";
}

TEST_F(NavigationTest, BookmarksReturnToTheirRecord)
{
    auto ds = MakePeople();
    ds->MoveBy(2);
    TBookmark mark = ds->GetBookmark();
    ASSERT_FALSE(mark.empty());
    EXPECT_TRUE(ds->BookmarkValid(mark));
    ds->Last();
    TBookmark last = ds->GetBookmark();
    // Bookmarks order by record position, and an empty bookmark sorts before any real one.
    EXPECT_LT(ds->CompareBookmarks(mark, last), 0);
    EXPECT_EQ(ds->CompareBookmarks(mark, mark), 0);
    EXPECT_LT(ds->CompareBookmarks({}, mark), 0);
    ds->GotoBookmark(mark);
    EXPECT_EQ(CurrentId(*ds), 3);
    EXPECT_FALSE(ds->Eof());
    ds->Next();
    EXPECT_EQ(CurrentId(*ds), 4) << "the cursor continues from the bookmarked record";
    // FreeBookmark clears the bookmark it is given.
    ds->FreeBookmark(mark);
    EXPECT_TRUE(mark.empty());
}

TEST_F(NavigationTest, BookmarkOfDeletedRecordLeadsToTheFirst)
{
    auto ds = MakePeople();
    ds->MoveBy(2);
    const TBookmark mark = ds->GetBookmark();
    // After Gamma is deleted, its bookmark points at no record.
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(mark));
    ds->Last();
    ds->GotoBookmark(mark);
    // GotoBookmark with a stale bookmark lands on the first record instead of throwing.
    EXPECT_EQ(CurrentId(*ds), 1);
}

TEST_F(NavigationTest, RowValuesAreReadWithoutMovingTheCurrentRecord)
{
    auto ds = MakePeople();
    ds->Next();
    EventLog log;
    log.Attach(*ds);
    TField& name = ds->FieldByName("Name");
    // Row numbers are 1-based like RecNo; rows 0 and 6 are out of range and read as null, as does
    // row 5's null Name.
    EXPECT_EQ(ds->GetRowFieldValue(4, name), TVariant("Delta"));
    EXPECT_EQ(ds->GetRowFieldValue(1, name), TVariant("Alpha"));
    EXPECT_TRUE(ds->GetRowFieldValue(5, name).IsNull());
    EXPECT_TRUE(ds->GetRowFieldValue(6, name).IsNull());
    EXPECT_TRUE(ds->GetRowFieldValue(0, name).IsNull());
    const TVariants row = ds->GetRowValues(3, {&ds->FieldByName("Id"), &name});
    EXPECT_EQ(row, (TVariants{TVariant(3), TVariant("Gamma")}));
    // Reading rows fires no events and leaves RecNo and the field values on row 2.
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(name.AsString(), "beta");
    EXPECT_EQ(ds->RecNo(), 2);
    ds->Next();
    EXPECT_EQ(name.AsString(), "Gamma") << "the cursor is back on the current record";
}

TEST_F(NavigationTest, RowBeingEditedShowsTheEditedValue)
{
    auto ds = MakePeople();
    ds->Next();
    ds->Edit();
    ds->FieldByName("Name").SetAsString("Bravo");
    // The row being edited returns its unposted value, while other rows return their stored
    // values.
    EXPECT_EQ(ds->GetRowFieldValue(2, ds->FieldByName("Name")), TVariant("Bravo"));
    EXPECT_EQ(ds->GetRowFieldValue(3, ds->FieldByName("Name")), TVariant("Gamma"));
    ds->Post();
    EXPECT_EQ(ds->GetRowFieldValue(2, ds->FieldByName("Name")), TVariant("Bravo"));
    EXPECT_EQ(CurrentId(*ds), 2);
}

TEST_F(NavigationTest, RefreshSeesRecordsAddedBehindTheCursor)
{
    auto ds = MakePeople();
    ds->Next();
    // AddRow writes straight to the store, so the open cursor sees the new row only after Refresh.
    ds->AddRow({Int(6), Text("Zeta"), Nothing()});
    ds->Refresh();
    // Refresh keeps the cursor on the same record, Id 2.
    EXPECT_EQ(CurrentId(*ds), 2);
    EXPECT_EQ(ds->RecordCount(), 6);
    ds->Last();
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Zeta");
}

} // namespace
} // namespace filomark::testing
