// A key range on the cursor's current index: only the records whose leading
// key fields lie between two bounds stay visible. The bounds are found by
// binary search in the index, so a range costs no record-by-record test.

#include "api/EngineLocks.h"
#include "api/TVellDataset.h"
#include "api/StorageAccess.h"
#include "errors/Exception.h"
#include "platform/Locale.h"

#include <algorithm>
#include <limits>

namespace filomark {

namespace {

template <typename Int>
Int Clamped(std::int64_t value)
{
    return static_cast<Int>(std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(),
                                                     std::numeric_limits<Int>::max()));
}

// A bound value in the stored form of its key field. A value beyond a small
// integer type's limits is clamped: it then still sorts beyond every value
// the field can hold.
TFieldData RangeKeyData(std::int32_t type, const TVariant& value, const std::string& fieldName)
{
    switch (type) {
    case ftString: {
        const std::string text = value.AsString();
        return TFieldData(text.begin(), text.end());
    }
    case ftWideString: {
        const std::u16string text = platform::Utf8ToUtf16(value.AsString());
        TFieldData data;
        for (char16_t unit : text) {
            data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            data.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        return data;
    }
    case ftSmallint: return EncodeInt16(Clamped<std::int16_t>(value.AsInteger()));
    case ftWord: return EncodeUInt16(Clamped<std::uint16_t>(value.AsInteger()));
    case ftInteger:
    case ftAutoInc: return EncodeInt32(Clamped<std::int32_t>(value.AsInteger()));
    case ftLargeint: return EncodeInt64(value.AsInteger());
    case ftFloat:
    case ftCurrency: return EncodeDouble(value.AsFloat());
    case ftBoolean: return TFieldData{static_cast<std::uint8_t>(value.AsBoolean() ? 1 : 0)};
    case ftDate: return EncodeInt32(DateDataFromCalendar(value.AsDateTime()));
    case ftTime: return EncodeInt32(TimeDataFromCalendar(value.AsDateTime()));
    case ftDateTime: return EncodeDouble(DateTimeDataFromCalendar(value.AsDateTime()));
    default:
        throw EEngineError("Error in TVellDataSet.SetRange - field \"" + fieldName +
                           "\" cannot bound a range.");
    }
}

} // namespace

void TVellDataset::SetRange(const TVariants& startValues, const TVariants& endValues, bool startExclusive,
                            bool endExclusive)
{
    if (Active())
        CheckBrowseMode();
    std::optional<KeyRange> previous = range_;
    range_ = KeyRange{startValues, endValues, startExclusive, endExclusive};
    if (!Active())
        return;
    try {
        {
            EngineGuard guard(SessionLock());
            listValid_ = false;
            EnsureList();
        }
        First();
    } catch (...) {
        // A bound that does not fit its field leaves the old range in force.
        range_ = std::move(previous);
        EngineGuard guard(SessionLock());
        listValid_ = false;
        throw;
    }
}

void TVellDataset::CancelRange()
{
    if (!range_)
        return;
    if (Active())
        CheckBrowseMode();
    range_.reset();
    if (!Active())
        return;
    {
        EngineGuard guard(SessionLock());
        listValid_ = false;
    }
    First();
}

void TVellDataset::ApplyRange(std::vector<std::int32_t>& records)
{
    TVellDataManager& dm = *dataManager_;
    const TIndexData& index = dm.Index(indexNo_);
    // Values past the index's key fields have nothing to bound.
    auto keyImage = [&](const TVariants& values, std::int32_t& parts) {
        std::vector<std::uint8_t> key(static_cast<std::size_t>(dm.SlotSize()), 0);
        parts = std::min(static_cast<std::int32_t>(values.size()), index.PartCount());
        for (std::int32_t k = 0; k < parts; ++k) {
            const std::int32_t field = index.Fields[static_cast<std::size_t>(k)];
            const TVariant& value = values[static_cast<std::size_t>(k)];
            if (value.IsNull()) {
                WriteNative(key.data(), field, nullptr);
                continue;
            }
            const std::string name = field < 0 || field >= dm.FieldCount() ? dm.RowIdName() : dm.Field(field).Name;
            const TFieldData data = RangeKeyData(dm.FieldTypeOf(field), value, name);
            WriteNative(key.data(), field, &data);
        }
        return key;
    };
    // The first position whose record sorts after the key (strict) or not
    // before it; records are in index order, so the answer is a boundary.
    auto boundary = [&](const std::vector<std::uint8_t>& key, std::int32_t parts, bool strict) {
        std::size_t low = 0, high = records.size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            const int order = CompareKeys(dm.Layout(), index, key.data(), dm.GetRecord(records[middle]), parts, true,
                                          false);
            if (strict ? order < 0 : order <= 0)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    std::int32_t startParts = 0, endParts = 0;
    const std::vector<std::uint8_t> startKey = keyImage(range_->start, startParts);
    const std::vector<std::uint8_t> endKey = keyImage(range_->end, endParts);
    // A bound without values leaves that side open.
    const std::size_t first = startParts > 0 ? boundary(startKey, startParts, range_->startExclusive) : 0;
    const std::size_t end = endParts > 0 ? boundary(endKey, endParts, !range_->endExclusive) : records.size();
    if (first >= end) {
        records.clear();
        return;
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(end), records.end());
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(first));
}

} // namespace filomark
