/*
 * Stores the set as a 32-bit mask with one bit per enumerator, chosen by its underlying value.
 * Include, Exclude and Contains are therefore single bit operations, and equality compares the
 * masks. Only enumerators valued 0 to 31 fit.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace filomark {

// A small set of enumeration values, written like the option sets of the
// data-access framework: TLocateOptions{TLocateOption::loCaseInsensitive}.
template <typename E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> values) {
        for (E value : values) Include(value);
    }

    constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
    constexpr TSet& Include(E value) { bits_ |= Bit(value); return *this; }
    constexpr TSet& Exclude(E value) { bits_ &= ~Bit(value); return *this; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E value) {
        // Example: TIndexOption::ixCaseInsensitive has value 3 and maps to bit 8.
        return std::uint32_t{1} << static_cast<std::underlying_type_t<E>>(value);
    }
    std::uint32_t bits_ = 0;
};

} // namespace filomark
