#pragma once

// Memory of the PPMd model: one fixed heap, cut into 12-byte units handed out in
// 38 size classes. Text of the coded data grows from the bottom, contexts from the
// top, and symbol tables from the middle upwards. References are 32-bit offsets
// into the heap so that a context fits one unit; offset 0 means "none".

#include <cstddef>
#include <cstdint>
#include <memory>

namespace filomark::ppmd {

constexpr std::uint32_t kUnitSize = 12;
constexpr int kSizeClasses = 38;

class SubAllocator {
public:
    explicit SubAllocator(std::uint32_t heapSize);
    ~SubAllocator();
    SubAllocator(const SubAllocator&) = delete;
    SubAllocator& operator=(const SubAllocator&) = delete;

    // Forgets every allocation; the text area starts empty again.
    void Reset();

    std::uint8_t* Base() const { return base_; }

    std::uint32_t AllocContext();
    std::uint32_t AllocUnits(std::uint32_t units);
    // Grows a table of `oldUnits` units by one unit, moving it when its class changes.
    std::uint32_t ExpandUnits(std::uint32_t ref, std::uint32_t oldUnits);
    std::uint32_t ShrinkUnits(std::uint32_t ref, std::uint32_t oldUnits, std::uint32_t newUnits);
    void FreeUnits(std::uint32_t ref, std::uint32_t units);

    // Text area: bytes of the coded data the model's raw successors point into.
    std::uint32_t TextPos() const { return text_; }
    bool PutText(std::uint8_t byte);  // false when the text meets the units
    std::uint32_t UnitsStart() const { return unitsStart_; }

private:
    std::uint32_t AllocUnitsRare(int sizeClass);
    void InsertNode(std::uint32_t ref, int sizeClass);
    std::uint32_t RemoveNode(int sizeClass);
    void SplitBlock(std::uint32_t ref, int oldClass, int newClass);
    std::uint32_t& NextOf(std::uint32_t ref);

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };

    std::uint32_t heapSize_;
    std::unique_ptr<std::uint8_t, FreeDeleter> memory_;
    std::uint8_t* base_ = nullptr;
    std::uint32_t heapStart_ = 0, heapEnd_ = 0;
    std::uint32_t text_ = 0, unitsStart_ = 0, loUnit_ = 0, hiUnit_ = 0;
    std::uint32_t freeList_[kSizeClasses] = {};
    std::uint8_t classUnits_[kSizeClasses] = {};
    std::uint8_t unitsClass_[128] = {};
};

} // namespace filomark::ppmd
