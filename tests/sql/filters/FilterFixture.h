/*
 * Builds a small table in a memory store and answers filter queries on it. FilterTable's
 * constructor creates the table with its indexes and opens a data manager. Add writes one Row as a
 * record image. Evaluate compiles a filter text with TSearchParser and collects the matching row
 * identifiers three ways, so tests can check that they agree. StandardRows supplies the twelve
 * records that tests load.
 */
#pragma once

#include "storage/StorageTestSupport.h"

#include "platform/Calendar.h"
#include "platform/Locale.h"
#include "sql/filters/TSearchParser.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace filomark::filter_test {

using storage_test::Def;
using storage_test::Image;

// Field numbers of the fixture table (IdRes is the row identifier).
enum : std::int32_t { kName = 0, kMark = 1, kNotes = 2, kFlag = 3, kPrice = 4, kMade = 5, kWide = 6 };

// Empty optionals are written as NULL fields; flag and price are always written.
struct Row {
    std::int32_t id;
    std::optional<std::string> name;
    std::optional<std::int32_t> mark;
    std::optional<std::int32_t> notes;
    bool flag;
    double price;
    std::optional<int> madeDay;  // day of January 2024
};

// A small catalogue-like table in a memory store, with indexes on Name (both
// case modes), on Mark (a descending one first, which filters must skip),
// on Flag and on Price.
class FilterTable {
public:
    FilterTable() : stores(true)
    {
        TVellDataManager creator("Res", *stores.access);
        // The field order after IdRes must match the field numbers in the enum above, because Add
        // writes fields by those numbers. iPrice is a compound index on Price, then Name.
        creator.CreateTable({Def("IdRes", ftAutoInc), Def("Name", ftString, 20), Def("Mark", ftInteger),
                             Def("notes", ftInteger), Def("Flag", ftBoolean), Def("Price", ftFloat),
                             Def("Made", ftDate), Def("Wide", ftWideString, 20)},
                            {TIndexDefinition{"iMarkDown", "Mark", ixDescending, "", ""},
                             TIndexDefinition{"iName", "Name", 0, "", ""},
                             TIndexDefinition{"iNameCI", "Name", ixCaseInsensitive, "", ""},
                             TIndexDefinition{"iMark", "Mark", 0, "", ""},
                             TIndexDefinition{"iFlag", "Flag", 0, "", ""},
                             TIndexDefinition{"iPrice", "Price;Name", 0, "", ""}});
        // The data manager is opened only after the table exists.
        dm = storage_test::OpenManager(stores, "Res", client);
    }

    void Add(const Row& row)
    {
        Image image(*dm);
        image.RowId(row.id);
        if (row.name) {
            image.Str(kName, *row.name);
            // Wide holds the same name as UTF-16, so filters on the wide field see the same text
            // as on Name.
            image.Wide(kWide, platform::Utf8ToUtf16(*row.name));
        } else {
            image.Null(kName).Null(kWide);
        }
        row.mark ? image.Int(kMark, *row.mark) : image.Null(kMark);
        row.notes ? image.Int(kNotes, *row.notes) : image.Null(kNotes);
        // Flag is written as a 16-bit 1 or 0.
        image.I16(kFlag, row.flag ? 1 : 0);
        image.Dbl(kPrice, row.price);
        if (row.madeDay) {
            double calendar = 0;
            // madeDay is encoded as a day of January 2024, and the field stores the day number
            // derived from that calendar value; madeDay 2 stores the day number of 2024-01-02.
            platform::TryEncodeDate(2024, 1, *row.madeDay, calendar);
            image.Int(kMade, platform::DayNumberFromCalendar(calendar));
        } else {
            image.Null(kMade);
        }
        dm->InsertRecord(image.Data(), -1);
    }

    // Row identifiers of the records whose bit is set.
    std::set<std::int32_t> Ids(const TBitsArray& bits)
    {
        std::set<std::int32_t> ids;
        // Bits are indexed by record position, and each set bit is mapped to its IdRes, so results
        // don't depend on storage order.
        for (std::int32_t r = 0; r < dm->RecordCount(); ++r)
            if (bits.TestBit(r))
                ids.insert(Image(*dm, dm->GetRecord(r)).RowIdValue());
        return ids;
    }

    // The same filter three ways: through indexes, by a scan, record by record.
    struct Answers {
        std::set<std::int32_t> indexed, scanned, oneByOne;
        std::int32_t indexedConditions = 0;
    };
    // IndexedConditions is read right after the indexed pass and before indexes are switched off.
    // The scanned and record-by-record passes then reuse the same compiled parser.
    Answers Evaluate(const std::string& text, std::uint8_t options)
    {
        TSearchParser parser(dm.get());
        parser.Compile(text, options);
        Answers answers;
        answers.indexed = Ids(parser.EvaluateAll());
        answers.indexedConditions = parser.IndexedConditions();
        parser.SetUseIndexes(false);
        answers.scanned = Ids(parser.EvaluateAll());
        for (std::int32_t r = 0; r < dm->RecordCount(); ++r)
            if (parser.EvaluateRecord(r))
                answers.oneByOne.insert(Image(*dm, dm->GetRecord(r)).RowIdValue());
        return answers;
    }

    storage_test::TestStores stores;
    storage_test::TestClient client;
    std::unique_ptr<TVellDataManager> dm;
};

// The fixture's twelve records.
inline std::vector<Row> StandardRows()
{
    // Names mix case variants of the same letters, a trailing asterisk, a quote, an empty string,
    // a NULL and a name beginning with escaped non-ASCII bytes. Mark is NULL on rows 3 and 7 and
    // notes on row 4, and only rows 1 and 2 have a Made day.
    return {
        {1, "Ab", 1, 1, true, 1.5, 2},     {2, "Abc", 2, 0, false, 2.5, 3},
        {3, "ab", std::nullopt, 1, true, 0.5, std::nullopt},
        {4, "Ab*", 3, std::nullopt, false, 3, std::nullopt},
        {5, std::nullopt, 1, 0, true, 1, std::nullopt},
        {6, "abd", 2, 2, false, 2, std::nullopt},
        {7, "Abd", std::nullopt, 1, true, 7, std::nullopt},
        {8, "Bcd", 1, 0, false, 8, std::nullopt},
        {9, "ac", 4, 1, true, 9, std::nullopt},
        {10, "b'x", 5, 0, false, 10, std::nullopt},
        {11, "", 6, 1, true, 11, std::nullopt},
        {12, "\xC3\x84" "b", 7, 0, false, 12, std::nullopt},
    };
}

} // namespace filomark::filter_test
