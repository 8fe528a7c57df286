// The AVX-512 level, for processors with AVX512BW, AVX512_VBMI and
// AVX512_VBMI2: a whole 64-byte block is classified in one go, and its
// tokens are converted eight at a time. Built with the flags of those sets
// and BMI1/BMI2; chosen at run time.
//
// A clean block's token starts and ends become lists of byte positions by
// one byte compress each. For eight tokens at a time, a byte permute gathers
// each token's digits, right-aligned, into a 16-byte lane of its own (the
// bytes before the digits cleared), and multiply-adds turn the lanes into
// 64-bit magnitudes; the range check and the sign are masked 64-bit
// operations, and one narrowing store writes the eight numbers.
// GCC 12's AVX-512 headers start unmasked operations from an undefined
// vector, which its own -Wmaybe-uninitialized then flags (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "../levels.h"
#include "block_loop.h"

namespace scan {
namespace {

// Byte i of a 16-byte lane, i - 16, and the token of each lane of a group
// of eight: lane L takes the group's token 2L, or 2L + 1.
constexpr auto lane_bytes = [] {
    struct Patterns {
        alignas(64) std::int8_t position[64];
        alignas(64) std::int8_t position_minus_16[64];
        alignas(64) std::int8_t even_token[64];
        alignas(64) std::int8_t odd_token[64];
        alignas(64) std::int8_t iota[64];
    } patterns{};
    for (int i = 0; i < 64; ++i) {
        patterns.position[i] = static_cast<std::int8_t>(i % 16);
        patterns.position_minus_16[i] = static_cast<std::int8_t>(i % 16 - 16);
        patterns.even_token[i] = static_cast<std::int8_t>(2 * (i / 16));
        patterns.odd_token[i] = static_cast<std::int8_t>(2 * (i / 16) + 1);
        patterns.iota[i] = static_cast<std::int8_t>(i);
    }
    return patterns;
}();

__m512i load64(const void* p) { return _mm512_loadu_si512(p); }
__m512i bytes_of(char c) { return _mm512_set1_epi8(c); }

struct Avx512 {
    static BlockMasks classify(const char* block) {
        const __m512i bytes = load64(block);
        const std::uint64_t white =
            _mm512_cmpeq_epi8_mask(bytes, bytes_of(' ')) |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('\t')), bytes_of('\r' - '\t'));
        const std::uint64_t digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('0')), bytes_of(9));
        const std::uint64_t signs =
            _mm512_cmpeq_epi8_mask(bytes, bytes_of('-')) | _mm512_cmpeq_epi8_mask(bytes, bytes_of('+'));
        return {white, digits, signs};
    }

    static BlockResult convert(const char* block, BlockTokens tokens, std::int32_t* out, std::int32_t made,
                               std::int32_t count) {
        const int present = std::popcount(tokens.starts);
        const int wanted = static_cast<int>(std::min<std::int64_t>(present, std::int64_t{count} - made));
        const __m512i bytes = load64(block);
        const __m512i digit_values = _mm512_sub_epi8(bytes, bytes_of('0'));
        const __m512i iota = load64(lane_bytes.iota);
        // Token k's first byte, its end and its count of digits, in byte k.
        const __m512i starts = _mm512_maskz_compress_epi8(tokens.starts, iota);
        const __m512i ends = _mm512_maskz_compress_epi8(tokens.ends, iota);
        const std::uint64_t signed_tokens = _pext_u64(tokens.signs, tokens.starts);
        const std::uint64_t negative_tokens =
            _pext_u64(_mm512_cmpeq_epi8_mask(bytes, bytes_of('-')) & tokens.starts, tokens.starts);
        const __m512i digit_counts =
            _mm512_sub_epi8(_mm512_sub_epi8(ends, starts), _mm512_maskz_set1_epi8(signed_tokens, 1));

        // Four tokens' digits, right-aligned in their lanes, to quads:
        // four 32-bit values of four digits each, most significant first.
        auto quads_of = [&](const std::int8_t* token_of_lane, int first) {
            const __m512i token = _mm512_add_epi8(load64(token_of_lane), _mm512_set1_epi8(static_cast<char>(first)));
            const __m512i lane_end = _mm512_permutexvar_epi8(token, ends);
            const __m512i lane_digits = _mm512_permutexvar_epi8(token, digit_counts);
            const __m512i index = _mm512_add_epi8(lane_end, load64(lane_bytes.position_minus_16));
            const __mmask64 is_digit =
                _mm512_cmpge_epu8_mask(_mm512_add_epi8(lane_digits, load64(lane_bytes.position)), bytes_of(16));
            const __m512i digits = _mm512_maskz_permutexvar_epi8(is_digit, index, digit_values);
            const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10, 1
            return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));                  // 100, 1
        };

        for (int first = 0; first < wanted; first += 8) {
            // Lane L of the even and odd halves, packed, holds tokens 2L and
            // 2L + 1 of the group, so the 64-bit results come out in order.
            const __m512i quads = _mm512_packus_epi32(quads_of(lane_bytes.even_token, first),
                                                      quads_of(lane_bytes.odd_token, first));
            const __m512i octets = _mm512_madd_epi16(quads, _mm512_set1_epi32(0x00012710));  // 10000, 1
            const __m512i magnitudes = _mm512_add_epi64(_mm512_mul_epu32(octets, _mm512_set1_epi64(100000000)),
                                                        _mm512_srli_epi64(octets, 32));
            const int in_group = std::min(8, wanted - first);
            const auto valid = static_cast<__mmask8>((1U << in_group) - 1);
            const auto negative = static_cast<__mmask8>(negative_tokens >> first);
            const __m512i largest = _mm512_set1_epi64(2147483647);
            const __m512i limits = _mm512_mask_add_epi64(largest, negative, largest, _mm512_set1_epi64(1));
            if (_mm512_mask_cmpgt_epu64_mask(valid, magnitudes, limits) != 0) [[unlikely]] {
                // A number out of range: the scalar way from this group on
                // stores the limit and stops there.
                const std::uint64_t from_here = ~std::uint64_t{0} << first;
                return convert_one_at_a_time<Avx512>(
                    block, {_pdep_u64(from_here, tokens.starts), tokens.signs, _pdep_u64(from_here, tokens.ends)},
                    out, made + first, count);
            }
            const __m512i numbers = _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
            _mm512_mask_cvtepi64_storeu_epi32(out + made + first, valid, numbers);
        }
        made += wanted;
        if (made == count) {
            const int last_end = std::countr_zero(_pdep_u64(std::uint64_t{1} << (wanted - 1), tokens.ends));
            return {{block + last_end, made, false}, true};
        }
        return {{nullptr, made, false}, false};
    }

    // One token's 1 to 15 digits before digits_end, for the scalar way.
    static std::uint64_t value(const char* digits_end, unsigned digits) {
        const __m128i values = _mm_maskz_sub_epi8(static_cast<__mmask16>(0xFFFF0000U >> digits),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(digits_end - 16)),
                                                  _mm_set1_epi8('0'));
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi16(0x010A));
        __m128i quads = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
        quads = _mm_packus_epi32(quads, quads);
        const __m128i octets = _mm_madd_epi16(quads, _mm_set1_epi32(0x00012710));
        const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(octets));
        return (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
    }
};

}  // namespace

Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx512>(next, end, out, count);
}

}  // namespace scan
