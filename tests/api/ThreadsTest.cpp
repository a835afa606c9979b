// Several threads working through their own cursors, some on a shared table.

#include "ComponentTestSupport.h"

#include <thread>

namespace filomark::api_test {
namespace {

// Runs several threads that each open their own cursors on a private table and on one shared
// table, appending and editing records concurrently. CreateCounterTable builds every table's three
// fields on the main thread first, so workers only open, append and edit. Each worker stores any
// exception text in its own slot. After all threads join, the test checks the slots and recounts
// every table to show that no append was lost.
void CreateCounterTable(const std::string& databaseName, const std::string& tableName)
{
    TVellTable maker;
    maker.SetDatabaseName(databaseName);
    maker.SetTableName(tableName);
    maker.FieldDefs().Add("Worker", TFieldType::ftInteger);
    maker.FieldDefs().Add("Step", TFieldType::ftInteger);
    maker.FieldDefs().Add("Name", TFieldType::ftString, 20);
    maker.CreateTable();
}

TEST(ThreadsTest, OwnAndSharedTablesLoseNoPosts)
{
    constexpr int kWorkers = 4;
    constexpr int kSharedWorkers = 2;  // workers 0 and 1 also write the shared table
    constexpr int kSteps = 40;
    TestDatabase db(false);
    CreateCounterTable(db.name, "Shared");
    for (int w = 0; w < kWorkers; ++w)
        CreateCounterTable(db.name, "Own" + std::to_string(w));

    // One slot per worker, written only by that worker, so no lock is needed; an empty string
    // means the worker finished without an exception.
    std::vector<std::string> failures(kWorkers);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        // w is captured by value because the loop variable changes before the thread runs. The
        // rest is captured by reference, which stays valid because every thread is joined below.
        threads.emplace_back([&, w] {
            try {
                TVellTable own, shared;
                own.SetDatabaseName(db.name);
                own.SetTableName("Own" + std::to_string(w));
                own.Open();
                shared.SetDatabaseName(db.name);
                shared.SetTableName("Shared");
                shared.Open();
                for (int step = 0; step < kSteps; ++step) {
                    own.AppendRecord({TVariant(w), TVariant(step), TVariant("own")});
                    if (w < kSharedWorkers) {
                        shared.AppendRecord({TVariant(w), TVariant(step), TVariant("shared")});
                        // Reading while others write must see a whole table.
                        shared.First();
                        while (!shared.Eof())
                            shared.Next();
                    } else {
                        (void)shared.RecordCount();
                    }
                    // Steps 9, 19, 29 and 39 edit the first own record in place, which changes a
                    // record without adding one.
                    if (step % 10 == 9) {
                        own.First();
                        own.Edit();
                        own.FieldByName("Name").SetAsString("edited");
                        own.Post();
                    }
                }
            } catch (const std::exception& e) {
                failures[static_cast<std::size_t>(w)] = e.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");

    TVellTable shared;
    shared.SetDatabaseName(db.name);
    shared.SetTableName("Shared");
    shared.Open();
    // Only workers 0 and 1 append to Shared, so it must hold 2 × 40 = 80 records.
    EXPECT_EQ(shared.RecordCount(), kSharedWorkers * kSteps);
    for (int w = 0; w < kSharedWorkers; ++w) {
        int seen = 0;
        for (shared.First(); !shared.Eof(); shared.Next())
            seen += shared.FieldByName("Worker").AsInteger() == w ? 1 : 0;
        EXPECT_EQ(seen, kSteps) << "worker " << w;
    }
    for (int w = 0; w < kWorkers; ++w) {
        TVellTable own;
        own.SetDatabaseName(db.name);
        own.SetTableName("Own" + std::to_string(w));
        own.Open();
        // Edits never add rows, so each own table holds exactly its 40 appends.
        EXPECT_EQ(own.RecordCount(), kSteps);
    }
}

} // namespace
} // namespace filomark::api_test
