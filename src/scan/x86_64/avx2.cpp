// The AVX2 level, for processors with AVX2, BMI1 and BMI2: the shared block
// algorithm (generic/block_loop.h) over 32-byte registers. A block is two
// loads; the tokens that end in it go six at a time, two to a register, or
// eight at a time on the short path. Nothing here is one of the instructions
// that a processor with AVX2 may run in microcode (microcoded.def): signs
// come from each token's window, not from a parallel bit extract, and
// numbers are written by whole stores, not masked ones.
#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__)
#error "this unit is built for AVX2, BMI1 and BMI2 (its line in levels.def names the flags)"
#endif
#include <immintrin.h>

#include "../generic/block_loop.h"
#include "../kernels.h"
#include "windows.h"

namespace scan {
namespace {

std::uint64_t bits_of(__m256i low_half, __m256i high_half) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low_half))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high_half))} << 32;
}

// Bytes that equal the entry of `table` at their low four bits: one
// shuffle and one comparison tell a few bytes of distinct low nibbles. A
// byte of 128 or more shuffles to 0, and no other byte matches an entry of
// 0xFF, so only the bytes in the table match.
__m256i matches(__m256i bytes, __m256i table) {
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

__m256i digits_of(__m256i bytes) {
    const __m256i from_zero = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(from_zero, _mm256_set1_epi8(9)), from_zero);
}

// Each half's number in four 32-bit quads of four digits, most significant
// first. Bytes below '0' (white space, signs, cleared bytes) saturate to 0.
__m256i quads_of(__m256i pair) {
    const __m256i digits = _mm256_subs_epu8(pair, _mm256_set1_epi8('0'));
    return _mm256_madd_epi16(_mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A)),  // 10, 1
                             _mm256_set1_epi32(0x00010064));                           // 100, 1
}

// The magnitudes of packed quads, two tokens' quads in each half, as the
// four 64-bit lanes.
__m256i magnitudes_of(__m256i quads) {
    const __m256i octets = _mm256_madd_epi16(quads, _mm256_set1_epi32(0x00012710));  // 10000, 1
    return _mm256_add_epi64(_mm256_mul_epu32(octets, _mm256_set1_epi64x(100000000)),
                            _mm256_srli_epi64(octets, 32));
}

// Each 64-bit lane of `minus` 0 where its number is not negative: the
// minus signs of two pairs' windows, a window's two halves ORed.
__m256i positive_lanes(__m256i low_halves_minus, __m256i high_halves_minus) {
    return _mm256_cmpeq_epi64(_mm256_or_si256(low_halves_minus, high_halves_minus), _mm256_setzero_si256());
}

// The magnitudes with their signs, all ones in `positive`'s lanes where a
// number is not negative: positive - (m ^ positive) is m there, -m elsewhere.
__m256i with_sign(__m256i magnitudes, __m256i positive) {
    return _mm256_sub_epi64(positive, _mm256_xor_si256(magnitudes, positive));
}

// Eight short tokens' words (short_tokens.h), each 32-bit lane the 4 bytes
// that end with a token's last digit, to their numbers.
__m256i short_numbers(__m256i words) {
    const __m256i values = _mm256_sub_epi8(words, _mm256_set1_epi8('0'));
    const __m256i digits = _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values);
    // A byte is a digit of the run when the bytes above it in its lane are.
    const __m256i run = _mm256_and_si256(
        digits,
        _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi32(digits, 8), _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000U))),
                         _mm256_or_si256(_mm256_srli_epi32(digits, 16), _mm256_set1_epi32(static_cast<std::int32_t>(0xFFFF0000U)))));
    const __m256i magnitudes =
        _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_and_si256(values, run), _mm256_set1_epi32(0x010A6400)),
                          _mm256_set1_epi16(1));  // 0, 100, 10, 1
    // The sign is the byte below the run.
    const __m256i minus = _mm256_and_si256(_mm256_cmpeq_epi8(words, _mm256_set1_epi8('-')),
                                           _mm256_srli_epi32(run, 8));
    const __m256i positive = _mm256_cmpeq_epi32(minus, _mm256_setzero_si256());
    return _mm256_sub_epi32(positive, _mm256_xor_si256(magnitudes, positive));
}

