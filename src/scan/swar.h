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

// Bit 7 of the first byte that is no digit, and of no byte before it; the
// bytes after it may be marked or not. Digits minus '0' borrow nothing and
// digits plus 0x46 carry nothing, so up to the first other byte each byte is
// tested on its own: below '0' the subtraction sets bit 7, above '9' the
// addition does, or it carries out of a byte from 0xBA up, whose
// subtraction then sets it.
// Bytes left out of `tested`, at the low end, are not marked and move
// nothing into the bytes above them.
inline std::uint64_t first_non_digit(std::uint64_t word, std::uint64_t tested = ~std::uint64_t{0}) {
    return ((word - (every_byte('0') & tested)) | (word + (every_byte(0x46) & tested))) & high_bits & tested;
}

// The index of the lowest byte marked in bit 7, 8 if none is.
inline unsigned first_byte_marked(std::uint64_t marks) { return static_cast<unsigned>(trailing_zeros(marks)) / 8; }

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

// The number written by the 9 to 16 digits that end at digits_end, eight a
// word; the first word may reach into the bytes before the token.
inline std::uint64_t value_of_long(const char* digits_end, unsigned digits) {
    return octet(word_at(digits_end - 16) & last_digits_mask[digits - 8]) * 100000000 +
           octet(word_at(digits_end - 8) & last_digits_mask[8]);
}

// A 32-bit number has at most ten digits: eight in a word and a pair.
inline constexpr unsigned max_short_digits = 10;

// For 0 to 10 digits at the end: the low four bits of the two bytes before
// the last eight that are digits, in memory order.
inline constexpr std::uint16_t pair_mask[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0F00, 0x0F0F};

// The number written by the 1 to 10 digits that end at digits_end, without
// a branch on how many there are.
inline std::uint64_t value_of_short(const char* digits_end, unsigned digits) {
    const std::uint64_t last_eight = octet(word_at(digits_end - 8) & last_digits_mask[smaller(digits, 8U)]);
    const auto pair = static_cast<unsigned>(word_at(digits_end - 10) & pair_mask[digits]);
    return last_eight + ((pair & 0xFF) * 10 + (pair >> 8)) * std::uint64_t{100000000};
}

}  // namespace
}  // namespace scan
