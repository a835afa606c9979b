/*
 * Shared fixture for the dataset tests. Small helpers turn plain values into optional TFieldData
 * cells. DataSetTest builds either a five-row People dataset or an empty one over the same three
 * columns. EventLog and ObserverLog record dataset events and observer notifications as short
 * strings that tests compare through Take. ErrorText runs an action and returns the message of the
 * Exception it throws, so one expression can assert an exact error text.
 */
#pragma once

#include "MemoryDataSet.h"

#include "api/framework/TDataSource.h"

#include <gtest/gtest.h>

#include "platform/Locale.h"

#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace filomark::testing {

// An empty optional is a null cell, which Nothing returns; the other helpers encode a value into
// bytes.
inline std::optional<TFieldData> Int(std::int32_t value) { return EncodeInt32(value); }
inline std::optional<TFieldData> Text(const std::string& value)
{
    // A text cell holds the string's bytes only, with no terminator added.
    return TFieldData(value.begin(), value.end());
}
inline std::optional<TFieldData> Real(double value) { return EncodeDouble(value); }
inline std::optional<TFieldData> Nothing() { return std::nullopt; }

// Id (Integer, required), Name (String 20), Amount (Float).
inline std::vector<MemoryColumn> PeopleColumns()
{
    // Per the comment above, the third value is the string size and the fourth marks the column
    // required.
    return {{"Id", TFieldType::ftInteger, 0, true},
            {"Name", TFieldType::ftString, 20, false},
            {"Amount", TFieldType::ftFloat, 0, false}};
}

class DataSetTest : public ::testing::Test {
protected:
    // Sets one locale before every test so results do not depend on the machine's setting.
    void SetUp() override { platform::Locale::SetCurrent("en-US"); }

    // Rows 1 Alpha, 2 beta, 3 Gamma, 4 Delta, 5 (NULL name).
    std::unique_ptr<TMemoryDataSet> MakePeople(bool open = true)
    {
        auto ds = std::make_unique<TMemoryDataSet>(PeopleColumns());
        ds->AddRow({Int(1), Text("Alpha"), Real(10)});
        ds->AddRow({Int(2), Text("beta"), Real(20.5)});
        ds->AddRow({Int(3), Text("Gamma"), Real(30)});
        ds->AddRow({Int(4), Text("Delta"), Nothing()});
        ds->AddRow({Int(5), Nothing(), Real(50)});
        if (open)
            ds->Open();
        return ds;
    }

    std::unique_ptr<TMemoryDataSet> MakeEmpty(bool open = true)
    {
        auto ds = std::make_unique<TMemoryDataSet>(PeopleColumns());
        if (open)
            ds->Open();
        return ds;
    }

    // Walks from the first record to Eof, joining Name values with commas. A null Name reads as an
    // empty string, so the People rows end in a trailing comma. The cursor is left at Eof.
    static std::string Names(TDataSet& ds)
    {
        std::string result;
        ds.First();
        while (!ds.Eof()) {
            result += (result.empty() ? "" : ",") + ds.FieldByName("Name").AsString();
            ds.Next();
        }
        return result;
    }

    static std::int32_t CurrentId(TDataSet& ds) { return ds.FieldByName("Id").AsInteger(); }
};

// Records every event of a dataset, in order, as short names.
// The handlers share the list, so the dataset may outlive the log.
struct EventLog {
    std::shared_ptr<std::vector<std::string>> Events = std::make_shared<std::vector<std::string>>();

    void Attach(TDataSet& ds)
    {
        // add returns a handler that captures the shared list and the event name; every name
        // passed is a string literal, so the pointer stays valid.
        auto add = [events = Events](const char* name) {
            return [events, name](TDataSet&) { events->push_back(name); };
        };
        ds.BeforeOpen = add("BeforeOpen");
        ds.AfterOpen = add("AfterOpen");
        ds.BeforeClose = add("BeforeClose");
        ds.AfterClose = add("AfterClose");
        ds.BeforeInsert = add("BeforeInsert");
        ds.AfterInsert = add("AfterInsert");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
        ds.OnNewRecord = add("OnNewRecord");
    }
    // Hands back the events so far and leaves the list empty, so each check sees only the events
    // since the previous Take.
    std::vector<std::string> Take() { return std::exchange(*Events, {}); }
};

// Records what a data source tells its observers.
struct ObserverLog : IDataSetObserver {
    std::vector<std::string> Events;
    void ActiveChanged() override { Events.push_back("Active"); }
    void StateChanged() override { Events.push_back("State"); }
    void DataSetChanged() override { Events.push_back("Changed"); }
    void DataSetScrolled(int distance) override { Events.push_back("Scrolled " + std::to_string(distance)); }
    void RecordChanged(const TField* field) override
    {
        // A null field is logged as "*".
        Events.push_back("Record " + (field ? field->FieldName() : std::string("*")));
    }
    void UpdateData() override { Events.push_back("UpdateData"); }
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
};

template <typename F>
std::string ErrorText(F&& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.what();
    }
    // The sentinel text makes a missing exception fail the string comparison instead of passing.
    // Exceptions of other types are not caught and propagate.
    return "(no error)";
}

} // namespace filomark::testing
