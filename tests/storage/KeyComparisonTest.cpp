/*
 * Tests CompareKeys on its own, without a table or store. OneField builds by hand a record layout
 * of a single fixed-size field and an index over it. It makes zeroed record buffers and compares
 * two of them as keys of one part. The cases go through each field type, then the direction flags,
 * DateTime tolerance, case and prefix matching, and ordering by row id.
 */
#include "storage/ByteIO.h"
#include "storage/TIndexData.h"
#include "storage/TableStructures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace filomark;
using namespace filomark::storage_bytes;

namespace {

// One-field records of any fixed-size type: value bytes, row id, null flags.
struct OneField {
    // One field at offset 0, one null byte, and an index over field 0 that is ascending and
    // case-sensitive.
    explicit OneField(int type, std::int32_t size)
    {
        layout.Types = {type};
        layout.Sizes = {size};
        layout.Offsets = {0};
        layout.DataSize = size;
        layout.NullBytes = 1;
        index.Fields = {0};
        index.Ascending = {1};
        index.CaseInsensitive = {0};
    }
    std::vector<std::uint8_t> Record(const std::function<void(std::uint8_t*)>& fill, bool null = false) const
    {
        // The 40 spare bytes hold the row id at DataSize and the null flags after it. A null
        // record leaves its value bytes zero and sets the flag byte at DataSize + 4.
        std::vector<std::uint8_t> r(static_cast<std::size_t>(layout.DataSize + 40), 0);
        if (null)
            r[static_cast<std::size_t>(layout.DataSize + 4)] = 1;
        else
            fill(r.data());
        return r;
    }
    int Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool exact = false,
                bool partial = false) const
    {
        // The 1 limits the comparison to one key part.
        return CompareKeys(layout, index, a.data(), b.data(), 1, exact, partial);
    }
    TRecordLayout layout;
    TIndexData index;
};

