/*
 * An adaptive context model for PPMd coding, with contexts and their symbol tables in a heap
 * addressed by 32-bit references. Each symbol is coded in the current context, through one of two
 * paths. A single-symbol context uses a shared adaptive probability from binSumm_. Larger contexts
 * use frequency intervals out of SummFreq. When the symbol is absent, the coder escapes to the
 * suffix context with already-tried symbols masked. Encoder and decoder apply identical updates
 * after each symbol, so their models stay in sync only if both see the same sequence. Restart must
 * run before coding; the constructor calls it.
 */
#include "storage/ppmd/PpmdModel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace filomark::ppmd {

namespace {

constexpr int kMaxFreq = 124;
constexpr unsigned kBinBits = 14;
constexpr std::uint32_t kBinScale = 1u << kBinBits;
constexpr int kPeriodBits = 7;
constexpr int kInterval = 1 << kPeriodBits;

// Rounded summ / 128, e.g. (10240 + 32) >> 7 = 80.
int BinMean(int summ)
{
    return (summ + (1 << (kPeriodBits - 2))) >> kPeriodBits;
}

// Takes Summ >> Shift as the estimate and subtracts it, so the sum decays toward recent use. The
// result is at least 1, so a scale is never zero.
std::uint32_t SeeMean(SeeContext& see)
{
    const std::uint32_t r = see.Summ >> see.Shift;
    see.Summ -= r;
    return r + (r == 0);
}

} // namespace

// binGroup_, indexed by the suffix's symbol count minus one, maps 1 symbol to 0, 2 to 2, 3 to 11
// to 4, and more to 6.
Model::Model(std::uint32_t memorySize, int maxOrder)
    : heap_(memorySize), maxOrder_(std::clamp(maxOrder, 1, kMaxOrderLimit - 2))
{
    // Escape rows: exact for small numbers of candidate symbols, coarser above.
    int row = 0, step = 2, left = 2;
    bool second = false;
    for (int n = 0; n < 256; ++n) {
        if (n < 12) {
            escapeRow_[n] = static_cast<std::uint8_t>(n);
            row = 12;
            continue;
        }
        // Counts 12 and up share rows. Rows 12 and 13 take 2 counts each, rows 14 and 15 take 3,
        // and so on: n = 12,13 → 12; 14,15 → 13; 16,17,18 → 14. The result is capped at the last
        // row.
        escapeRow_[n] = static_cast<std::uint8_t>(std::min(row, kSeeRows - 1));
        if (--left == 0) {
            ++row;
            second = !second;
            if (!second)
                ++step;
            left = step;
        }
    }
    // Binary contexts look at how many symbols the next shorter context knows.
    for (int n = 0; n < 256; ++n)
        binGroup_[n] = static_cast<std::uint8_t>(n == 0 ? 0 : n == 1 ? 2 : n <= 10 ? 4 : 6);
    Restart();
}

// References exceed 16 bits, so they are stored split into two 16-bit halves.
std::uint32_t Model::StatsRef(const Context* c)
{
    return c->U.Table.StatsLow | (static_cast<std::uint32_t>(c->U.Table.StatsHigh) << 16);
}

void Model::SetStatsRef(Context* c, std::uint32_t ref)
{
    c->U.Table.StatsLow = static_cast<std::uint16_t>(ref);
    c->U.Table.StatsHigh = static_cast<std::uint16_t>(ref >> 16);
}

std::uint32_t Model::Successor(const State* s)
{
    return s->SuccessorLow | (static_cast<std::uint32_t>(s->SuccessorHigh) << 16);
}

void Model::SetSuccessor(State* s, std::uint32_t ref)
{
    s->SuccessorLow = static_cast<std::uint16_t>(ref);
    s->SuccessorHigh = static_cast<std::uint16_t>(ref >> 16);
}

void Model::ClearMask()
{
    escCount_ = 1;
    std::memset(charMask_, 0, sizeof charMask_);
}

