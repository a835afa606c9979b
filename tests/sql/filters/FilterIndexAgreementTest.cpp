/*
 * Builds filter tables and checks that the records chosen through indexes equal those chosen by a
 * full scan, and on the mixed table also those chosen one record at a time. The first test fills
 * 400 random rows from a fixed seed and runs every filter under each options byte from 0 to 3. The
 * second gives every record one of two keys per field, so each range begins or ends at an end of
 * the index.
 */
#include "FilterFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace filomark;
using namespace filomark::filter_test;

namespace {

// Names made to trouble a collation-ordered index: case pairs, accents,
// common prefixes, the empty string, NULL.
const std::vector<std::string> kNames = {"ab",  "Ab",  "AB",  "abc", "Abc", "aBd", "\xC3\xA1" "b",
                                         "\xC3\x81" "bc", "b",   "B",   "ba",  "",    "zz",  "a b",
                                         "a-b", "a'b", "Ab*", "abz", "\xC3\x84" "b"};

TEST(FilterIndexAgreement, IndexedEvaluationGivesTheScansRecordsOnAMixedTable)
{
    FilterTable table;
    // The fixed seed gives the same table on every run; each if draws one number, and its
    // assignment draws another only when the test passes, so reordering these steps changes every
    // row.
    std::mt19937 random(20261212);
    for (std::int32_t id = 1; id <= 400; ++id) {
        Row row{id, std::nullopt, std::nullopt, std::nullopt, false, 0, std::nullopt};
        if (random() % 9 != 0)
            row.name = kNames[random() % kNames.size()];
        if (random() % 7 != 0)
            row.mark = static_cast<std::int32_t>(random() % 11) - 3;
        row.notes = static_cast<std::int32_t>(random() % 3);
        row.flag = random() % 2 == 0;
        // Prices run from 0 to 9.75 in quarters, which a double holds exactly, so Price = 2.25 can
        // match.
        row.price = static_cast<double>(random() % 40) / 4.0;
        if (random() % 3 == 0)
            row.madeDay = static_cast<int>(random() % 28) + 1;
        table.Add(row);
    }
    const std::vector<std::string> filters = {
        "Mark = 2", "Mark <> 2", "Mark < 0", "Mark <= 0", "Mark > 5", "Mark >= 5", "Mark is null",
        "Mark is not null", "Mark = 99", "Mark < -100", "Mark > 100", "Flag = true", "Flag <> false",
        "Price = 2.25", "Price >= 7.5 and Price < 8", "IdRes < 10 or IdRes > 390", "IdRes = 401",
        "Made = '1/5/2024'", "Made < '1/10/2024'", "Made >= '1/27/2024'", "Made is null",
        "Name = 'ab'", "Name <> 'ab'", "Name < 'b'", "Name <= 'Ab'", "Name > 'a b'", "Name >= 'B'",
        "Name = ''", "Name <> ''", "Name = '\xC3\xA1" "b'", "Name = 'Ab*'", "Wide = 'ab'", "Wide > 'b'",
        "Name like '%b%'", "Name not like 'A%'",
        "not (Mark = 1 or Mark is null) and (Name = 'ab' or Name = 'abc')",
        "Mark >= 0 and Mark <= 3 and not Flag = true or Price < 1"};
    std::int32_t indexed = 0;
    for (std::uint8_t options = 0; options < 4; ++options) {
        for (const std::string& filter : filters) {
            SCOPED_TRACE(filter + " options " + std::to_string(options));
            const auto answers = table.Evaluate(filter, options);
            EXPECT_EQ(answers.indexed, answers.scanned);
            EXPECT_EQ(answers.oneByOne, answers.scanned);
            indexed += answers.indexedConditions;
        }
    }
    // The agreement above is only worth something when indexes answered.
    EXPECT_GT(indexed, 0);
}

TEST(FilterIndexAgreement, DuplicateKeysAtTheEdgesOfTheIndex)
{
    FilterTable table;
    // All records share a handful of keys, so every range starts or ends at
    // the first or last position of the index.
    for (std::int32_t id = 1; id <= 64; ++id)
        table.Add({id, id % 2 ? "a" : "b", id <= 32 ? 1 : 2, 0, false, 1, std::nullopt});
    for (const char* filter : {"Mark = 1", "Mark = 2", "Mark < 1", "Mark <= 1", "Mark > 1", "Mark >= 2", "Mark <> 1",
                               "Mark > 2", "Mark < 3", "Name = 'a'", "Name > 'a'", "Name < 'b'"}) {
        SCOPED_TRACE(filter);
        // With partial compare off, the Name conditions may use their index too, so each filter
        // must count exactly one indexed condition, whether it keeps 0, 32 or 64 records.
        const auto answers = table.Evaluate(filter, TSearchParser::foNoPartialCompare);
        EXPECT_EQ(answers.indexed, answers.scanned);
        EXPECT_EQ(answers.indexedConditions, 1);
    }
}

} // namespace
