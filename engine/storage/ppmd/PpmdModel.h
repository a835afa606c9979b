#pragma once

// PPM model with information inheritance (the early public PPMd variant): contexts
// up to a maximum order, each with its symbol table or a single inline state;
// escapes from a table context estimated by 43 x 8 secondary-escape contexts, from
// a single-state context by 128 x 16 adaptive binary contexts. When the heap is
// exhausted the model starts afresh.

#include "storage/ppmd/PpmdRangeCoder.h"
#include "storage/ppmd/PpmdSubAllocator.h"

#include <cstdint>

namespace filomark::ppmd {

struct State {
    std::uint8_t Symbol;
    std::uint8_t Freq;
    std::uint16_t SuccessorLow;
    std::uint16_t SuccessorHigh;
};

struct TableHead {
    std::uint16_t SummFreq;
    std::uint16_t StatsLow;
    std::uint16_t StatsHigh;
};

// One unit: a table context uses Table, a context with a single symbol keeps it in One.
struct Context {
    std::uint16_t NumStats;
    union {
        TableHead Table;
        State One;
    } U;
    std::uint32_t Suffix;
};
static_assert(sizeof(State) == 6 && sizeof(Context) == kUnitSize);

struct SeeContext {
    std::uint32_t Summ;
    std::uint8_t Shift;
    std::uint8_t Count;
};

// A coded symbol (no escape): the estimate adapts more slowly as it matures.
inline void SeeSuccess(SeeContext& see, int periodBits)
{
    if (see.Shift < periodBits && --see.Count == 0) {
        see.Summ += see.Summ;
        see.Count = static_cast<std::uint8_t>(3 << see.Shift++);
    }
}

class Model {
public:
    Model(std::uint32_t memorySize, int maxOrder);

    // Starts a fresh model (every coded block starts from scratch).
    void Restart();

    // False only when the model cannot code the symbol (a fault, never expected).
    bool EncodeSymbol(RangeEncoder& coder, std::uint8_t symbol);
    // False when the input is not a valid stream.
    bool DecodeSymbol(RangeDecoder& coder, std::uint8_t& symbol);

private:
    static constexpr int kMaxOrderLimit = 64;
    static constexpr int kSeeRows = 43, kSeeColumns = 8;
    static constexpr int kBinRows = 128, kBinColumns = 16;

    Context* Ctx(std::uint32_t ref) const { return reinterpret_cast<Context*>(heap_.Base() + ref); }
    State* StateAt(std::uint32_t ref) const { return reinterpret_cast<State*>(heap_.Base() + ref); }
    static std::uint32_t StatsRef(const Context* c);
    static void SetStatsRef(Context* c, std::uint32_t ref);
    State* Stats(const Context* c) const { return StateAt(StatsRef(c)); }
    static std::uint32_t Successor(const State* s);
    static void SetSuccessor(State* s, std::uint32_t ref);
    bool IsMasked(std::uint8_t symbol) const { return charMask_[symbol] == escCount_; }

    std::uint16_t& BinProbability(const Context* c);
    SeeContext* EscapeContext(int unmasked, std::uint32_t& scale);
    int CollectUnmasked(State** states, std::uint32_t& total);

    void EncodeTable(RangeEncoder& coder, std::uint8_t symbol);
    void EncodeBinary(RangeEncoder& coder, std::uint8_t symbol);
    void EncodeMasked(RangeEncoder& coder, std::uint8_t symbol);
    bool DecodeTable(RangeDecoder& coder);
    bool DecodeBinary(RangeDecoder& coder);
    bool DecodeMasked(RangeDecoder& coder);

    void EscapeFromTable(Context* c);
    void UpdateFirst(State* p);
    void UpdateOther(State* p);
    void UpdateAfterEscape(State* p);
    void Rescale();
    void AfterSymbol(std::uint8_t symbol);
    void UpdateModel();
    std::uint32_t CreateSuccessors(bool skip, State* p1);
    void ClearMask();

    mutable SubAllocator heap_;
    int maxOrder_;
    std::uint32_t minContext_ = 0, maxContext_ = 0;
    State* foundState_ = nullptr;
    int orderFall_ = 0;
    int numMasked_ = 0;
    int initEsc_ = 0;
    int prevSuccess_ = 0;
    std::uint8_t prevSymbol_ = 0;
    std::uint8_t escCount_ = 1;
    std::uint8_t charMask_[256] = {};
    std::uint8_t escapeRow_[256] = {};
    std::uint8_t binGroup_[256] = {};
    SeeContext see_[kSeeRows][kSeeColumns] = {};
    std::uint16_t binSumm_[kBinRows][kBinColumns] = {};
};

} // namespace filomark::ppmd