void Model::Restart()
{
    heap_.Reset();
    ClearMask();
    orderFall_ = maxOrder_;
    numMasked_ = 0;
    prevSuccess_ = 0;
    prevSymbol_ = 0;
    initEsc_ = 4;

    const std::uint32_t root = heap_.AllocContext();
    Context* c = Ctx(root);
    // The root knows all 256 bytes at frequency 1. A SummFreq of 257 leaves a weight of 1 for
    // escape.
    c->NumStats = 256;
    c->U.Table.SummFreq = 257;
    c->Suffix = 0;
    // Each unit holds two states, so 256 states need 128 units.
    const std::uint32_t stats = heap_.AllocUnits(128);
    SetStatsRef(c, stats);
    State* s = StateAt(stats);
    for (int i = 0; i < 256; ++i) {
        s[i].Symbol = static_cast<std::uint8_t>(i);
        s[i].Freq = 1;
        SetSuccessor(&s[i], 0);
    }
    minContext_ = maxContext_ = root;
    foundState_ = s;

    // A symbol seen often in a context is likely again; the more often, the likelier.
    for (int i = 0; i < kBinRows; ++i)
        for (int k = 0; k < kBinColumns; ++k) {
            // For example, row 0 with an even column gives 16384 − 12288 / 2 = 10240, a starting
            // probability of 0.625 for the known symbol.
            const int escape = (k & 1) ? 0x1800 : 0x3000;
            binSumm_[i][k] = static_cast<std::uint16_t>(kBinScale - escape / (i + 2));
        }
    for (int i = 0; i < kSeeRows; ++i)
        for (int k = 0; k < kSeeColumns; ++k)
            see_[i][k] = SeeContext{static_cast<std::uint32_t>(3 * i + 8) << (kPeriodBits - 4),
                                    static_cast<std::uint8_t>(kPeriodBits - 4), 4};
}

// The row comes from the symbol's count, capped at kBinRows. The column combines the last hit, the
// suffix's group and whether the previous byte is at least 0x40. A binary context always has a
// suffix, because the root keeps all 256 symbols.
std::uint16_t& Model::BinProbability(const Context* c)
{
    const int row = std::min<int>(c->U.One.Freq, kBinRows) - 1;
    const int suffixStats = Ctx(c->Suffix)->NumStats;
    const int column = prevSuccess_ + binGroup_[suffixStats - 1] + (prevSymbol_ >= 0x40 ? 8 : 0);
    return binSumm_[std::max(row, 0)][column];
}

// Contexts with 256 symbols, and the root, use a flat scale of 1 with no SEE entry. Otherwise the
// three bits of the column depend on the unmasked count, the table's average frequency and how
// many symbols were masked.
SeeContext* Model::EscapeContext(int unmasked, std::uint32_t& scale)
{
    const Context* c = Ctx(minContext_);
    if (c->NumStats == 256 || c->Suffix == 0) {
        scale = 1;
        return nullptr;
    }
    const int suffixStats = Ctx(c->Suffix)->NumStats;
    const int column = (unmasked < suffixStats - c->NumStats) + 2 * (c->U.Table.SummFreq < 11 * c->NumStats) +
                       4 * (numMasked_ > unmasked);
    SeeContext* see = &see_[escapeRow_[unmasked - 1]][column];
    scale = SeeMean(*see);
    return see;
}

// Returns the unmasked states of the current context and their frequency total, for coding after
// an escape.
int Model::CollectUnmasked(State** states, std::uint32_t& total)
{
    const Context* c = Ctx(minContext_);
    int n = 0;
    total = 0;
    // A single-symbol context met after an escape holds a masked symbol (or, after
    // a rescale dropped it from a longer context, one the root still codes).
    if (c->NumStats == 1)
        return 0;
    State* s = Stats(c);
    for (int i = 0; i < c->NumStats; ++i) {
        if (!IsMasked(s[i].Symbol)) {
            states[n++] = &s[i];
            total += s[i].Freq;
        }
    }
    return n;
}

// Marks every symbol of the escaped table with the current stamp, so shorter contexts skip them.
// The null foundState_ tells the caller loop to move to the suffix.
void Model::EscapeFromTable(Context* c)
{
    State* s = Stats(c);
    for (int i = 0; i < c->NumStats; ++i)
        charMask_[s[i].Symbol] = escCount_;
    numMasked_ = c->NumStats;
    foundState_ = nullptr;
}

void Model::UpdateFirst(State* p)
{
    foundState_ = p;
    p->Freq = static_cast<std::uint8_t>(p->Freq + 4);
    Ctx(minContext_)->U.Table.SummFreq += 4;
    if (p->Freq > kMaxFreq)
        Rescale();
}

// A single swap with the left neighbour keeps the table roughly sorted by descending frequency, so
// frequent symbols sit early.
void Model::UpdateOther(State* p)
{
    p->Freq = static_cast<std::uint8_t>(p->Freq + 4);
    Ctx(minContext_)->U.Table.SummFreq += 4;
    if (p[0].Freq > p[-1].Freq) {
        std::swap(p[0], p[-1]);
        --p;
    }
    foundState_ = p;
    if (p->Freq > kMaxFreq)
        Rescale();
}

void Model::UpdateAfterEscape(State* p)
{
    foundState_ = p;
    p->Freq = static_cast<std::uint8_t>(p->Freq + 4);
    Ctx(minContext_)->U.Table.SummFreq += 4;
    if (p->Freq > kMaxFreq)
        Rescale();
    // A new stamp makes earlier masks stale without clearing the whole array.
    ++escCount_;
}

