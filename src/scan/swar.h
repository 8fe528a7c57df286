// Eight bytes at a time in a 64-bit word, in plain C++ (SIMD within a
// register): the digit classification and conversion of the portable
// level. Words are assembled in memory order whatever the machine's byte
// order, so that byte 0 of a word is always the first byte in memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "token.h"

namespace scan {
namespace {  // see token.h

inline constexpr std::uint64_t every_byte(std::uint8_t byte) { return 0x0101010101010101U * byte; }
inline constexpr std::uint64_t high_bits = every_byte(0x80);

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t word_at(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Bit 7 of each byte that is no digit. After the xor a digit's value is 0
// to 9; its low seven bits plus 0x76 reach bit 7 exactly when they are
// above 9, without a carry into the next byte, and a byte with bit 7 set
// was no digit either.
inline std::uint64_t non_digits(std::uint64_t word) {
    const std::uint64_t values = word ^ every_byte('0');
    return (((values & ~high_bits) + every_byte(0x76)) | values) & high_bits;
}

// For 0 to 8 digits at the end of a word: the low four bits of those bytes,
// which are the digits' values.
inline constexpr std::uint64_t last_digits_mask[9] = {
    0,
    0x0F00000000000000U,
    0x0F0F000000000000U,
    0x0F0F0F0000000000U,
    0x0F0F0F0F00000000U,
    0x0F0F0F0F0F000000U,
    0x0F0F0F0F0F0F0000U,
    0x0F0F0F0F0F0F0F00U,
    0x0F0F0F0F0F0F0F0FU,
};

// The number written by the digit values of a word, zeros before them:
// pairs, quads and the octet, a multiplication each.
inline std::uint64_t octet(std::uint64_t values) {
    std::uint64_t v = (values * (10 * 256 + 1)) >> 8;                      // pairs, 0 to 99
    v = ((v & 0x00FF00FF00FF00FFU) * (100 * 65536 + 1)) >> 16;             // quads, 0 to 9999
    return ((v & 0x0000FFFF0000FFFFU) * (10000 * 4294967296U + 1)) >> 32;  // the octet
}

// The number written by the 1 to 15 digits that end at digits_end, eight a
// word; a word may reach into the bytes before the token.
inline std::uint64_t value_of_digits(const char* digits_end, unsigned digits) {
    if (digits <= 8) return octet(word_at(digits_end - 8) & last_digits_mask[digits]);
    return octet(word_at(digits_end - 16) & last_digits_mask[digits - 8]) * 100000000 +
           octet(word_at(digits_end - 8) & last_digits_mask[8]);
}

}  // namespace
}  // namespace scan
