/*
 * Checks how TDataSource passes data-set changes to IDataSetObserver objects and to its own
 * OnDataChange and OnStateChange callbacks. ObserverLog turns each notification into a string such
 * as "Active", "Scrolled n", "State", "Record name" or "Changed", so each expectation fixes both
 * which notifications a data-set call sends and their order. Further tests cover nested
 * DisableControls and EnableControls, disabling the source itself, observers removed during a
 * notification, and unlinking when either the source or the data set is destroyed first.
 */
#include "DataSetFixture.h"

namespace filomark::testing {
namespace {

using DataSourceTest = DataSetTest;
using Events = std::vector<std::string>;

TEST_F(DataSourceTest, ObserversHearOpeningScrollingEditingAndClosing)
{
    // Built closed, so the source reports dsInactive until Open.
    auto ds = MakePeople(false);
    ObserverLog observer;
    TDataSource source(ds.get());
    source.AddObserver(&observer);
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);

    ds->Open();
    EXPECT_EQ(observer.Take(), (Events{"Active"}));
    EXPECT_EQ(source.State(), TDataSetState::dsBrowse);
    ds->Next();
    // Short moves are reported as a scroll by the distance moved: 1 for Next, 2 for MoveBy(2).
    EXPECT_EQ(observer.Take(), (Events{"Scrolled 1"}));
    ds->MoveBy(2);
    EXPECT_EQ(observer.Take(), (Events{"Scrolled 2"}));
    ds->MoveBy(5);
    // From Id 4, MoveBy(5) overruns the end, and both that and First are reported as a full
    // Changed rather than a scroll.
    EXPECT_EQ(observer.Take(), (Events{"Changed"})) << "running into the end re-reads everything";
    ds->First();
    EXPECT_EQ(observer.Take(), (Events{"Changed"}));

