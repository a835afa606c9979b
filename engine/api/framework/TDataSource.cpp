/*
 * Connects one dataset to its observers and forwards the dataset's DataEvent calls to them and to
 * the On* callbacks. SetDataSet and the destructor keep the dataset's list of sources in step with
 * dataSet_. lastState_ remembers the state last reported, so a state change is passed on only when
 * the state seen through this source actually differs.
 */
#include "api/framework/TDataSource.h"

#include <algorithm>

namespace filomark {

TDataSource::TDataSource(TDataSet* dataSet)
{
    SetDataSet(dataSet);
}

TDataSource::~TDataSource()
{
    // Unregisters so the dataset stops sending events to a destroyed source.
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddDataSource(this);
    // Observers hear about the switch even when the source is now unlinked.
    NotifyActiveChanged();
}

void TDataSource::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    NotifyActiveChanged();
}

TDataSetState TDataSource::State() const
{
    return dataSet_ && enabled_ ? dataSet_->State() : TDataSetState::dsInactive;
}

void TDataSource::Edit()
{
    // Acts only from browse state, so an unlinked, disabled or already editing source does
    // nothing.
    if (AutoEdit && State() == TDataSetState::dsBrowse)
        dataSet_->Edit();
}

void TDataSource::AddObserver(IDataSetObserver* observer)
{
    // Null and duplicate observers are ignored, so each is told at most once per event.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TDataSource::RemoveObserver(IDataSetObserver* observer)
{
    std::erase(observers_, observer);
}

template <typename Call>
void TDataSource::ForEachObserver(Call call)
{
    // An observer may remove itself or another one while being told; only
    // those still registered hear the rest.
    const auto observers = observers_;
    for (IDataSetObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            call(*observer);
}

void TDataSource::NotifyActiveChanged()
{
    lastState_ = State();
    ForEachObserver([](IDataSetObserver& o) { o.ActiveChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::DataEvent(TDataEvent event, const TField* field, int distance)
{
    // A disabled source drops every event, deActiveChange included; SetEnabled reports the switch
    // itself.
    if (!enabled_)
        return;
    switch (event) {
    case TDataEvent::deActiveChange:
        NotifyActiveChanged();
        return;
    case TDataEvent::deUpdateState:
        // Example: two deUpdateState events in a row with the dataset still in browse, and the
        // second is dropped.
        if (State() == lastState_)
            return;
        lastState_ = State();
        ForEachObserver([](IDataSetObserver& o) { o.StateChanged(); });
        if (OnStateChange)
            OnStateChange(*this);
        return;
    case TDataEvent::deDataSetChange:
        ForEachObserver([](IDataSetObserver& o) { o.DataSetChanged(); });
        break;
    case TDataEvent::deDataSetScroll:
        ForEachObserver([distance](IDataSetObserver& o) { o.DataSetScrolled(distance); });
        break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
        ForEachObserver([field](IDataSetObserver& o) { o.RecordChanged(field); });
        break;
    case TDataEvent::deUpdateRecord:
        ForEachObserver([](IDataSetObserver& o) { o.UpdateData(); });
        if (OnUpdateData)
            OnUpdateData(*this);
        return;
    }
    // Only data, scroll, field and record changes reach OnDataChange. It gets the field only for
    // deFieldChange, even though observers also get it for deRecordChange.
    if (OnDataChange)
        OnDataChange(*this, event == TDataEvent::deFieldChange ? field : nullptr);
}

} // namespace filomark