// Moves the found state to the front and halves all frequencies. Zero-frequency states at the end
// are dropped, and a lone survivor turns the context into a binary one. For example, frequencies
// [128,3,1] with SummFreq 140 and adder 0 become [64,1,0]. The escape weight becomes 8, plus 1 for
// the dropped state, giving 9. The table shrinks from 2 units to 1, and SummFreq becomes 65 + 9 −
// 4 = 70.
void Model::Rescale()
{
    Context* c = Ctx(minContext_);
    const std::uint32_t statsRef = StatsRef(c);
    State* s = StateAt(statsRef);
    const int oldStats = c->NumStats;
    for (State* p = foundState_; p != s; --p)
        std::swap(p[0], p[-1]);
    s[0].Freq = static_cast<std::uint8_t>(s[0].Freq + 4);
    c->U.Table.SummFreq += 4;
    // Halving keeps recent statistics weighted more; the root never loses a symbol.
    const int adder = (orderFall_ != 0 || c->Suffix == 0) ? 1 : 0;
    // escape ends as the part of SummFreq not held by any symbol.
    int escape = c->U.Table.SummFreq - s[0].Freq;
    s[0].Freq = static_cast<std::uint8_t>((s[0].Freq + adder) >> 1);
    int summ = s[0].Freq;
    for (int i = 1; i < oldStats; ++i) {
        escape -= s[i].Freq;
        s[i].Freq = static_cast<std::uint8_t>((s[i].Freq + adder) >> 1);
        summ += s[i].Freq;
        if (s[i].Freq > s[i - 1].Freq) {
            const State moving = s[i];
            int j = i;
            while (j > 0 && moving.Freq > s[j - 1].Freq) {
                s[j] = s[j - 1];
                --j;
            }
            s[j] = moving;
        }
    }
    escape = std::max(escape, 0);
    if (s[oldStats - 1].Freq == 0) {
        int zeros = 0;
        while (zeros < oldStats - 1 && s[oldStats - 1 - zeros].Freq == 0)
            ++zeros;
        escape += zeros;
        const int newStats = oldStats - zeros;
        c->NumStats = static_cast<std::uint16_t>(newStats);
        // The lone state's frequency is halved once per halving of escape, until escape is at most
        // 1, then it is stored inline.
        if (newStats == 1) {
            State only = s[0];
            do {
                only.Freq = static_cast<std::uint8_t>(only.Freq - (only.Freq >> 1));
                escape >>= 1;
            } while (escape > 1);
            heap_.FreeUnits(statsRef, static_cast<std::uint32_t>((oldStats + 1) >> 1));
            c->U.One = only;
            foundState_ = &c->U.One;
            return;
        }
        const auto oldUnits = static_cast<std::uint32_t>((oldStats + 1) >> 1);
        const auto newUnits = static_cast<std::uint32_t>((newStats + 1) >> 1);
        if (oldUnits != newUnits)
            SetStatsRef(c, heap_.ShrinkUnits(statsRef, oldUnits, newUnits));
    }
    // Only half of the escape weight is kept.
    c->U.Table.SummFreq = static_cast<std::uint16_t>(summ + escape - (escape >> 1));
    foundState_ = Stats(c);
}

// Codes in the current context, then escapes down the suffix chain until some context codes the
// symbol. It returns false if the chain ends first.
bool Model::EncodeSymbol(RangeEncoder& coder, std::uint8_t symbol)
{
    if (Ctx(minContext_)->NumStats != 1)
        EncodeTable(coder, symbol);
    else
        EncodeBinary(coder, symbol);
    while (foundState_ == nullptr) {
        const std::uint32_t suffix = Ctx(minContext_)->Suffix;
        if (suffix == 0)
            return false;
        ++orderFall_;
        minContext_ = suffix;
        EncodeMasked(coder, symbol);
    }
    AfterSymbol(symbol);
    return true;
}

bool Model::DecodeSymbol(RangeDecoder& coder, std::uint8_t& symbol)
{
    const bool ok = Ctx(minContext_)->NumStats != 1 ? DecodeTable(coder) : DecodeBinary(coder);
    if (!ok)
        return false;
    while (foundState_ == nullptr) {
        const std::uint32_t suffix = Ctx(minContext_)->Suffix;
        if (suffix == 0)
            return false;
        ++orderFall_;
        minContext_ = suffix;
        if (!DecodeMasked(coder))
            return false;
    }
    symbol = foundState_->Symbol;
    AfterSymbol(symbol);
    return true;
}

