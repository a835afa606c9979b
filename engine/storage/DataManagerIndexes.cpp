// Indexes of TVellDataManager: arrays of physical record numbers in key
// order, searched by the table's binary search, built by quicksort, kept in
// the ".idx" file while current.
#include "storage/TVellDataManager.h"

#include "errors/Exception.h"
#include "errors/VTblException.h"
#include "files/TAbstractFile.h"
#include "storage/ByteIO.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace filomark {

using namespace storage_bytes;

namespace {

// Holds the modification counter as u32 at offset 0, the saved index count as i32 at offset 4, and
// the version as a double at offset 8.
constexpr std::size_t kIndexFileHeaderSize = 16;
// One length byte followed by up to 255 name characters, zero-filled to the full width.
constexpr std::size_t kIndexNameWidth = 256;

// Relies on the type codes from ftString to ftDateTime forming one contiguous numeric range.
bool IndexableType(int type)
{
    return (type >= ftString && type <= ftDateTime) || type == ftWideString || type == ftLargeint;
}

bool InList(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& entry : names)
        if (SameName(entry, name))
            return true;
    return false;
}

// A blank list splits into a single empty name, which is dropped, so "" yields no names at all.
std::vector<std::string> NonBlankNames(const std::string& list)
{
    std::vector<std::string> names = SplitFieldList(list);
    if (names.size() == 1 && names[0].empty())
        names.clear();
    return names;
}

} // namespace

void TVellDataManager::RequireOpen(const char* operation) const
{
    if (!open_)
        throw EEngineError(std::string("Error in TVellDataManager.") + operation + " - table is not opened.");
}

// Returns the first index whose name matches under SameName, or -1 when none does.
std::int32_t TVellDataManager::FindIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (SameName(indexes_[i].Name, name))
            return static_cast<std::int32_t>(i);
    return -1;
}

// ------------------------------------------------------------------ search

std::int32_t TVellDataManager::BinarySearch(const TIndexData& index, const std::uint8_t* key, std::int32_t parts,
                                            bool exact, bool partial)
{
    // Returns the position of some record whose key compares equal, or else the insertion point in
    // 0..m. The probe starts mid-array and moves by a step that halves down to 1. When two
    // adjacent probes point in opposite directions, the larger one is returned. For keys
    // 10,20,30,40 and key 25, probe 2 (30) moves left, probe 1 (20) moves right, and 2 is
    // returned.
    const std::int32_t m = static_cast<std::int32_t>(index.Records.size());
    if (m == 0)
        return 0;
    std::int32_t probe = m / 2;
    std::int32_t step = m / 2;
    std::int32_t previousProbe = -1;
    int previousDirection = 0;
    for (;;) {
        step = std::max(1, step / 2);
        const std::uint8_t* record = cache_->GetRecordPtr(index.Records[static_cast<std::size_t>(probe)]);
        const int order = CompareKeys(layout_, index, key, record, parts, exact, partial);
        if (order == 0)
            return probe;
        const int direction = order < 0 ? -1 : 1;
        if (previousDirection != 0 && direction != previousDirection &&
            (probe - previousProbe == 1 || previousProbe - probe == 1))
            return std::max(probe, previousProbe);
        if (step == 1) {
            // Once steps are single, running off either end gives 0 or m.
            if (direction < 0 && probe == 0)
                return 0;
            if (direction > 0 && probe == m - 1)
                return m;
        }
        previousProbe = probe;
        previousDirection = direction;
        probe = std::clamp(probe + direction * step, 0, m - 1);
    }
}

