// Coding after an escape (symbols of longer contexts masked) and the growth of the
// model: new symbols added to every context between the longest and the one that
// coded the symbol, and successor contexts created on demand.

#include "storage/ppmd/PpmdModel.h"

#include <algorithm>

namespace filomark::ppmd {

namespace {

constexpr int kMaxFreq = 124;
constexpr int kPeriodBits = 7;

} // namespace

// Codes a symbol in a context reached after one or more escapes. Only symbols not yet masked by
// longer contexts take part. Their frequencies are laid out from 0 in candidate order, and the
// escape takes the top slice [total, total + scale). The escape slice's size comes from the SEE
// context chosen by EEscapeContext.
void Model::EncodeMasked(RangeEncoder& coder, std::uint8_t symbol)
{
    State* candidates[256];
    std::uint32_t total = 0;
    const int n = CollectUnmasked(candidates, total);
    if (n == 0)
        return;  // nothing new here: escape further without spending bits
    std::uint32_t scale = 0;
    // When EscapeContext gives no SEE context, scale alone sizes the escape and no SEE statistics
    // adapt.
    SeeContext* see = EscapeContext(n, scale);
    std::uint32_t low = 0;
    for (int i = 0; i < n; ++i) {
        State* p = candidates[i];
        if (p->Symbol == symbol) {
            // With candidates of frequency 3 and 5 and scale 2, the second symbol is coded as
            // Encode(3, 5, 10).
            coder.Encode(low, p->Freq, total + scale);
            if (see != nullptr)
                SeeSuccess(*see, kPeriodBits);
            UpdateAfterEscape(p);
            return;
        }
        low += p->Freq;
    }
    // The symbol is not in this context, so every candidate is stamped with escCount_. IsMasked
    // then skips them in all shorter contexts, and numMasked_ keeps the running count.
    coder.Encode(total, scale, total + scale);
    // An escape adds the whole total to Summ, so later escapes from this SEE context get a larger
    // estimate.
    if (see != nullptr)
        see->Summ += total + scale;
    for (int i = 0; i < n; ++i)
        charMask_[candidates[i]->Symbol] = escCount_;
    numMasked_ += n;
}

// Mirrors EncodeMasked. It must collect candidates and pick the SEE context from the same model
// state, or the intervals differ and the stream desynchronises.
bool Model::DecodeMasked(RangeDecoder& coder)
{
    State* candidates[256];
    std::uint32_t total = 0;
    const int n = CollectUnmasked(candidates, total);
    if (n == 0)
        return true;
    std::uint32_t scale = 0;
    SeeContext* see = EscapeContext(n, scale);
    const std::uint32_t count = coder.GetCount(total + scale);
    if (coder.Failed())
        return false;
    // The cumulative high runs through the candidates until the count falls inside one. With
    // frequencies 3 and 5 and a count of 4, the walk reaches 8 and decodes Decode(3, 5).
    if (count < total) {
        std::uint32_t high = 0;
        for (int i = 0; i < n; ++i) {
            State* p = candidates[i];
            high += p->Freq;
            if (count < high) {
                coder.Decode(high - p->Freq, p->Freq);
                if (see != nullptr)
                    SeeSuccess(*see, kPeriodBits);
                UpdateAfterEscape(p);
                return true;
            }
        }
        // No candidate covered the count, so the input is rejected as invalid.
        return false;
    }
    coder.Decode(total, scale);
    if (see != nullptr)
        see->Summ += total + scale;
    for (int i = 0; i < n; ++i)
        charMask_[candidates[i]->Symbol] = escCount_;
    numMasked_ += n;
    return true;
}

// Turns a successor that still points into the text into real contexts. It walks suffix links from
// minContext_ and collects each state of the symbol whose successor is the same text position
// upBranch. The walk stops at the first suffix whose successor is a real context. One single-state
// context is then built per collected state. Returns the longest new context, the reached context
// when nothing was collected, or 0 when the symbol is missing, the chain is too deep or the heap
// is full.
std::uint32_t Model::CreateSuccessors(bool skip, State* p1)
{
    std::uint32_t pc = minContext_;
    const std::uint32_t upBranch = Successor(foundState_);
    const std::uint8_t symbol = foundState_->Symbol;
    // Only a text position, below UnitsStart, can be expanded. Zero or an existing context leaves
    // nothing to create.
    if (upBranch == 0 || upBranch >= heap_.UnitsStart())
        return 0;
    State* chain[kMaxOrderLimit];
    int depth = 0;
    // With skip, foundState_ is left out of the chain; its caller sets foundState_'s successor
    // from the return value.
    if (!skip)
        chain[depth++] = foundState_;
    if (Ctx(pc)->Suffix == 0) {
        // the root: nothing shorter to walk
    } else {
        // p1 is the state UpdateModel already found in the first suffix, which spares one table
        // search.
        bool first = p1 != nullptr;
        do {
            pc = Ctx(pc)->Suffix;
            State* p = nullptr;
            if (first) {
                p = p1;
                first = false;
            } else {
                Context* c = Ctx(pc);
                if (c->NumStats != 1) {
                    State* s = Stats(c);
                    for (int i = 0; i < c->NumStats && p == nullptr; ++i)
                        if (s[i].Symbol == symbol)
                            p = &s[i];
                    if (p == nullptr)
                        return 0;
                } else {
                    p = &c->U.One;
                }
            }
            const std::uint32_t next = Successor(p);
            // A differing successor ends the walk. If it is a context, the new chain hangs below
            // it. If it is a different text position, nothing can be built.
            if (next != upBranch) {
                if (next < heap_.UnitsStart())
                    return 0;
                pc = next;
                break;
            }
            if (depth >= kMaxOrderLimit - 1)
                return 0;
            chain[depth++] = p;
        } while (Ctx(pc)->Suffix != 0);
    }
    if (depth == 0)
        return pc;

    State up;
    // The byte stored at upBranch is the symbol that followed this context last time. The state's
    // successor moves one text byte further on.
    up.Symbol = heap_.Base()[upBranch];
    SetSuccessor(&up, upBranch + 1);
    Context* c = Ctx(pc);
    if (c->NumStats != 1) {
        State* s = Stats(c);
        State* q = nullptr;
        for (int i = 0; i < c->NumStats && q == nullptr; ++i)
            if (s[i].Symbol == up.Symbol)
                q = &s[i];
        if (q == nullptr)
            return 0;
        // Inherit a share of the shorter context's statistics for the new context.
        const int cf = q->Freq - 1;
        const int s0 = std::max(1, static_cast<int>(c->U.Table.SummFreq) - c->NumStats - cf);
        const int freq = 1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((2 * cf + 3 * s0 - 1) / (2 * s0)));
        up.Freq = static_cast<std::uint8_t>(std::min(freq, 128));
    } else {
        // A single-state parent passes on its own frequency unchanged.
        up.Freq = c->U.One.Freq;
    }
    // chain pops from the shortest context's state outwards. Each new context takes the previous
    // one as its suffix, and the last one built is the longest.
    do {
        const std::uint32_t created = heap_.AllocContext();
        if (created == 0)
            return 0;
        Context* n = Ctx(created);
        n->NumStats = 1;
        n->U.One = up;
        n->Suffix = pc;
        SetSuccessor(chain[--depth], created);
        pc = created;
    } while (depth != 0);
    return pc;
}

