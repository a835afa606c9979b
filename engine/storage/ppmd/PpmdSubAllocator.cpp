/*
 * Manages one zeroed heap addressed by 32-bit offsets, with the first unit reserved so offset 0
 * acts as a null reference. Reset lets text grow upward from the bottom and gives about seven
 * eighths of the heap, at the top, to units. Contexts are cut downward from hiUnit_ and tables
 * upward from loUnit_. When those meet, blocks on per-class singly linked free lists are reused
 * and larger free blocks are split. As a last resort, unitsStart_ is lowered toward the text. A
 * failed allocation returns 0.
 */
#include "storage/ppmd/PpmdSubAllocator.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace filomark::ppmd {

void SubAllocator::FreeDeleter::operator()(std::uint8_t* p) const
{
    std::free(p);
}

// The class sizes run 1, 2, 3, 4, then 6 to 12, 15 to 24 and 28 to 128 units. unitsClass_ maps n
// units to the smallest class that holds them, so 5 units map to the 6-unit class.
SubAllocator::SubAllocator(std::uint32_t heapSize) : heapSize_(heapSize)
{
    // Classes: 1-4 units in steps of 1, then steps of 2, 3 and 4 up to 128 units.
    int k = 0;
    std::uint32_t units = 0;
    for (int i = 0; i < kSizeClasses; ++i) {
        const std::uint32_t step = i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
        units += step;
        classUnits_[i] = static_cast<std::uint8_t>(units);
    }
    for (std::uint32_t n = 1; n <= 128; ++n) {
        while (classUnits_[k] < n)
            ++k;
        unitsClass_[n - 1] = static_cast<std::uint8_t>(k);
    }
    memory_.reset(static_cast<std::uint8_t*>(std::calloc(heapSize_ + 2 * kUnitSize, 1)));
    if (!memory_)
        throw std::bad_alloc();
    base_ = memory_.get();
    Reset();
}

SubAllocator::~SubAllocator() = default;

void SubAllocator::Reset()
{
    std::memset(freeList_, 0, sizeof freeList_);
    heapStart_ = kUnitSize;  // offset 0 stays the null reference
    heapEnd_ = heapStart_ + heapSize_ / kUnitSize * kUnitSize;
    // Example: a heapSize_ of 9600 gives 9600 / 8 / 12 * 7 = 700 units, or 8400 bytes.
    const std::uint32_t unitBytes = heapSize_ / 8 / kUnitSize * 7 * kUnitSize;
    text_ = heapStart_;
    base_[text_] = 0;
    unitsStart_ = heapEnd_ - unitBytes;
    loUnit_ = unitsStart_;
    hiUnit_ = heapEnd_;
}

std::uint32_t& SubAllocator::NextOf(std::uint32_t ref)
{
    // A free block keeps the offset of the next free block of its class in its first 4 bytes.
    return *reinterpret_cast<std::uint32_t*>(base_ + ref);
}

void SubAllocator::InsertNode(std::uint32_t ref, int sizeClass)
{
    NextOf(ref) = freeList_[sizeClass];
    freeList_[sizeClass] = ref;
}

std::uint32_t SubAllocator::RemoveNode(int sizeClass)
{
    const std::uint32_t ref = freeList_[sizeClass];
    freeList_[sizeClass] = NextOf(ref);
    return ref;
}

void SubAllocator::SplitBlock(std::uint32_t ref, int oldClass, int newClass)
{
    // The leftover returns to the free lists. If it is not a class size, the next smaller class is
    // cut off first. Because neighbouring classes differ by at most 4 units, the remainder is 3
    // units or fewer and always an exact class. For example, 12 units split for 1 leaves 11,
    // stored as 10 + 1.
    std::uint32_t diff = classUnits_[oldClass] - classUnits_[newClass];
    std::uint32_t p = ref + classUnits_[newClass] * kUnitSize;
    int k = unitsClass_[diff - 1];
    if (classUnits_[k] != diff) {
        --k;
        InsertNode(p, k);
        p += classUnits_[k] * kUnitSize;
        diff -= classUnits_[k];
        k = unitsClass_[diff - 1];
    }
    InsertNode(p, k);
}

std::uint32_t SubAllocator::AllocUnitsRare(int sizeClass)
{
    for (int i = sizeClass + 1; i < kSizeClasses; ++i) {
        if (freeList_[i] != 0) {
            const std::uint32_t ref = RemoveNode(i);
            SplitBlock(ref, i, sizeClass);
            return ref;
        }
    }
    const std::uint32_t bytes = classUnits_[sizeClass] * kUnitSize;
    // The strict comparison leaves the text at least one byte below the units.
    if (unitsStart_ - text_ > bytes) {
        unitsStart_ -= bytes;
        return unitsStart_;
    }
    return 0;
}

std::uint32_t SubAllocator::AllocContext()
{
    if (hiUnit_ != loUnit_) {
        hiUnit_ -= kUnitSize;
        return hiUnit_;
    }
    if (freeList_[0] != 0)
        return RemoveNode(0);
    return AllocUnitsRare(0);
}

std::uint32_t SubAllocator::AllocUnits(std::uint32_t units)
{
    const int sizeClass = unitsClass_[units - 1];
    if (freeList_[sizeClass] != 0)
        return RemoveNode(sizeClass);
    const std::uint32_t bytes = classUnits_[sizeClass] * kUnitSize;
    if (hiUnit_ - loUnit_ >= bytes) {
        const std::uint32_t ref = loUnit_;
        loUnit_ += bytes;
        return ref;
    }
    return AllocUnitsRare(sizeClass);
}

std::uint32_t SubAllocator::ExpandUnits(std::uint32_t ref, std::uint32_t oldUnits)
{
    const int oldClass = unitsClass_[oldUnits - 1];
    // When one more unit stays in the same class, the block already has room. For example, 5 units
    // sit in the 6-unit class.
    if (oldClass == unitsClass_[oldUnits])
        return ref;
    const std::uint32_t moved = AllocUnits(oldUnits + 1);
    if (moved != 0) {
        std::memcpy(base_ + moved, base_ + ref, oldUnits * kUnitSize);
        InsertNode(ref, oldClass);
    }
    // On 0 the original table is untouched and still valid.
    return moved;
}

std::uint32_t SubAllocator::ShrinkUnits(std::uint32_t ref, std::uint32_t oldUnits, std::uint32_t newUnits)
{
    const int oldClass = unitsClass_[oldUnits - 1];
    const int newClass = unitsClass_[newUnits - 1];
    if (oldClass == newClass)
        return ref;
    // A free block of the smaller class is preferred. Otherwise the tail of this block is split
    // off and freed in place.
    if (freeList_[newClass] != 0) {
        const std::uint32_t moved = RemoveNode(newClass);
        std::memcpy(base_ + moved, base_ + ref, newUnits * kUnitSize);
        InsertNode(ref, oldClass);
        return moved;
    }
    SplitBlock(ref, oldClass, newClass);
    return ref;
}

void SubAllocator::FreeUnits(std::uint32_t ref, std::uint32_t units)
{
    InsertNode(ref, unitsClass_[units - 1]);
}

bool SubAllocator::PutText(std::uint8_t byte)
{
    if (text_ + 1 >= unitsStart_)
        return false;
    base_[text_++] = byte;
    base_[text_] = 0;  // the model may peek one byte ahead; keep that byte independent of history
    return true;
}

} // namespace filomark::ppmd