    ds->Edit();
    // Edit reports the state change, then a change of the whole record, logged as "*".
    EXPECT_EQ(observer.Take(), (Events{"State", "Record *"}));
    ds->FieldByName("Name").SetAsString("A2");
    // Writing one field reports that field by name.
    EXPECT_EQ(observer.Take(), (Events{"Record Name"}));
    ds->Post();
    // Post first asks observers to write their pending input (UpdateData), then reports the state
    // change and a full refresh.
    EXPECT_EQ(observer.Take(), (Events{"UpdateData", "State", "Changed"}));
    ds->Append();
    EXPECT_EQ(observer.Take(), (Events{"State", "Changed"}));
    ds->Cancel();
    EXPECT_EQ(observer.Take(), (Events{"State", "Changed"}));
    ds->Delete();
    // Delete asks for pending input too, but the state stays dsBrowse, so no State is reported.
    EXPECT_EQ(observer.Take(), (Events{"UpdateData", "Changed"}));
    ds->Close();
    EXPECT_EQ(observer.Take(), (Events{"Active"}));
}

TEST_F(DataSourceTest, EditorsWritePendingInputBeforePost)
{
    auto ds = MakePeople();
    struct Editor : IDataSetObserver {
        TDataSet* ds = nullptr;
        std::string pending;
        // Stands for an editor control that writes its typed text into the field when asked.
        void UpdateData() override { ds->FieldByName("Name").SetAsString(pending); }
    } editor;
    editor.ds = ds.get();
    TDataSource source(ds.get());
    source.AddObserver(&editor);
    // With AutoEdit on, the source's Edit puts the data set into dsEdit.
    source.Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    editor.pending = "Typed";
    // Post calls UpdateData before storing, so "Typed" set after Edit still lands in column 1 of
    // the stored row.
    ds->Post();
    EXPECT_EQ(ds->StoredRow(0)[1], Text("Typed"));

    // With AutoEdit off, the source's Edit leaves the data set in dsBrowse.
    source.AutoEdit = false;
    source.Edit();
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST_F(DataSourceTest, DisabledControlsHearOneChangeAtTheEnd)
{
    auto ds = MakePeople();
    ObserverLog observer;
    TDataSource source(ds.get());
    source.AddObserver(&observer);
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet&) { ++scrolls; };

    // Disabling nests: two DisableControls need two EnableControls before observers hear anything.
    ds->DisableControls();
    ds->DisableControls();
    ds->Next();
    ds->Next();
    ds->Edit();
    ds->FieldByName("Name").SetAsString("x");
    ds->Post();
    ds->EnableControls();
    EXPECT_TRUE(observer.Take().empty()) << "still disabled once";
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->EnableControls();
    EXPECT_FALSE(ds->ControlsDisabled());
    // All the scrolling and editing while disabled collapses into one Changed.
    EXPECT_EQ(observer.Take(), (Events{"Changed"}));
    EXPECT_EQ(scrolls, 2) << "events still fire while controls are disabled";
    // The count does not go below zero, so this third enable sends nothing.
    ds->EnableControls();
    EXPECT_TRUE(observer.Take().empty()) << "an unmatched enable is ignored";
}

TEST_F(DataSourceTest, EnableControlsReportsStateAndActivityChangedMeanwhile)
{
    auto ds = MakePeople();
    ObserverLog observer;
    TDataSource source(ds.get());
    source.AddObserver(&observer);
    ds->DisableControls();
    // A state change made while disabled is reported on enable as State followed by Changed.
    ds->Edit();
    ds->EnableControls();
    EXPECT_EQ(observer.Take(), (Events{"State", "Changed"}));
    ds->DisableControls();
    // A Close made while disabled is reported only as an activity change.
    ds->Close();
    ds->EnableControls();
    EXPECT_EQ(observer.Take(), (Events{"Active"}));
}

TEST_F(DataSourceTest, DisabledSourceReportsInactiveAndStaysQuiet)
{
    auto ds = MakePeople();
    ObserverLog observer;
    TDataSource source(ds.get());
    source.AddObserver(&observer);
    // Disabling the source reports Active, since to its observers it now looks inactive whatever
    // the data set's state.
    source.SetEnabled(false);
    EXPECT_EQ(observer.Take(), (Events{"Active"}));
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    ds->Next();
    ds->Edit();
    EXPECT_TRUE(observer.Take().empty());
    source.SetEnabled(true);
    // Re-enabling reports Active again and exposes the real state, dsEdit from the Edit made
    // meanwhile.
    EXPECT_EQ(observer.Take(), (Events{"Active"}));
    EXPECT_EQ(source.State(), TDataSetState::dsEdit);
}

TEST_F(DataSourceTest, ObserverMayLeaveWhileBeingTold)
{
    auto ds = MakePeople();
    ObserverLog second;
    TDataSource source(ds.get());
    struct Leaver : IDataSetObserver {
        TDataSource* source = nullptr;
        IDataSetObserver* other = nullptr;
        int calls = 0;
        // Removes both itself and the next observer while the source is still sending this
        // notification.
        void DataSetScrolled(int) override
        {
            ++calls;
            source->RemoveObserver(this);
            source->RemoveObserver(other);
        }
    } leaver;
    leaver.source = &source;
    leaver.other = &second;
    source.AddObserver(&leaver);
    source.AddObserver(&second);
    ds->Next();
    ds->Next();
    // The second Next reaches no one, since the leaver removed itself during the first.
    EXPECT_EQ(leaver.calls, 1);
    // The second observer was removed before its turn in the first notification, so it heard
    // nothing at all.
    EXPECT_TRUE(second.Take().empty()) << "removed before its turn";
}

TEST_F(DataSourceTest, LinksAreCutWhicheverSideGoesFirst)
{
    ObserverLog observer;
    auto source = std::make_unique<TDataSource>();
    source->AddObserver(&observer);
    {
        // The data set is destroyed at the end of this block while the source still refers to it.
        auto ds = MakePeople();
        source->SetDataSet(ds.get());
        EXPECT_EQ(source->State(), TDataSetState::dsBrowse);
        observer.Take();
    }
    EXPECT_EQ(source->DataSet(), nullptr);
    // Destruction first closes the data set, then unlinks it, each reported as Active, and the
    // source's DataSet becomes null.
    EXPECT_EQ(observer.Take(), (Events{"Active", "Active"})) << "closed, then unlinked";
    auto ds = MakePeople();
    source->SetDataSet(ds.get());
    // Here the source goes first; the data set is expected to keep working with no source
    // attached.
    source.reset();
    ds->Next();  // no source left to tell
    EXPECT_EQ(CurrentId(*ds), 2);
}

TEST_F(DataSourceTest, DataChangeEventCarriesTheField)
{
    auto ds = MakePeople();
    TDataSource source(ds.get());
    std::vector<std::string> log;
    // A null field means a whole-record change, logged as "-".
    source.OnDataChange = [&](TDataSource&, const TField* f) { log.push_back(f ? f->FieldName() : "-"); };
    source.OnStateChange = [&](TDataSource& s) { log.push_back(s.State() == TDataSetState::dsEdit ? "edit" : "other"); };
    ds->Edit();
    ds->FieldByName("Amount").SetAsFloat(1);
    ds->Cancel();
    // Edit gives "edit" then a whole-record change, the field write gives "Amount", and Cancel
    // gives "other" then a whole-record change.
    EXPECT_EQ(log, (Events{"edit", "-", "Amount", "other", "-"}));
}

} // namespace
} // namespace filomark::testing
