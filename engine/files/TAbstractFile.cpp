/*
 * Holds the behaviour every file object shares on top of the concrete Open, Close, Read, Write and
 * Seek. Construction and destruction keep the object in its owning store's list. Position and size
 * come from Seek alone, and the exact-count buffer calls and CopyFrom are built on Read and Write.
 * A mode change on an open file goes through a close and reopen when the concrete file asks for
 * one.
 */
#include "files/TAbstractFile.h"

#include "errors/Exception.h"
#include "files/TAbstractPlainFileSystem.h"

#include <algorithm>
#include <vector>

namespace filomark {

TAbstractFile::TAbstractFile(TAbstractPlainFileSystem* owner, const std::string& fileName)
    : owner_(owner), fileName_(fileName)
{
    if (owner_)
        owner_->AddToList(this);
}

TAbstractFile::~TAbstractFile()
{
    if (owner_)
        owner_->RemoveFromList(this);
}

void TAbstractFile::ChangeOpenMode(bool& flag, bool value)
{
    if (flag == value)
        return;
    if (!IsOpen() || !ReopensOnModeChange()) {
        flag = value;
        return;
    }
    const bool previous = flag;
    const std::int64_t position = GetPosition();
    Close();
    flag = value;
    try {
        Open(false);
    } catch (...) {
        // Leave the file as the caller had it rather than closed.
        flag = previous;
        try {
            Open(false);
            SetPosition(position);
        } catch (...) {
        }
        // Errors from the restoring attempt are dropped, so the caller sees the error of the first
        // reopen.
        throw;
    }
    SetPosition(position);
}

void TAbstractFile::SetExclusive(bool value)
{
    ChangeOpenMode(exclusive_, value);
}

void TAbstractFile::SetReadOnly(bool value)
{
    ChangeOpenMode(readOnly_, value);
}

void TAbstractFile::SetTemporary(bool value)
{
    temporary_ = value;
}

void TAbstractFile::SetPosition(std::int64_t position)
{
    Seek(position, 0);
}

std::int64_t TAbstractFile::GetPosition()
{
    return Seek(0, 1);
}

std::int64_t TAbstractFile::GetSize()
{
    const std::int64_t position = Seek(0, 1);
    const std::int64_t size = Seek(0, 2);
    Seek(position, 0);
    return size;
}

void TAbstractFile::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EEngineError("TAbstractFile.ReadBuffer - Stream read error");
}

void TAbstractFile::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EEngineError("TAbstractFile.WriteBuffer - Stream write error");
}

std::int64_t TAbstractFile::CopyFrom(TAbstractFile& source, std::int64_t count)
{
    // Count 0 means the whole source: it is rewound and its size becomes the count. A negative
    // count is returned as is, with nothing moved.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    if (count <= 0)
        return count;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(count, CopyStep)));
    // Example: count 150000 moves 61440, 61440 and then 27120 bytes. A short read or write raises
    // through ReadBuffer or WriteBuffer, leaving the earlier steps written.
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t step = std::min(left, CopyStep);
        source.ReadBuffer(buffer.data(), step);
        WriteBuffer(buffer.data(), step);
        left -= step;
    }
    return count;
}

void TAbstractFile::Reopen()
{
    const std::int64_t position = GetPosition();
    Close();
    Open(false);
    SetPosition(position);
}

} // namespace filomark
