// The rules every level shares: what white space is, and how a sign and a
// magnitude become a stored number.
#pragma once

#include <cstdint>

namespace scan {
// Internal linkage: the levels' units include this header under different
// instruction-set flags, and no level's copy of a function may stand in for
// another's. So the levels call no standard function that an unoptimised
// build emits out of line with vague linkage (std::popcount, std::min, ...),
// where one unit's AVX2 copy could serve all: the helpers below stand in,
// and a test checks that the level units define no such symbol.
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
// Without a popcount instruction (x86-64's baseline) the builtin calls
// libgcc, and the executable would need libgcc_s: the bits are added here.
inline int count_ones(std::uint64_t bits) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    return static_cast<int>((((bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F) * 0x0101010101010101) >> 56);
#else
    return __builtin_popcountll(bits);
#endif
}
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
