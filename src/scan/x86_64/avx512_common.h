// What both AVX-512 levels share: a block classified by mask compares in one
// register, and groups of eight tokens, each the 16 bytes that end with it
// reversed in a lane (even tokens in one register, odd in another), whose
// 64-bit magnitudes come out in order, range-checked and signed by masked
// operations and written by one narrowing store. The levels differ in how
// the bytes reach the lanes (their Groups).
#pragma once

// GCC 12's AVX-512 headers start unmasked operations from an undefined
// vector, which its own -Wmaybe-uninitialized then flags inside those
// headers (GCC bug 105593): the warning is off for them alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "../generic/block_loop.h"
#include "windows.h"

namespace scan {
namespace {  // see token.h

inline __m512i load64(const void* p) { return _mm512_loadu_si512(p); }

// A constant vector that GCC cannot see through, made once ahead of the
// loop and kept, where GCC would broadcast it again at each use on the port
// the shuffles need: 3 to 6% of the levels' speed (kernel benchmark, Intel
// Xeon, Sapphire Rapids class).
inline __m512i held(__m512i constant) {
    asm("" : "+v"(constant));
    return constant;
}
inline __m512i bytes_of(char c) { return held(_mm512_set1_epi8(c)); }

// Bit 0 and bit 15 of each lane's 16 bits in a 64-bit byte mask.
inline constexpr std::uint64_t lane_first_bits = 0x0001000100010001;
inline constexpr std::uint64_t lane_last_bits = 0x8000800080008000;

// For the first `valid` tokens of a group, bit 15 of each even token's lane
// and bit 14 of each odd one's.
inline constexpr auto last_bits_of_tokens = [] {
    struct Table {
        std::uint64_t of[9];
    } table{};
    for (int valid = 0; valid <= 8; ++valid) {
        for (int token = 0; token < valid; ++token)
            table.of[valid] |= std::uint64_t{1} << (16 * (token / 2) + 15 - token % 2);
    }
    return table;
}();

// Four tokens, each as the 16 bytes that end with it reversed in its lane
// (its last digit first), to quads: four 32-bit values of four digits each,
// least significant first. The token's digits are the lowest run of set
// bits in its lane's 16 bits of the digit mask, which one addition finds
// for every lane: the bytes beyond the run, its sign or the white space
// before it on, are cleared. Every byte of a clean block is white space, a
// sign or a digit, so one comparison tells the digits up to the end of the
// run. Sets in `too_long` a bit of each lane whose run fills it, a token of
// 16 digits or more: bit 15 of the lane.
[[gnu::always_inline]] inline __m512i quads_of_reversed(__m512i reversed, std::uint64_t& too_long) {
    const std::uint64_t digits = _mm512_cmpge_epu8_mask(reversed, bytes_of('0'));
    // A lane of 16 digits carries into the next, whose run it is not.
    const std::uint64_t run = digits & ~(digits + lane_first_bits);
    too_long = run & lane_last_bits;
    const __m512i pairs = _mm512_maddubs_epi16(_mm512_maskz_sub_epi8(run, reversed, bytes_of('0')),
                                               held(_mm512_set1_epi16(0x0A01)));  // 1, 10
    return _mm512_madd_epi16(pairs, held(_mm512_set1_epi32(0x00640001)));         // 1, 100
}

// Sixteen short tokens' words (short_tokens.h), each 32-bit lane the 4
// bytes that end with a token's last digit, to their numbers.
[[gnu::always_inline]] inline __m512i short_numbers(__m512i words) {
    const __m512i values = _mm512_sub_epi8(words, bytes_of('0'));
    const std::uint64_t digits = _mm512_cmple_epu8_mask(values, bytes_of(9));
    // A byte is a digit of the run when the bytes above it in its lane are.
    const std::uint64_t run =
        digits & ((digits >> 1) | 0x8888888888888888U) & ((digits >> 2) | 0xCCCCCCCCCCCCCCCCU);
    const __m512i magnitudes = _mm512_madd_epi16(
        _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(run, values), held(_mm512_set1_epi32(0x010A6400))),
        held(_mm512_set1_epi16(1)));  // 0, 100, 10, 1
    // The sign is the byte below the run.
    const std::uint64_t minus = _mm512_cmpeq_epi8_mask(words, bytes_of('-')) & (run >> 1);
    const __m512i minus_bytes = _mm512_movm_epi8(minus);
    return _mm512_mask_sub_epi32(magnitudes, _mm512_test_epi32_mask(minus_bytes, minus_bytes),
                                 _mm512_setzero_si512(), magnitudes);
}

struct Avx512Common {
    static BlockMasks classify(const char* block) {
        const __m512i bytes = load64(block);
        const std::uint64_t minus = _mm512_cmpeq_epi8_mask(bytes, bytes_of('-'));
        return {_mm512_cmpeq_epi8_mask(bytes, bytes_of(' ')) |
                    _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('\t')), bytes_of('\r' - '\t')),
                _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('0')), bytes_of(9)),
                minus | _mm512_cmpeq_epi8_mask(bytes, bytes_of('+')), minus};
    }

    static constexpr int group_size = 8;

    struct Group {
        __m512i magnitudes;
        __mmask8 negative;
        // Bit 15 of each even token's lane and bit 14 of each odd one's when
        // it has more than 15 digits.
        std::uint64_t too_long;
    };

    // Lane L of `even` holds token 2L of the group, of `odd` 2L + 1: packed,
    // the results come out in order. `negative`: bit k for token k.
    [[gnu::always_inline]] static Group group_of(__m512i even, __m512i odd, std::uint64_t negative) {
        Group group;
        std::uint64_t even_too_long;
        std::uint64_t odd_too_long;
        const __m512i quads =
            _mm512_packus_epi32(quads_of_reversed(even, even_too_long), quads_of_reversed(odd, odd_too_long));
        group.too_long = even_too_long | (odd_too_long >> 1);
        // Per 64-bit element, the low eight digits, then the high.
        const __m512i octets = _mm512_madd_epi16(quads, held(_mm512_set1_epi32(0x27100001)));  // 1, 10000
        group.magnitudes = _mm512_add_epi64(
            _mm512_mul_epu32(_mm512_srli_epi64(octets, 32), held(_mm512_set1_epi64(100000000))),
            _mm512_maskz_mov_epi32(0x5555, octets));
        group.negative = static_cast<__mmask8>(negative);
        return group;
    }

    static bool any_too_long(const Group& group, int valid) {
        return (group.too_long & last_bits_of_tokens.of[valid]) != 0;
    }

    // Beyond 2147483647: out of range unless negative, and rare either way.
    static bool any_beyond_int32_max(const Group& group, int valid) {
        return _mm512_mask_cmpgt_epu64_mask(static_cast<__mmask8>((1U << valid) - 1), group.magnitudes,
                                            held(_mm512_set1_epi64(2147483647))) != 0;
    }

    // All eight, past the valid ones too: a narrowing store to memory under
    // a mask may be microcoded, and is no faster where it is not.
    static constexpr int numbers_a_store = 8;
    static void store(const Group& group, std::int32_t* at, int) {
        const __m512i values =
            _mm512_mask_sub_epi64(group.magnitudes, group.negative, _mm512_setzero_si512(), group.magnitudes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm512_cvtepi64_epi32(values));
    }

    [[gnu::always_inline]] static Spilled spill(const Group& group) {
        Spilled spilled{};
        _mm512_storeu_si512(spilled.magnitude, group.magnitudes);
        spilled.negative = group.negative;
        return spilled;
    }

    static constexpr int short_group_size = 16;

    // The short path's test, and the moves of a block's ends between mask and general registers that
    // come with it, take the two ports the conversion needs: the block loop runs stretches of long
    // numbers without it (block_loop.h). Beside every block tested (Intel Xeon, Sapphire Rapids class,
    // 128 KiB): random int32 1.02x at avx512 and 1.04x at avx512bw, mixed 1.05x and 1.02x, 0-999 1.02x
    // and 1.00x.
    static constexpr bool long_numbers_apart = true;
};

}  // namespace
}  // namespace scan
