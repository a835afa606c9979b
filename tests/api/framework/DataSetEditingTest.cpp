/*
 * Exercises the editing side of TMemoryDataSet through the DataSetTest fixture: Edit, Insert,
 * Append, Post, Cancel, Delete and the whole-record helpers. The tests also check the exact order
 * of events each operation fires, as recorded by EventLog. Every test builds a fresh dataset with
 * MakePeople or MakeEmpty, so none depends on another. StoredRow and StoredCount read the backing
 * rows directly, letting a test tell what was written apart from what the cursor shows.
 */
#include "DataSetFixture.h"

#include "api/framework/TypedFields.h"

namespace filomark::testing {
namespace {

using EditingTest = DataSetTest;
using Events = std::vector<std::string>;

TEST_F(EditingTest, EditPostWritesAndFiresEventsInOrder)
{
    auto ds = MakePeople();
    // Row 2 (beta) becomes current before the log is attached, so this move's scroll events are
    // not recorded.
    ds->Next();
    EventLog log;
    log.Attach(*ds);
    ds->Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_FALSE(ds->Modified());
    ds->FieldByName("Name").SetAsString("Bravo");
    EXPECT_TRUE(ds->Modified());
    ds->Post();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(ds->Modified());
    EXPECT_EQ(log.Take(), (Events{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    EXPECT_EQ(CurrentId(*ds), 2);
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Bravo");
    // StoredRow is zero-based, so row 1 is the second record and column 1 is Name.
    EXPECT_EQ(ds->StoredRow(1)[1], Text("Bravo"));
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST_F(EditingTest, CancelRestoresTheRecord)
{
    auto ds = MakePeople();
    EventLog log;
    log.Attach(*ds);
    ds->Edit();
    ds->FieldByName("Name").SetAsString("Changed");
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Changed");
    ds->Cancel();
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Alpha");
    EXPECT_EQ(ds->StoredRow(0)[1], Text("Alpha"));
    EXPECT_EQ(log.Take(), (Events{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
    ds->Cancel();
    EXPECT_TRUE(log.Take().empty()) << "Cancel in browse state does nothing";
}

TEST_F(EditingTest, InsertGoesBeforeTheCurrentRecordAppendAfterTheLast)
{
    auto ds = MakePeople();
    ds->MoveBy(2);  // Gamma
    EventLog log;
    log.Attach(*ds);
    ds->Insert();
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    EXPECT_EQ(log.Take(), (Events{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    EXPECT_TRUE(ds->FieldByName("Name").IsNull()) << "a new record starts blank";
    EXPECT_EQ(ds->RecNo(), 6) << "while inserting, RecNo is the count plus one";
    ds->FieldByName("Id").SetAsInteger(10);
    ds->FieldByName("Name").SetAsString("Inserted");
    ds->Post();
    EXPECT_EQ(CurrentId(*ds), 10);
    // The posted row lands before Gamma at position 3, pushing Gamma to 4.
    EXPECT_EQ(ds->RecNo(), 3);

    ds->First();
    ds->Append();
    ds->FieldByName("Id").SetAsInteger(11);
    ds->Post();
    EXPECT_EQ(CurrentId(*ds), 11);
    // Append ignores the current position: starting from the first record, it still adds the row
    // after the last, making it 7 of 7.
    EXPECT_EQ(ds->RecNo(), 7);
    // Neither the appended row nor row 5 has a Name; both read as empty strings, giving the two
    // trailing commas.
    EXPECT_EQ(Names(*ds), "Alpha,beta,Inserted,Gamma,Delta,,");
}

TEST_F(EditingTest, OnNewRecordDefaultsAreNotAModification)
{
    auto ds = MakePeople();
    // Values set in OnNewRecord during Append count as defaults, not as user changes.
    ds->OnNewRecord = [](TDataSet& d) { d.FieldByName("Amount").SetAsFloat(1.25); };
    ds->Append();
    EXPECT_FALSE(ds->Modified());
    EXPECT_DOUBLE_EQ(ds->FieldByName("Amount").AsFloat(), 1.25);
    ds->Next();  // unmodified: leaving cancels instead of posting
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    // The default-only record was dropped, leaving the five original rows.
    EXPECT_EQ(ds->StoredCount(), 5u);
}

TEST_F(EditingTest, CancelledInsertOnEmptyDatasetLeavesItEmpty)
{
    auto ds = MakeEmpty();
    ds->Insert();
    // The blank insert record makes the dataset non-empty even though nothing is stored yet.
    EXPECT_FALSE(ds->IsEmpty());
    ds->FieldByName("Id").SetAsInteger(1);
    ds->Cancel();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof() && ds->Bof());
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(ds->StoredCount(), 0u);
}

TEST_F(EditingTest, EditOnEmptyDatasetAppends)
{
    auto ds = MakeEmpty();
    ds->Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    ds->FieldByName("Id").SetAsInteger(7);
    ds->Post();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_FALSE(ds->Eof() || ds->Bof());
}

TEST_F(EditingTest, MovingAwayPostsAPendingChange)
{
    auto ds = MakePeople();
    ds->Edit();
    ds->FieldByName("Amount").SetAsFloat(99);
    ds->Next();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CurrentId(*ds), 2);
    EXPECT_EQ(ds->StoredRow(0)[2], Real(99));
}

TEST_F(EditingTest, FailedPostKeepsTheInputForAnotherTry)
{
    auto ds = MakePeople();
    // Column 0 (Id) must be unique, so Id 3, which is already stored, fails with a key violation.
    ds->UniqueColumn = 0;
    EventLog log;
    log.Attach(*ds);
    ds->Append();
    ds->FieldByName("Name").SetAsString("NoId");
    // Id is required in PeopleColumns, so this post fails before any key check.
    EXPECT_EQ(ErrorText([&] { ds->Post(); }), "Field 'Id' must have a value");
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    ds->FieldByName("Id").SetAsInteger(3);
    EXPECT_EQ(ErrorText([&] { ds->Post(); }), "key violation");
    EXPECT_EQ(ds->State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "NoId");
    ds->FieldByName("Id").SetAsInteger(30);
    // Discards the events of the two failed posts, so only the successful post is compared.
    log.Take();
    ds->Post();
    EXPECT_EQ(log.Take(), (Events{"BeforePost", "AfterPost"}));
    // Five original rows plus the row posted with Id 30.
    EXPECT_EQ(ds->StoredCount(), 6u);
}

TEST_F(EditingTest, WritesNeedEditStateAndAWritableDatasetAndField)
{
    auto ds = MakePeople();
    EXPECT_EQ(ErrorText([&] { ds->FieldByName("Name").SetAsString("x"); }),
              "MemData: Dataset not in edit or insert mode");
    EXPECT_EQ(ErrorText([&] { ds->Post(); }), "MemData: Dataset not in edit or insert mode");
    // ReadOnly on a field still lets the dataset enter Edit but rejects writes to that field.
    ds->FieldByName("Id").ReadOnly = true;
    ds->Edit();
    EXPECT_EQ(ErrorText([&] { ds->FieldByName("Id").SetAsInteger(9); }), "Field 'Id' cannot be modified");
    ds->Cancel();
    ds->SetReadOnly(true);
    EXPECT_FALSE(ds->CanModify());
    // Each of the four member pointers is called in turn; every one must throw without changing
    // the state or the stored rows.
    for (auto op : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete})
        EXPECT_EQ(ErrorText([&] { (ds.get()->*op)(); }), "MemData: Cannot modify a read-only dataset");
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds->StoredCount(), 5u);
}

TEST_F(EditingTest, DeleteMovesToTheFollowingRecord)
{
    auto ds = MakePeople();
    ds->Next();
    EventLog log;
    log.Attach(*ds);
    ds->Delete();
    // Delete scrolls to the following record, so the scroll events fall between BeforeDelete and
    // AfterDelete.
    EXPECT_EQ(log.Take(), (Events{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(CurrentId(*ds), 3);
    ds->Last();
    ds->Delete();
    EXPECT_EQ(CurrentId(*ds), 4) << "deleting the last record makes the new last current";
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(EditingTest, DeletingEveryRecordEmptiesTheDataset)
{
    auto ds = MakePeople();
    while (!ds->IsEmpty())
        ds->Delete();
    EXPECT_TRUE(ds->Eof() && ds->Bof());
    EXPECT_EQ(ds->RecNo(), 0);
    // Deleting from an empty dataset throws instead of doing nothing.
    EXPECT_EQ(ErrorText([&] { ds->Delete(); }), "MemData: Cannot perform this operation on an empty dataset");
}

TEST_F(EditingTest, DeleteWhileInsertingCancelsTheInsert)
{
    auto ds = MakePeople();
    ds->Insert();
    // Delete on an unposted insert only drops the new record; nothing stored is removed and the
    // cursor is back on Alpha.
    ds->Delete();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds->StoredCount(), 5u);
    EXPECT_EQ(CurrentId(*ds), 1);
}

TEST_F(EditingTest, AppendRecordWritesWholeRecordInOneStep)
{
    auto ds = MakePeople();
    // Values fill the fields in column order: Id, Name, Amount.
    ds->AppendRecord({TVariant(6), TVariant("Epsilon"), TVariant(6.5)});
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(CurrentId(*ds), 6);
    EXPECT_EQ(ds->RecNo(), 6);
    EXPECT_DOUBLE_EQ(ds->FieldByName("Amount").AsFloat(), 6.5);
    ds->First();
    // An empty TVariant leaves Name null, and Amount gets no value. InsertRecord at the first
    // record makes the new row RecNo 1.
    ds->InsertRecord({TVariant(0), TVariant()});
    EXPECT_EQ(CurrentId(*ds), 0);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_TRUE(ds->FieldByName("Name").IsNull());
    EXPECT_EQ(ErrorText([&] { ds->AppendRecord({TVariant(), TVariant("x")}); }),
              "Field 'Id' must have a value");
    // 5 originals + Epsilon + Id 0 = 7; the AppendRecord without Id stored nothing.
    EXPECT_EQ(ds->StoredCount(), 7u);
}

TEST_F(EditingTest, FailedOpenLeavesTheDatasetClosed)
{
    auto ds = MakePeople(false);
    // FailOpen makes the next Open throw after the cursor is partly open, as the CloseCalls check
    // shows.
    ds->FailOpen = true;
    EventLog log;
    log.Attach(*ds);
    EXPECT_EQ(ErrorText([&] { ds->Open(); }), "Cannot open MemData");
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->CloseCalls, 1) << "the half-open cursor is closed again";
    EXPECT_EQ(ds->FieldCount(), 0);
    // Only BeforeOpen fires; the failure brings no AfterOpen and no close events.
    EXPECT_EQ(log.Take(), (Events{"BeforeOpen"}));
    ds->FailOpen = false;
    ds->Open();
    // A successful Open also moves onto the first record, hence AfterScroll.
    EXPECT_EQ(log.Take(), (Events{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    ds->Close();
    EXPECT_EQ(log.Take(), (Events{"BeforeClose", "AfterClose"}));
}

TEST_F(EditingTest, CloseDiscardsAPendingEdit)
{
    auto ds = MakePeople();
    ds->Edit();
    ds->FieldByName("Name").SetAsString("Lost");
    ds->Close();
    // The edit was never posted, so the stored row keeps Alpha.
    EXPECT_EQ(ds->StoredRow(0)[1], Text("Alpha"));
    ds->Open();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST_F(EditingTest, PersistentFieldsSurviveCloseAndBindByName)
{
    auto ds = MakePeople(false);
    // NAME binds to the Name column despite the different case, which is why FieldNo is 2.
    TField& name = ds->AddField(std::make_unique<TStringField>("NAME", 20));
    ds->Open();
    EXPECT_EQ(ds->FieldCount(), 1) << "persistent fields replace the default ones";
    EXPECT_EQ(name.FieldNo(), 2);
    EXPECT_EQ(name.AsString(), "Alpha");
    ds->Close();
    EXPECT_EQ(ds->FieldCount(), 1);
    // The lambda reopens first, so the error comes from AddField, which needs a closed dataset.
    EXPECT_EQ(ErrorText([&] { ds->Open(); ds->AddField(std::make_unique<TIntegerField>("X")); }),
              "MemData: Cannot perform this operation on an open dataset");

    auto bad = MakePeople(false);
    // Name is a String column, so declaring it Integer makes Open throw and leaves the dataset
    // closed.
    bad->AddField(std::make_unique<TIntegerField>("Name"));
    EXPECT_EQ(ErrorText([&] { bad->Open(); }),
              "MemData: Type mismatch for field 'Name', expecting: Integer actual: String");
    EXPECT_FALSE(bad->Active());
}

TEST_F(EditingTest, CalculatedFieldsFollowTheRecordAndTheEdit)
{
    auto ds = MakePeople(false);
    // Once persistent fields exist, only declared fields are available, so Id and Amount must be
    // declared for OnCalcFields and CurrentId.
    ds->AddField(std::make_unique<TIntegerField>("Id"));
    ds->AddField(std::make_unique<TFloatField>("Amount"));
    auto& doubled = ds->AddField(std::make_unique<TFloatField>("Doubled"));
    doubled.SetFieldKind(TFieldKind::fkCalculated);
    ds->OnCalcFields = [](TDataSet& d) {
        if (!d.FieldByName("Amount").IsNull())
            d.FieldByName("Doubled").SetAsFloat(d.FieldByName("Amount").AsFloat() * 2);
    };
    ds->Open();
    // The first row's Amount of 10 doubles to 20.
    EXPECT_DOUBLE_EQ(doubled.AsFloat(), 20);
    ds->MoveBy(3);
    // The fourth row has a null Amount, so the handler leaves Doubled null.
    EXPECT_TRUE(doubled.IsNull());
    ds->Edit();
    ds->FieldByName("Amount").SetAsFloat(4);
    EXPECT_DOUBLE_EQ(doubled.AsFloat(), 8) << "AutoCalcFields recomputes while editing";
    ds->Post();
    EXPECT_DOUBLE_EQ(doubled.AsFloat(), 8);
    // Locate can search a calculated field: 20.5 × 2 = 41 is row 2.
    EXPECT_TRUE(ds->Locate("Doubled", TVariant(41.0)));
    EXPECT_EQ(CurrentId(*ds), 2);
    // Lookup reads Doubled for Id 3: 30 × 2 = 60.
    EXPECT_EQ(ds->Lookup("Id", TVariant(3), "Doubled"), TVariant(60.0));
}

} // namespace
} // namespace filomark::testing