// Updates the model after foundState_ was coded in minContext_. While the symbol is young, its
// count is raised in the suffix of minContext_. When orderFall_ is zero, only a successor chain is
// built. Otherwise the symbol is appended to the text, the successor is settled, and the symbol is
// added to each context from maxContext_ down to, but not including, minContext_. Any allocation
// failure restarts the model.
void Model::UpdateModel()
{
    const State fs = *foundState_;
    std::uint32_t fsSuccessor = Successor(&fs);
    Context* mc = Ctx(minContext_);
    State* p = nullptr;
    // The bump applies only while fs.Freq is below kMaxFreq / 4, which is 31.
    if (fs.Freq < kMaxFreq / 4 && mc->Suffix != 0) {
        Context* pc = Ctx(mc->Suffix);
        if (pc->NumStats != 1) {
            State* s = Stats(pc);
            for (int i = 0; i < pc->NumStats && p == nullptr; ++i)
                if (s[i].Symbol == fs.Symbol)
                    p = &s[i];
            // The bumped entry moves one place forward when it ties or beats its predecessor,
            // which keeps the table roughly sorted by frequency.
            if (p != nullptr && p != s && p[0].Freq >= p[-1].Freq) {
                std::swap(p[0], p[-1]);
                --p;
            }
            if (p != nullptr && p->Freq < kMaxFreq - 9) {
                p->Freq = static_cast<std::uint8_t>(p->Freq + 2);
                pc->U.Table.SummFreq += 2;
            }
        } else {
            p = &pc->U.One;
            // A single-state suffix gains 1 per hit, up to 32.
            p->Freq = static_cast<std::uint8_t>(p->Freq + (p->Freq < 32));
        }
    }

    if (orderFall_ == 0) {
        const std::uint32_t created = CreateSuccessors(true, p);
        if (created == 0) {
            Restart();
            return;
        }
        SetSuccessor(foundState_, created);
        minContext_ = maxContext_ = created;
        return;
    }

    if (!heap_.PutText(fs.Symbol)) {
        Restart();
        return;
    }
    // The default successor for new entries is the text byte just after the symbol.
    // CreateSuccessors turns it into a context when the context recurs.
    std::uint32_t successor = heap_.TextPos();
    if (fsSuccessor != 0) {
        if (fsSuccessor < heap_.UnitsStart()) {
            fsSuccessor = CreateSuccessors(false, p);
            if (fsSuccessor == 0) {
                Restart();
                return;
            }
        }
        // New entries point at a real context only once orderFall_ drops to zero; until then they
        // point into the text.
        if (--orderFall_ == 0)
            successor = fsSuccessor;
    } else {
        SetSuccessor(foundState_, successor);
        fsSuccessor = minContext_;
    }

    const int ns = mc->NumStats;
    // s0 estimates the mass of minContext_ without fs, and is fixed at 2 for a single-state
    // context.
    const int s0 = ns == 1 ? 2 : std::max(1, static_cast<int>(mc->U.Table.SummFreq) - ns - (fs.Freq - 1));
    for (std::uint32_t pcRef = maxContext_; pcRef != minContext_; pcRef = Ctx(pcRef)->Suffix) {
        Context* pc = Ctx(pcRef);
        int ns1 = pc->NumStats;
        if (ns1 >= 256)
            continue;  // a full table cannot take another symbol
        if (ns1 != 1) {
            // Two 6-byte states fill one 12-byte unit, so a table needs another unit only when its
            // count is even. For example, 4 states fill 2 units, and the fifth needs
            // ExpandUnits(ref, 2).
            if ((ns1 & 1) == 0) {
                const std::uint32_t grown = heap_.ExpandUnits(StatsRef(pc), static_cast<std::uint32_t>(ns1 >> 1));
                if (grown == 0) {
                    Restart();
                    return;
                }
                SetStatsRef(pc, grown);
            }
            const int summ = pc->U.Table.SummFreq;
            // Example: with ns1 2 and ns 10, SummFreq gains 1 because 4 < 10. It gains 2 more if
            // summ <= 16, because 8 <= 10.
            pc->U.Table.SummFreq =
                static_cast<std::uint16_t>(summ + (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (summ <= 8 * ns1)));
        } else {
            const std::uint32_t table = heap_.AllocUnits(1);
            if (table == 0) {
                Restart();
                return;
            }
            State only = pc->U.One;
            // Below 30 the frequency doubles; from 30 on it is set to kMaxFreq - 4, which is 120.
            if (only.Freq < kMaxFreq / 4 - 1)
                only.Freq = static_cast<std::uint8_t>(only.Freq * 2);
            else
                only.Freq = kMaxFreq - 4;
            *StateAt(table) = only;
            pc->U.Table.SummFreq = static_cast<std::uint16_t>(only.Freq + initEsc_ + (ns > 3));
            SetStatsRef(pc, table);
        }
        const int summ = pc->U.Table.SummFreq;
        // Example: fs.Freq 2, summ 10 and s0 20 give cf 64 and sf 30. Since 64 < 180, cf = 1 + 1 +
        // 0 = 2, and summ grows by 3. This branch yields 1 to 3; the other yields 4 to 7.
        int cf = 2 * fs.Freq * (summ + 6);
        const int sf = s0 + summ;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            pc->U.Table.SummFreq = static_cast<std::uint16_t>(summ + 3);
        } else {
            cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
            pc->U.Table.SummFreq = static_cast<std::uint16_t>(summ + cf);
        }
        // The new state goes right after the existing ns1 entries; room was ensured above.
        State* added = Stats(pc) + ns1;
        added->Symbol = fs.Symbol;
        added->Freq = static_cast<std::uint8_t>(cf);
        SetSuccessor(added, successor);
        pc->NumStats = static_cast<std::uint16_t>(++ns1);
    }
    maxContext_ = minContext_ = fsSuccessor;
}

} // namespace filomark::ppmd