// At full order with a real successor context, the model just moves there. Otherwise UpdateModel
// runs.
void Model::AfterSymbol(std::uint8_t symbol)
{
    const std::uint32_t successor = Successor(foundState_);
    if (orderFall_ == 0 && successor >= heap_.UnitsStart()) {
        minContext_ = maxContext_ = successor;
    } else {
        UpdateModel();
        // ClearMask sets escCount_ to 1 and the shown code only increments it, so zero means the
        // stamp wrapped around and old marks could collide.
        if (escCount_ == 0)
            ClearMask();
    }
    prevSymbol_ = symbol;
}

// Intervals are cumulative: with frequencies 6, 3, 2 and SummFreq 14, the second symbol is [6,9)
// and escape is [11,14).
void Model::EncodeTable(RangeEncoder& coder, std::uint8_t symbol)
{
    Context* c = Ctx(minContext_);
    State* p = Stats(c);
    const std::uint32_t scale = c->U.Table.SummFreq;
    std::uint32_t low = p->Freq;
    if (p->Symbol == symbol) {
        coder.Encode(0, low, scale);
        // A hit on a first symbol holding over half the weight is recorded as a success, which
        // feeds BinProbability's column.
        prevSuccess_ = 2 * low > scale;
        UpdateFirst(p);
        return;
    }
    prevSuccess_ = 0;
    for (int i = 1; i < c->NumStats; ++i) {
        ++p;
        if (p->Symbol == symbol) {
            coder.Encode(low, p->Freq, scale);
            UpdateOther(p);
            return;
        }
        low += p->Freq;
    }
    coder.Encode(low, scale - low, scale);
    EscapeFromTable(c);
}

// Must mirror EncodeTable step for step, or encoder and decoder models diverge.
bool Model::DecodeTable(RangeDecoder& coder)
{
    Context* c = Ctx(minContext_);
    State* p = Stats(c);
    const std::uint32_t scale = c->U.Table.SummFreq;
    const std::uint32_t count = coder.GetCount(scale);
    if (coder.Failed())
        return false;
    std::uint32_t high = p->Freq;
    if (count < high) {
        coder.Decode(0, high);
        prevSuccess_ = 2 * high > scale;
        UpdateFirst(p);
        return true;
    }
    prevSuccess_ = 0;
    for (int i = 1; i < c->NumStats; ++i) {
        ++p;
        high += p->Freq;
        if (count < high) {
            coder.Decode(high - p->Freq, p->Freq);
            UpdateOther(p);
            return true;
        }
    }
    // With no escape weight left, a count past every symbol cannot come from a valid stream.
    if (high >= scale)
        return false;
    coder.Decode(high, scale - high);
    EscapeFromTable(c);
    return true;
}

// The probability is out of 16384. On a hit, 10240 rises by 128 − 80 to 10288. On a miss, it falls
// by 80 to 10160, which gives initEsc_ = 2 + 24 / (1 + 9) = 4.
void Model::EncodeBinary(RangeEncoder& coder, std::uint8_t symbol)
{
    Context* c = Ctx(minContext_);
    State* s = &c->U.One;
    std::uint16_t& probability = BinProbability(c);
    if (s->Symbol == symbol) {
        coder.EncodeShift(0, probability, kBinBits);
        probability = static_cast<std::uint16_t>(probability + kInterval - BinMean(probability));
        foundState_ = s;
        s->Freq = static_cast<std::uint8_t>(s->Freq + (s->Freq < 128));
        prevSuccess_ = 1;
        return;
    }
    coder.EncodeShift(probability, kBinScale - probability, kBinBits);
    probability = static_cast<std::uint16_t>(probability - BinMean(probability));
    initEsc_ = 2 + 24 / (1 + (probability >> 10));
    charMask_[s->Symbol] = escCount_;
    numMasked_ = 1;
    prevSuccess_ = 0;
    foundState_ = nullptr;
}

// Mirrors EncodeBinary, including every probability and frequency update.
bool Model::DecodeBinary(RangeDecoder& coder)
{
    Context* c = Ctx(minContext_);
    State* s = &c->U.One;
    std::uint16_t& probability = BinProbability(c);
    const std::uint32_t count = coder.GetCountShift(kBinBits);
    if (coder.Failed())
        return false;
    if (count < probability) {
        coder.Decode(0, probability);
        probability = static_cast<std::uint16_t>(probability + kInterval - BinMean(probability));
        foundState_ = s;
        s->Freq = static_cast<std::uint8_t>(s->Freq + (s->Freq < 128));
        prevSuccess_ = 1;
        return true;
    }
    coder.Decode(probability, kBinScale - probability);
    probability = static_cast<std::uint16_t>(probability - BinMean(probability));
    initEsc_ = 2 + 24 / (1 + (probability >> 10));
    charMask_[s->Symbol] = escCount_;
    numMasked_ = 1;
    prevSuccess_ = 0;
    foundState_ = nullptr;
    return true;
}

} // namespace filomark::ppmd