TEST(KeyComparison, EachTypeOrdersByItsValue)
{
    struct Case {
        const char* label;
        int type;
        std::int32_t size;
        std::function<void(std::uint8_t*)> smaller, larger;
    };
    // Each case gives a smaller and a larger value in the type's own encoding. For example, word
    // treats 0xFFFB as above 3, while smallint reads its bytes as signed, putting -5 below 3.
    const Case cases[] = {
        {"smallint", ftSmallint, 2, [](std::uint8_t* p) { PutU16(p, static_cast<std::uint16_t>(-5)); },
         [](std::uint8_t* p) { PutU16(p, 3); }},
        {"word is unsigned", ftWord, 2, [](std::uint8_t* p) { PutU16(p, 3); }, [](std::uint8_t* p) { PutU16(p, 0xFFFB); }},
        {"integer", ftInteger, 4, [](std::uint8_t* p) { PutI32(p, -70000); }, [](std::uint8_t* p) { PutI32(p, 2); }},
        {"largeint", ftLargeint, 8, [](std::uint8_t* p) { PutI64(p, -(1ll << 40)); },
         [](std::uint8_t* p) { PutI64(p, 1ll << 40); }},
        {"bcd as fixed point", ftBCD, 8, [](std::uint8_t* p) { PutI64(p, -15000); }, [](std::uint8_t* p) { PutI64(p, 12); }},
        {"boolean", ftBoolean, 2, [](std::uint8_t* p) { PutU16(p, 0); }, [](std::uint8_t* p) { PutU16(p, 0xFFFF); }},
        {"float", ftFloat, 8, [](std::uint8_t* p) { PutDouble(p, -0.5); }, [](std::uint8_t* p) { PutDouble(p, 1e-300); }},
        {"currency", ftCurrency, 8, [](std::uint8_t* p) { PutDouble(p, 1.25); }, [](std::uint8_t* p) { PutDouble(p, 1.5); }},
        {"date", ftDate, 8, [](std::uint8_t* p) { PutI32(p, 730000); }, [](std::uint8_t* p) { PutI32(p, 730001); }},
        {"time", ftTime, 8, [](std::uint8_t* p) { PutI32(p, 1000); }, [](std::uint8_t* p) { PutI32(p, 86399999); }},
        {"datetime", ftDateTime, 8, [](std::uint8_t* p) { PutDouble(p, 730000.0 * 86400000); },
         [](std::uint8_t* p) { PutDouble(p, 730000.0 * 86400000 + 1); }},
        {"string", ftString, 6, [](std::uint8_t* p) { std::memcpy(p, "abc", 3); }, [](std::uint8_t* p) { std::memcpy(p, "abd", 3); }},
        {"widestring", ftWideString, 8, [](std::uint8_t* p) { PutU16(p, 'b'); }, [](std::uint8_t* p) { PutU16(p, 'c'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OneField f(c.type, c.size);
        const auto small = f.Record(c.smaller), large = f.Record(c.larger), null = f.Record(c.smaller, true);
        EXPECT_LT(f.Compare(small, large), 0);
        EXPECT_GT(f.Compare(large, small), 0);
        EXPECT_EQ(f.Compare(small, small), 0);
        // When ascending, null sorts before any value.
        EXPECT_LT(f.Compare(null, small), 0);
        EXPECT_EQ(f.Compare(null, null), 0);
        // Clearing the part's ascending flag reverses the order and moves null after the values.
        f.index.Ascending = {0};
        EXPECT_GT(f.Compare(small, large), 0);
        EXPECT_GT(f.Compare(null, small), 0);
        f.index.Ascending = {1};
        // AllDescending reverses the order even while the part's own flag says ascending.
        f.index.AllDescending = true;
        EXPECT_GT(f.Compare(small, large), 0);
    }
}

TEST(KeyComparison, DateTimesAreCloseEnoughUnlessExact)
{
    OneField f(ftDateTime, 8);
    const double day = 730000.0 * 86400000;
    const auto a = f.Record([&](std::uint8_t* p) { PutDouble(p, day + 1000); });
    const auto b = f.Record([&](std::uint8_t* p) { PutDouble(p, day + 1000.0004); });
    const auto c = f.Record([&](std::uint8_t* p) { PutDouble(p, day + 1001); });
    // Values 0.0004 ms apart compare equal with or without the exact flag; values a full
    // millisecond apart do not.
    EXPECT_EQ(f.Compare(a, b), 0);
    EXPECT_EQ(f.Compare(a, b, true), 0);  // same millisecond
    EXPECT_LT(f.Compare(a, c), 0);
    EXPECT_LT(f.Compare(a, c, true), 0);
    // 5000 is below the 86400000 per day used above, so its day part is 0.
    const auto zeroDay = f.Record([&](std::uint8_t* p) { PutDouble(p, 5000); });
    const auto null = f.Record([](std::uint8_t*) {}, true);
    EXPECT_EQ(f.Compare(zeroDay, null), 0);  // a day part of 0 reads as NULL
}

TEST(KeyComparison, TextCaseAndPartialComparison)
{
    OneField f(ftString, 10);
    const auto upper = f.Record([](std::uint8_t* p) { std::memcpy(p, "ABC", 3); });
    const auto lower = f.Record([](std::uint8_t* p) { std::memcpy(p, "abc", 3); });
    const auto prefix = f.Record([](std::uint8_t* p) { std::memcpy(p, "ab", 2); });
    EXPECT_NE(f.Compare(upper, lower), 0);
    // A prefix sorts below the longer string unless the exact and partial flags are both set.
    EXPECT_LT(f.Compare(prefix, lower), 0);
    EXPECT_EQ(f.Compare(prefix, lower, true, true), 0);
    // The part's case flag alone, or AllCaseInsensitive alone, makes case differences compare
    // equal.
    f.index.CaseInsensitive = {1};
    EXPECT_EQ(f.Compare(upper, lower), 0);
    f.index.CaseInsensitive = {0};
    f.index.AllCaseInsensitive = true;
    EXPECT_EQ(f.Compare(upper, lower), 0);
}

TEST(KeyComparison, RowIdentifiersCompareUnsigned)
{
    OneField f(ftInteger, 4);
    // Field number -1 selects the row id stored at DataSize instead of a field.
    f.index.Fields = {-1};
    auto withId = [&](std::int32_t id) {
        std::vector<std::uint8_t> r(static_cast<std::size_t>(f.layout.DataSize + 40), 0);
        PutI32(r.data() + f.layout.DataSize, id);
        return r;
    };
    EXPECT_LT(f.Compare(withId(5), withId(7)), 0);
    // Read as unsigned, -1 is 0xFFFFFFFF, so it sorts above 7.
    EXPECT_GT(f.Compare(withId(-1), withId(7)), 0);
}

} // namespace
