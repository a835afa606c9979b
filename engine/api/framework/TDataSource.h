#pragma once

#include "api/framework/TDataSet.h"

#include <functional>
#include <vector>

namespace filomark {

class TField;

// What a data source tells the views that watch it (grid and tree models,
// editors). Every notification is a plain call on the dataset's thread.
class IDataSetObserver {
public:
    virtual ~IDataSetObserver() = default;
    // Opened, closed, another dataset linked, or the source switched on/off.
    virtual void ActiveChanged() {}
    // Browse, edit or insert changed.
    virtual void StateChanged() {}
    // Anything may have changed: re-read rows and the current position.
    virtual void DataSetChanged() {}
    // The current record moved by distance rows (rows unchanged).
    virtual void DataSetScrolled(int distance) { (void)distance; }
    // A field of the current record changed; nullptr: the whole record.
    virtual void RecordChanged(const TField* field) { (void)field; }
    // Post is about to run: write pending input into the fields now.
    virtual void UpdateData() {}
};

// Links one dataset to any number of observers. Disabled, it reports the
// dataset as inactive and passes nothing on.
class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // dsInactive without a dataset or while disabled.
    TDataSetState State() const;
    bool AutoEdit = true;
    // Puts the dataset into edit state when AutoEdit allows (a view calls
    // this when the user starts typing).
    void Edit();

    void AddObserver(IDataSetObserver* observer);
    void RemoveObserver(IDataSetObserver* observer);

    std::function<void(TDataSource&)> OnStateChange;
    std::function<void(TDataSource&, const TField*)> OnDataChange;
    std::function<void(TDataSource&)> OnUpdateData;

private:
    friend class TDataSet;
    void DataEvent(TDataEvent event, const TField* field, int distance);
    void NotifyActiveChanged();
    template <typename Call>
    void ForEachObserver(Call call);

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    TDataSetState lastState_ = TDataSetState::dsInactive;
    std::vector<IDataSetObserver*> observers_;
};

} // namespace filomark
