/*
 * Streams one field's BLOB value through an in-memory copy. The constructor loads the field's
 * data, except in write mode, which starts empty. Read, Write, Seek and Truncate work on that copy
 * and one position. Flush writes the copy back into the field only when something changed. The
 * destructor flushes and swallows errors, so callers who need to see a failed write-back call
 * Flush themselves.
 */
#include "api/TVellBlobStream.h"

#include "api/framework/TDataSet.h"
#include "api/framework/TField.h"
#include "errors/Exception.h"

#include <algorithm>
#include <cstring>

namespace filomark {

TVellBlobStream::TVellBlobStream(TField& field, TBlobStreamMode mode) : field_(field), mode_(mode)
{
    TDataSet* dataSet = field.DataSet();
    // Any mode other than read needs a dataset that can be modified; a field with no dataset fails
    // here.
    if (mode != TBlobStreamMode::bmRead && (!dataSet || !dataSet->CanModify()))
        throw EEngineError("Error in TVellBlobStream.Create - Dataset is read only!");
    if (mode == TBlobStreamMode::bmWrite) {
        // Writing from the start replaces the value: it is cut at once.
        modified_ = true;
        return;
    }
    field.GetData(data_);
}

TVellBlobStream::~TVellBlobStream()
{
    try {
        Flush();
    } catch (...) {
        // A destructor cannot report; callers that care call Flush first.
    }
}

std::int64_t TVellBlobStream::Read(void* buffer, std::int64_t count)
{
    // A read at or past the end, or of zero bytes, returns 0.
    if (count <= 0 || position_ >= Size())
        return 0;
    const std::int64_t n = std::min(count, Size() - position_);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TVellBlobStream::Write(const void* buffer, std::int64_t count)
{
    if (mode_ == TBlobStreamMode::bmRead)
        throw EEngineError("Error in TVellBlobStream.Write - blob stream is read only!");
    if (count <= 0)
        return 0;
    // Writing past the end grows the buffer, and resize zero-fills any gap: size 10, Seek to 20,
    // write 5 gives size 25 with bytes 10 to 19 zero.
    const auto end = static_cast<std::size_t>(position_ + count);
    if (end > data_.size())
        data_.resize(end);
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += count;
    modified_ = true;
    return count;
}

std::int64_t TVellBlobStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = position_;
    else if (origin == TSeekOrigin::soEnd)
        base = Size();
    // A seek before the start clamps to 0; a seek past the end is allowed and takes effect on the
    // next Write.
    position_ = std::max<std::int64_t>(0, base + offset);
    return position_;
}

void TVellBlobStream::Truncate()
{
    if (mode_ == TBlobStreamMode::bmRead)
        throw EEngineError("Error in TVellBlobStream.Write - blob stream is read only!");
    // Cuts at the position, or keeps the size when the position lies past the end, but still marks
    // the stream modified.
    data_.resize(static_cast<std::size_t>(std::min(position_, Size())));
    modified_ = true;
}

void TVellBlobStream::Flush()
{
    if (!modified_)
        return;
    // The flag is cleared before SetData, so if SetData throws, a later Flush, including the
    // destructor's, does not retry.
    modified_ = false;
    field_.SetData(&data_);
}

} // namespace filomark