std::int32_t TVellDataManager::PositionOf(TIndexData& index, std::int32_t recordNo)
{
    // The record's own image serves as the search key. Copying it means the key does not depend on
    // the cache pointer staying valid.
    std::memcpy(keyScratch_.data(), cache_->GetRecordPtr(recordNo), static_cast<std::size_t>(slotSize_));
    const std::int32_t m = static_cast<std::int32_t>(index.Records.size());
    const std::int32_t found = BinarySearch(index, keyScratch_.data(), index.PartCount(), false, false);
    if (found < m && index.Records[static_cast<std::size_t>(found)] == recordNo)
        return found;
    // Equal keys can fill a range around 'found', so the search widens one step at a time on both
    // sides until it finds recordNo or both ends pass the array; -1 means the record is absent.
    for (std::int32_t distance = 1;; ++distance) {
        const std::int32_t below = found - distance, above = found + distance;
        if (below < 0 && above >= m)
            return -1;
        if (below >= 0 && below < m && index.Records[static_cast<std::size_t>(below)] == recordNo)
            return below;
        if (above < m && index.Records[static_cast<std::size_t>(above)] == recordNo)
            return above;
    }
}

std::int32_t TVellDataManager::FindRecordPosition(std::int32_t indexNo, std::int32_t recordNo)
{
    Lock lock(mutex_);
    RequireOpen("FindRecordPosition");
    // Bad index or record numbers give -1 rather than an exception; an unbuilt index is sorted
    // first.
    if (indexNo < 0 || indexNo >= IndexCount() || recordNo < 0 || recordNo >= header_.RecordCount)
        return -1;
    BuildIndex(indexNo);
    return PositionOf(indexes_[static_cast<std::size_t>(indexNo)], recordNo);
}

std::int32_t TVellDataManager::SearchKey(const std::uint8_t* keyImage, std::int32_t indexNo, std::int32_t keyParts,
                                         bool exact, bool forward, bool partial)
{
    Lock lock(mutex_);
    RequireOpen("SearchKey");
    if (indexNo < 0 || indexNo >= IndexCount())
        throw EEngineError("Error in TVellDataManager.SearchKey - invalid index number " + std::to_string(indexNo) + ".");
    BuildIndex(indexNo);
    TIndexData& index = indexes_[static_cast<std::size_t>(indexNo)];
    const std::int32_t m = static_cast<std::int32_t>(index.Records.size());
    // Zero, negative or excessive part counts all mean every part of the index.
    if (keyParts <= 0 || keyParts > index.PartCount())
        keyParts = index.PartCount();
    // keyImage must supply at least slotSize_ bytes.
    std::memcpy(keyScratch_.data(), keyImage, static_cast<std::size_t>(slotSize_));
    const std::uint8_t* key = keyScratch_.data();
    const std::int32_t position = BinarySearch(index, key, keyParts, true, partial);
    // Past the end, an exact search fails, while a non-exact one lands on the last position (or -1
    // when the index is empty).
    if (position >= m)
        return exact || m == 0 ? -1 : m - 1;
    auto matches = [&](std::int32_t at) {
        return CompareKeys(layout_, index, key, cache_->GetRecordPtr(index.Records[static_cast<std::size_t>(at)]),
                           keyParts, true, partial) == 0;
    };
    // Without a match, an exact search gives -1, while a non-exact one gives the position where
    // the key would go.
    if (!matches(position))
        return exact ? -1 : position;
    std::int32_t answer = position;
    const std::int32_t step = forward ? 1 : -1;
    // Walks from the found match to the last equal key when searching forward, or to the first
    // when searching backward.
    while (answer + step >= 0 && answer + step < m && matches(answer + step))
        answer += step;
    return answer;
}

// ---------------------------------------------------------------- building

