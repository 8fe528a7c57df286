// The rules every level shares: what white space is, and how a sign and a
// magnitude become a stored number.
#pragma once

#include <cstdint>

namespace scan {
// Internal linkage: the levels' units include this header under different
// instruction-set flags, and the linker must never let one level's copy of
// a function stand in for another's. For the same reason the levels call
// no function of the standard library that an unoptimised build would emit
// out of line (std::popcount, std::min, std::array's operator[], ...): such
// a copy has vague linkage, one unit's copy serves every unit, and an AVX2
// copy would then run on a processor without AVX2. The helpers below stand
// in for them; a test checks that the level units define no such symbol.
namespace {

// The white space of the "C" locale: space, \t, \n, \v, \f and \r.
struct ByteTable {
    bool of[256];
};
inline constexpr ByteTable white_space_table = [] {
    ByteTable table{};
    for (const unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table.of[c] = true;
    return table;
}();
inline bool is_space(char c) { return white_space_table.of[static_cast<unsigned char>(c)]; }
inline bool is_digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'} <= 9; }

// Bit counts of a 64-bit word, 64 for a word of zeros where a count of
// zeros is asked for.
inline int trailing_zeros(std::uint64_t bits) { return bits == 0 ? 64 : __builtin_ctzll(bits); }
inline int leading_zeros(std::uint64_t bits) { return bits == 0 ? 64 : __builtin_clzll(bits); }
inline int count_ones(std::uint64_t bits) { return __builtin_popcountll(bits); }
// The position of the highest set bit of a word that is not 0.
inline int highest_bit(std::uint64_t bits) { return 63 ^ __builtin_clzll(bits); }
template <class Integer>
constexpr Integer smaller(Integer a, Integer b) {
    return b < a ? b : a;
}

// Stores a number from its sign and magnitude; returns false when the
// magnitude is out of range, with the nearest limit stored.
inline bool store_number(std::int32_t& value, bool negative, std::uint64_t magnitude) {
    if (magnitude > 2147483647U + std::uint64_t{negative}) [[unlikely]] {
        value = negative ? INT32_MIN : INT32_MAX;
        return false;
    }
    // Negation in unsigned arithmetic, where -2147483648 cannot overflow.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    value = static_cast<std::int32_t>(negative ? 0U - bits : bits);
    return true;
}

// The longest run of digits a common token has: 15 digits always fit in 64
// bits and in the vector conversions, and decide the range on their own.
inline constexpr unsigned max_common_digits = 15;

}  // namespace
}  // namespace scan
