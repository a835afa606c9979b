// Locate through the current index: when the located fields are the leading
// fields of the index the cursor walks, a binary search finds the records
// with that key instead of reading every visible record.

#include "api/EngineLocks.h"
#include "api/TVellDataset.h"
#include "api/StorageAccess.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace filomark {

namespace {

template <typename Int>
bool Fits(std::int64_t value)
{
    return value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max();
}

// The stored form of a key value for a column of that type. Only values of
// the column's own kind qualify: the index then calls equal at least every
// pair Locate calls equal (text converted to a number, for instance, could
// match stored text the index orders elsewhere).
std::optional<TFieldData> StoredKey(std::int32_t type, const TVariant& value)
{
    using Kind = TVariant::Kind;
    const Kind kind = value.GetKind();
    switch (type) {
    case ftString: {
        if (kind != Kind::String)
            return std::nullopt;
        const std::string text = value.AsString();
        return TFieldData(text.begin(), text.end());
    }
    case ftSmallint:
        if (kind != Kind::Integer || !Fits<std::int16_t>(value.AsInteger()))
            return std::nullopt;
        return EncodeInt16(static_cast<std::int16_t>(value.AsInteger()));
    case ftWord:
        if (kind != Kind::Integer || !Fits<std::uint16_t>(value.AsInteger()))
            return std::nullopt;
        return EncodeUInt16(static_cast<std::uint16_t>(value.AsInteger()));
    case ftInteger:
        if (kind != Kind::Integer || !Fits<std::int32_t>(value.AsInteger()))
            return std::nullopt;
        return EncodeInt32(static_cast<std::int32_t>(value.AsInteger()));
    case ftLargeint:
        if (kind != Kind::Integer)
            return std::nullopt;
        return EncodeInt64(value.AsInteger());
    case ftFloat:
    case ftCurrency:
        if (kind != Kind::Float && kind != Kind::Integer)
            return std::nullopt;
        return EncodeDouble(value.AsFloat());
    case ftBoolean:
        if (kind != Kind::Boolean)
            return std::nullopt;
        return TFieldData{static_cast<std::uint8_t>(value.AsBoolean() ? 1 : 0)};
    case ftDate:
        if (kind != Kind::DateTime)
            return std::nullopt;
        return EncodeInt32(DateDataFromCalendar(value.AsDateTime()));
    case ftTime:
        if (kind != Kind::DateTime)
            return std::nullopt;
        return EncodeInt32(TimeDataFromCalendar(value.AsDateTime()));
    case ftDateTime:
        if (kind != Kind::DateTime)
            return std::nullopt;
        return EncodeDouble(DateTimeDataFromCalendar(value.AsDateTime()));
    default: return std::nullopt;
    }
}

} // namespace

bool TVellDataset::LocateThroughIndex(const std::vector<TField*>& fields, const TVariants& values,
                                      TLocateOptions options, bool& found)
{
    EngineGuard guard(SessionLock());
    found = false;
    // Case-insensitive and partial matches, and a record filter of the
    // program's own, are decided record by record.
    if (!options.Empty() || (Filtered() && OnFilterRecord) || fields.empty() || fields.size() != values.size())
        return false;
    TVellDataManager& dm = *dataManager_;
    if (indexNo_ < 0 || indexNo_ >= dm.IndexCount())
        return false;
    const TIndexData& index = dm.Index(indexNo_);
    const auto parts = static_cast<std::int32_t>(fields.size());
    if (parts > index.PartCount())
        return false;

    // Each located field must be one of the index's leading parts, compared
    // with regard to case; the key image holds the values in those parts.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(dm.SlotSize()), 0);
    std::vector<bool> covered(static_cast<std::size_t>(parts), false);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TField& field = *fields[i];
        if (field.IsCalculated() || field.FieldNo() < 1 || values[i].IsNull())
            return false;
        const std::int32_t stored = StorageFieldNo(field.FieldNo());
        const auto part = static_cast<std::size_t>(
            std::find(index.Fields.begin(), index.Fields.begin() + parts, stored) - index.Fields.begin());
        if (stored < 0 || part >= static_cast<std::size_t>(parts) || covered[part])
            return false;
        if (part < index.CaseInsensitive.size() && index.CaseInsensitive[part] != 0)
            return false;
        const std::optional<TFieldData> data = StoredKey(dm.FieldTypeOf(stored), values[i]);
        if (!data)
            return false;
        WriteNative(key.data(), stored, &*data);
        covered[part] = true;
    }

    const std::int32_t first = dm.SearchKey(key.data(), indexNo_, parts, true, false);
    if (first < 0)
        return true;
    const std::int32_t last = dm.SearchKey(key.data(), indexNo_, parts, true, true);
    // The index may call a few more records equal than Locate does (a date
    // key drops its time): each candidate is confirmed, in visible order.
    std::vector<std::int32_t> shownAt(static_cast<std::size_t>(dm.RecordCount()), -1);
    for (std::size_t p = 0; p < visible_.size(); ++p)
        shownAt[static_cast<std::size_t>(visible_[p])] = static_cast<std::int32_t>(p);
    std::vector<std::int32_t> candidates;
    for (std::int32_t at = first; at <= last; ++at) {
        const std::int32_t recordNo = dm.Index(indexNo_).Records[static_cast<std::size_t>(at)];
        if (shownAt[static_cast<std::size_t>(recordNo)] >= 0)
            candidates.push_back(shownAt[static_cast<std::size_t>(recordNo)]);
    }
    std::sort(candidates.begin(), candidates.end());
    const std::vector<const TField*> keyFields(fields.begin(), fields.end());
    for (const std::int32_t position : candidates) {
        const TVariants shown = GetRowValues(position + 1, keyFields);
        bool same = true;
        for (std::size_t i = 0; i < shown.size() && same; ++i)
            same = VariantMatchesKey(shown[i], values[i], false, false);
        if (same) {
            SetPosition(position);
            found = true;
            return true;
        }
    }
    return true;
}

} // namespace filomark