struct Avx2 {
    static BlockMasks classify(const char* block) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        const auto none = static_cast<char>(0xFF);
        // ' ' and \t to \r, at their low nibbles 0 and 9 to 13.
        const __m256i white_space = _mm256_setr_epi8(
            ' ', none, none, none, none, none, none, none, none, '\t', '\n', '\v', '\f', '\r', none, none,
            ' ', none, none, none, none, none, none, none, none, '\t', '\n', '\v', '\f', '\r', none, none);
        // '+' and '-', at 11 and 13.
        const __m256i signs = _mm256_setr_epi8(
            none, none, none, none, none, none, none, none, none, none, none, '+', none, '-', none, none,
            none, none, none, none, none, none, none, none, none, none, none, '+', none, '-', none, none);
        const __m256i minus = _mm256_set1_epi8('-');
        return {bits_of(matches(low, white_space), matches(high, white_space)),
                bits_of(digits_of(low), digits_of(high)), bits_of(matches(low, signs), matches(high, signs)),
                bits_of(_mm256_cmpeq_epi8(low, minus), _mm256_cmpeq_epi8(high, minus))};
    }

    // Tokens converted at once: three registers of two, which for random
    // 32-bit numbers (five or six a block) is one group a block. Groups of
    // four took two a block: random int32 in the cache at 2.86 GB/s, six at
    // 2.97 (kernel benchmark, Intel Xeon, Sapphire Rapids class).
    static constexpr int group_size = 6;

    // A store writes eight numbers, the group's six and two more.
    static constexpr int numbers_a_store = 8;

    // Tokens 0 to 3 in lanes 0, 2, 1, 3 of the first register, tokens 4 and
    // 5 in lanes 0 and 2 of the second.
    struct Group {
        __m256i first_four;
        __m256i last_two;
        __m256i first_four_positive;  // all ones in a lane whose number is not negative
        __m256i last_two_positive;
        unsigned first_byte_digits;  // bits 0 and 16: a half's first byte, in any of the pairs, is a digit
    };
    static constexpr int lane_of_token[group_size] = {0, 2, 1, 3, 4, 6};

    struct Groups {
        const char* block;
        TokenCursor tokens;

        Groups(const char* block, const TokenList& list) : block(block), tokens(list) {}

        // The next two tokens' windows, one a 128-bit half.
        __m256i pair() {
            const TokenCursor::Token low = tokens.next();
            const TokenCursor::Token high = tokens.next();
            return _mm256_inserti128_si256(_mm256_castsi128_si256(window(block, low.start, low.stop)),
                                           window(block, high.start, high.stop), 1);
        }

        // Packing the first two pairs orders their magnitudes 0, 2, 1, 3,
        // and so does unpacking their minus signs by 64-bit halves.
        Group next() {
            const __m256i first_two = pair();
            const __m256i middle_two = pair();
            const __m256i last_two = pair();
            // A sign or 0 in a first byte is below '0', and so is '+' | '-'.
            const __m256i first_bytes = _mm256_or_si256(_mm256_or_si256(first_two, middle_two), last_two);
            // A window's only '-' is its token's sign.
            const __m256i minus = _mm256_set1_epi8('-');
            const __m256i first_minus = _mm256_cmpeq_epi8(first_two, minus);
            const __m256i middle_minus = _mm256_cmpeq_epi8(middle_two, minus);
            const __m256i last_minus = _mm256_cmpeq_epi8(last_two, minus);
            return {magnitudes_of(_mm256_packs_epi32(quads_of(first_two), quads_of(middle_two))),
                    magnitudes_of(_mm256_packs_epi32(quads_of(last_two), _mm256_setzero_si256())),
                    positive_lanes(_mm256_unpacklo_epi64(first_minus, middle_minus),
                                   _mm256_unpackhi_epi64(first_minus, middle_minus)),
                    positive_lanes(_mm256_unpacklo_epi64(last_minus, _mm256_setzero_si256()),
                                   _mm256_unpackhi_epi64(last_minus, _mm256_setzero_si256())),
                    static_cast<unsigned>(
                        _mm256_movemask_epi8(_mm256_cmpgt_epi8(first_bytes, _mm256_set1_epi8('0' - 1)))) &
                        0x00010001U};
        }
    };

    // Past the last token the windows hold no bytes.
    static bool any_too_long(const Group& group, int) { return group.first_byte_digits != 0; }

    // Beyond 2147483647: out of range unless negative, and rare either way.
    // The lanes past the valid tokens hold 0.
    static bool any_beyond_int32_max(const Group& group, int) {
        const __m256i largest = _mm256_set1_epi64x(2147483647);
        const __m256i beyond = _mm256_or_si256(_mm256_cmpgt_epi64(group.first_four, largest),
                                               _mm256_cmpgt_epi64(group.last_two, largest));
        return !_mm256_testz_si256(beyond, beyond);
    }

    // Two narrowing permutes put the numbers in order and one store writes
    // them, and two more past them.
    static void store(const Group& group, std::int32_t* at, int) {
        const __m256i values = _mm256_blend_epi32(
            _mm256_permutevar8x32_epi32(with_sign(group.first_four, group.first_four_positive),
                                        _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)),
            _mm256_permutevar8x32_epi32(with_sign(group.last_two, group.last_two_positive),
                                        _mm256_setr_epi32(0, 0, 0, 0, 0, 4, 0, 0)),
            0x30);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), values);
    }

    [[gnu::always_inline]] static Spilled spill(const Group& group) {
        alignas(32) std::uint64_t lanes[8];
        alignas(32) std::uint64_t positive[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), group.first_four);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 4), group.last_two);
        _mm256_store_si256(reinterpret_cast<__m256i*>(positive), group.first_four_positive);
        _mm256_store_si256(reinterpret_cast<__m256i*>(positive + 4), group.last_two_positive);
        Spilled spilled{};
        for (int k = 0; k < group_size; ++k) {
            spilled.magnitude[k] = lanes[lane_of_token[k]];
            spilled.negative |= (positive[lane_of_token[k]] == 0 ? 1U : 0U) << k;
        }
        return spilled;
    }

    static constexpr int short_group_size = 8;

    struct ShortGroups : EndWordLoads {
        using EndWordLoads::EndWordLoads;
        void store_next(std::int32_t* at) {
            const __m128i first_four = next_four();
            const __m256i words = _mm256_inserti128_si256(_mm256_castsi128_si256(first_four), next_four(), 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), short_numbers(words));
        }
    };
};

}  // namespace

Scanned scan_avx2(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx2>(next, end, out, count);
}

}  // namespace scan