void TVellDataManager::SortIndex(TIndexData& index, std::int32_t left, std::int32_t right)
{
    // Sorts record numbers in place with Hoare partitioning, comparing record images from the
    // cache. The order of equal keys is not kept.
    std::vector<std::int32_t>& a = index.Records;
    while (left < right) {
        std::int32_t i = left, j = right;
        const std::int32_t middle = left + (right - left) / 2;
        // The pivot key is copied, so it stays fixed while the array entries around it are
        // swapped.
        std::memcpy(pivotScratch_.data(), cache_->GetRecordPtr(a[static_cast<std::size_t>(middle)]),
                    static_cast<std::size_t>(slotSize_));
        const std::uint8_t* pivot = pivotScratch_.data();
        const std::int32_t parts = index.PartCount();
        do {
            while (CompareKeys(layout_, index, cache_->GetRecordPtr(a[static_cast<std::size_t>(i)]), pivot, parts,
                               false, false) < 0)
                ++i;
            while (CompareKeys(layout_, index, cache_->GetRecordPtr(a[static_cast<std::size_t>(j)]), pivot, parts,
                               false, false) > 0)
                --j;
            if (i <= j) {
                std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part so the depth stays logarithmic.
        if (j - left < right - i) {
            if (left < j)
                SortIndex(index, left, j);
            left = i;
        } else {
            if (i < right)
                SortIndex(index, i, right);
            right = j;
        }
    }
}

// Builds lazily: the identity permutation 0..RecordCount-1 is sorted by key. Built is set before
// sorting and cleared on any exception, so a later call tries again.
void TVellDataManager::BuildIndex(std::int32_t indexNo)
{
    Lock lock(mutex_);
    TIndexData& index = indexes_[static_cast<std::size_t>(indexNo)];
    if (index.Built)
        return;
    index.Built = true;
    index.Records.resize(static_cast<std::size_t>(header_.RecordCount));
    std::iota(index.Records.begin(), index.Records.end(), 0);
    try {
        if (header_.RecordCount > 1)
            SortIndex(index, 0, header_.RecordCount - 1);
    } catch (...) {
        index.Built = false;
        throw;
    }
}

void TVellDataManager::RebuildAllIndexes()
{
    Lock lock(mutex_);
    // All flags are cleared before any build, so no index keeps stale record arrays.
    for (TIndexData& index : indexes_)
        index.Built = false;
    for (IDataManagerClient* client : clients_)
        client->ClientBuildIndexesProgress(0, true, false);
    const std::size_t total = indexes_.size();
    for (std::size_t i = 0; i < total; ++i) {
        BuildIndex(static_cast<std::int32_t>(i));
        // Reports percent done after each index: with 3 indexes, 33.3, 66.7 and 100, followed by a
        // final call flagged as finished.
        for (IDataManagerClient* client : clients_)
            client->ClientBuildIndexesProgress(static_cast<double>(i + 1) / static_cast<double>(total) * 100.0, false,
                                               false);
    }
    for (IDataManagerClient* client : clients_)
        client->ClientBuildIndexesProgress(100, false, true);
}

// ------------------------------------------------------- adding, deleting

void TVellDataManager::InternalAddIndex(TIndexData index, bool checkNameLength)
{
    // Checks run in a fixed order: name present, name length, fields present, enough sort orders,
    // and a unique name. Case-insensitivity is then padded with 0 and cleared for non-text parts.
    // Field -1 is the row id and is checked as ftInteger. The new index is built at once.
    Lock lock(mutex_);
    const std::string where = "Error in TVellDataManager.InternalAddIndex - ";
    if (index.Name.empty())
        throw EEngineError(where + "name is empty.");
    if (checkNameLength && index.Name.size() > kNameMaxLength)
        throw EEngineError(where + "name length > ." + std::to_string(kNameMaxLength));
    if (index.Fields.empty())
        throw EEngineError(where + "empty field name list");
    if (index.Ascending.size() < index.Fields.size())
        throw EEngineError(where + "empty sort orders list");
    if (FindIndex(index.Name) >= 0)
        throw EEngineError(where + "index \"" + index.Name + "\" already exists!");
    index.CaseInsensitive.resize(index.Fields.size(), 0);
    index.Ascending.resize(index.Fields.size());
    for (std::size_t k = 0; k < index.Fields.size(); ++k) {
        const std::int32_t field = index.Fields[k];
        if (field < -1 || field >= FieldCount())
            throw EEngineError(where + "unsupported field type!");
        const int type = field < 0 ? ftInteger : fields_[static_cast<std::size_t>(field)].Type;
        if (!IndexableType(type))
            throw EEngineError(where + "unsupported field type!");
        if (type != ftString && type != ftWideString)
            index.CaseInsensitive[k] = 0;
    }
    index.Records.clear();
    index.Built = false;
    indexes_.push_back(std::move(index));
    BuildIndex(IndexCount() - 1);
}

void TVellDataManager::AddIndex(const std::string& name, const std::string& fieldList, bool noSave,
                                const std::string& caseInsFields, const std::string& descFields,
                                std::uint8_t options)
{
    Lock lock(mutex_);
    const std::vector<std::string> names = NonBlankNames(fieldList);
    const std::vector<std::string> descending = NonBlankNames(descFields);
    const std::vector<std::string> caseInsensitive = NonBlankNames(caseInsFields);
    TIndexData index;
    index.Name = name;
    index.Options = options;
    for (const std::string& field : names) {
        // A field number of -2 is refused with error 1067, naming the field.
        const std::int32_t fieldNo = InternalGetFieldNo(field);
        if (fieldNo == -2)
            throw VTblException(1067, {}, {field});
        index.Fields.push_back(fieldNo);
        // The ixDescending and ixCaseInsensitive options apply to every part; otherwise only the
        // fields named in the lists are affected.
        const bool down = (options & ixDescending) != 0 || InList(descending, field);
        index.Ascending.push_back(down ? 0 : 1);
        index.CaseInsensitive.push_back(((options & ixCaseInsensitive) != 0 || InList(caseInsensitive, field)) ? 1 : 0);
    }
    InternalAddIndex(std::move(index));
    if (!noSave)
        SaveIndexesToDisk();
}

std::string TVellDataManager::CreateTemporaryIndex(const std::string& fieldList, const std::string& descFields,
                                                   const std::string& caseInsFields)
{
    Lock lock(mutex_);
    std::string name;
    // Draws random numbers until the prefixed name is unused. The index is never saved to disk.
    do
        name = kTemporaryIndexPrefix + std::to_string(RandomNameNumber());
    while (FindIndex(name) >= 0);
    AddIndex(name, fieldList, true, caseInsFields, descFields, 0);
    return name;
}

std::int32_t TVellDataManager::DeleteIndex(const std::string& name, bool noSave)
{
    Lock lock(mutex_);
    const std::string where = "Error in TVellDataManager.DeleteIndex - ";
    if (!open_)
        throw EEngineError(where + "table is not opened.");
    if (name.empty())
        throw EEngineError(where + "name is empty.");
    const std::int32_t position = FindIndex(name);
    if (position < 0)
        throw EEngineError(where + "index \"" + name + "\" doesn't exist!");
    // A table keeps at least one index: the last one is refused, not removed.
    if (IndexCount() == 1)
        throw EEngineError("TVellDataManager.DeleteIndex - last index deleted!");
    indexes_.erase(indexes_.begin() + position);
    if (!noSave)
        SaveIndexesToDisk();
    return position;
}

void TVellDataManager::CreateDefaultIndexes(bool automatic)
{
    // Every table gets a unique row-id index named "@" plus the row-id name. With 'automatic',
    // each field except BLOB and Bytes fields also gets "@name", and text fields get "@@name"
    // case-insensitive. Names skip the length check, since prefixes can push them past the limit.
    TIndexData rowId;
    rowId.Name = "@" + header_.RowIdName;
    rowId.Fields = {-1};
    rowId.Ascending = {1};
    rowId.CaseInsensitive = {0};
    rowId.Options = ixUnique;
    InternalAddIndex(std::move(rowId), false);
    if (!automatic)
        return;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TFieldHeader& field = fields_[i];
        if (IsBlobFieldType(field.Type) || field.Type == ftBytes)
            continue;
        const bool text = field.Type == ftString || field.Type == ftWideString;
        if (text) {
            TIndexData ci;
            ci.Name = "@@" + field.Name;
            ci.Fields = {static_cast<std::int32_t>(i)};
            ci.Ascending = {1};
            ci.CaseInsensitive = {1};
            ci.Options = ixCaseInsensitive;
            InternalAddIndex(std::move(ci), false);
        }
        TIndexData plain;
        plain.Name = "@" + field.Name;
        plain.Fields = {static_cast<std::int32_t>(i)};
        plain.Ascending = {1};
        plain.CaseInsensitive = {0};
        InternalAddIndex(std::move(plain), false);
    }
}

// ------------------------------------------------------------ index file

void TVellDataManager::SaveIndexesToDisk()
{
    Lock lock(mutex_);
    // Writes a 16-byte header and one descriptor per non-temporary index. When records exist, it
    // then writes the record arrays in the same order. A 3-part descriptor takes 256 + 4 + 12 + 2
    // + 3 = 277 bytes.
    if (!idxFile_ || readOnly_)
        return;
    std::vector<std::uint8_t> bytes(kIndexFileHeaderSize);
    std::int32_t written = 0;
    for (const TIndexData& index : indexes_) {
        if (index.Temporary())
            continue;
        ++written;
        const std::size_t n = index.Fields.size();
        const std::size_t bitBytes = (n + 7) / 8;
        const std::size_t at = bytes.size();
        bytes.resize(at + kIndexNameWidth + 4 + 4 * n + 2 * bitBytes + 3, 0);
        std::uint8_t* p = bytes.data() + at;
        PutShortString(p, kIndexNameWidth, index.Name);
        p += kIndexNameWidth;
        PutI32(p, static_cast<std::int32_t>(n));
        p += 4;
        for (const std::int32_t field : index.Fields) {
            PutI32(p, field);
            p += 4;
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (index.Ascending[k])
                p[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
            if (index.CaseInsensitive[k])
                p[bitBytes + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
        }
        p += 2 * bitBytes;
        p[0] = index.AllCaseInsensitive ? 1 : 0;
        p[1] = index.AllDescending ? 1 : 0;
        p[2] = index.Options;
    }
    if (header_.RecordCount > 0) {
        for (std::int32_t i = 0; i < IndexCount(); ++i) {
            if (indexes_[static_cast<std::size_t>(i)].Temporary())
                continue;
            // Arrays are built before saving, so each holds exactly RecordCount entries of 4
            // bytes.
            BuildIndex(i);
            const std::vector<std::int32_t>& records = indexes_[static_cast<std::size_t>(i)].Records;
            const std::size_t at = bytes.size();
            bytes.resize(at + records.size() * 4);
            for (std::size_t r = 0; r < records.size(); ++r)
                PutI32(bytes.data() + at + r * 4, records[r]);
        }
    }
    // The header is filled last, because the count of written indexes is known only after the
    // loop.
    PutU32(bytes.data(), header_.ModificationCounter);
    PutI32(bytes.data() + 4, written);
    PutDouble(bytes.data() + 8, header_.Version);
    idxFile_->SetPosition(0);
    idxFile_->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Sizing after the write drops any tail left from a longer earlier file.
    idxFile_->SetSize(static_cast<std::int64_t>(bytes.size()));
    // Records the counter that was saved, so a later load can tell whether the file is current.
    indexFileCounter_ = header_.ModificationCounter;
    indexFileKnown_ = true;
}

bool TVellDataManager::ParseIndexFile(const std::vector<std::uint8_t>& bytes, std::uint32_t& counter,
                                      std::size_t& arraysAt, std::int32_t& atNames)
{
    // Appends each parsed descriptor to indexes_ as it goes, so a failure midway leaves part of
    // them behind. Every read is checked against the remaining bytes first. atNames counts names
    // beginning with '@'. Parts are capped at 10*(fields+1)^2, which is 250 for 4 fields.
    counter = GetU32(bytes.data());
    const std::int32_t count = GetI32(bytes.data() + 4);
    if (count <= 0)
        return false;
    const std::int64_t fieldCount = FieldCount();
    const std::int64_t maxParts = 10 * (fieldCount + 1) * (fieldCount + 1);
    std::size_t pos = kIndexFileHeaderSize;
    auto left = [&](std::size_t need) { return bytes.size() >= pos && bytes.size() - pos >= need; };
    for (std::int32_t i = 0; i < count; ++i) {
        if (!left(kIndexNameWidth))
            return false;
        TIndexData index;
        index.Name = GetShortString(bytes.data() + pos, kIndexNameWidth);
        pos += kIndexNameWidth;
        if (index.Name.empty())
            return false;
        if (index.Name[0] == '@')
            ++atNames;
        if (!left(4))
            return false;
        const std::int32_t n = GetI32(bytes.data() + pos);
        pos += 4;
        if (n <= 0 || n > maxParts || !left(4 * static_cast<std::size_t>(n)))
            return false;
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t field = GetI32(bytes.data() + pos);
            pos += 4;
            if (field < -1 || field >= fieldCount)
                return false;
            index.Fields.push_back(field);
        }
        const std::size_t bitBytes = (static_cast<std::size_t>(n) + 7) / 8;
        if (!left(2 * bitBytes + 3))
            return false;
        for (std::int32_t k = 0; k < n; ++k) {
            index.Ascending.push_back((bytes[pos + k / 8] >> (k % 8)) & 1);
            index.CaseInsensitive.push_back((bytes[pos + bitBytes + k / 8] >> (k % 8)) & 1);
        }
        pos += 2 * bitBytes;
        index.AllCaseInsensitive = bytes[pos] != 0;
        index.AllDescending = bytes[pos + 1] != 0;
        index.Options = bytes[pos + 2];
        pos += 3;
        // Marked built in advance; LoadIndexes fills the arrays from the file or rebuilds them
        // all.
        index.Built = true;
        indexes_.push_back(std::move(index));
    }
    arraysAt = pos;
    return true;
}

// Accepts only a permutation: exactly RecordCount entries, each in range and none repeated.
bool TVellDataManager::ValidIndexArray(const std::vector<std::int32_t>& records) const
{
    if (records.size() != static_cast<std::size_t>(header_.RecordCount))
        return false;
    std::vector<std::uint8_t> seen(records.size(), 0);
    for (const std::int32_t r : records) {
        if (r < 0 || r >= header_.RecordCount || seen[static_cast<std::size_t>(r)])
            return false;
        seen[static_cast<std::size_t>(r)] = 1;
    }
    return true;
}

void TVellDataManager::LoadIndexes()
{
    indexes_.clear();
    indexFileKnown_ = false;
    std::vector<std::uint8_t> bytes;
    bool usable = false;
    std::uint32_t counter = 0;
    std::size_t arraysAt = 0;
    std::int32_t atNames = 0;
    if (idxFile_) {
        const std::int64_t size = idxFile_->GetSize();
        // The 16-byte header needs at least 16 bytes.
        if (size > 15) {
            bytes.resize(static_cast<std::size_t>(size));
            idxFile_->SetPosition(0);
            const std::int64_t got = idxFile_->Read(bytes.data(), size);
            // A short read shrinks the buffer to the bytes actually read before parsing.
            bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, got)));
            usable = bytes.size() > 15 && ParseIndexFile(bytes, counter, arraysAt, atNames);
        }
    }
    if (!usable) {
        indexes_.clear();
        // Drops any descriptors left by a failed parse. Automatic per-field indexes are recreated
        // when more than one '@' name was seen. The rebuilt set is saved unless the table is
        // read-only.
        CreateDefaultIndexes(atNames > 1);
        RebuildAllIndexes();
        if (!readOnly_)
            SaveIndexesToDisk();
        return;
    }
    indexFileCounter_ = counter;
    indexFileKnown_ = true;
    const std::size_t count = static_cast<std::size_t>(header_.RecordCount);
    // With no records, the descriptors alone suffice and the arrays stay empty.
    if (count == 0)
        return;
    bool current = counter == header_.ModificationCounter &&
                   bytes.size() - arraysAt >= indexes_.size() * count * 4;
    for (std::size_t i = 0; current && i < indexes_.size(); ++i) {
        std::vector<std::int32_t>& records = indexes_[i].Records;
        records.resize(count);
        const std::uint8_t* p = bytes.data() + arraysAt + i * count * 4;
        for (std::size_t r = 0; r < count; ++r)
            records[r] = GetI32(p + r * 4);
        current = ValidIndexArray(records);
    }
    if (!current)
        RebuildAllIndexes();
}

} // namespace filomark
