// The AVX-512 level, for processors with AVX512BW, AVX512_VBMI and
// AVX512_VBMI2: a whole 64-byte block is classified in one go, and its
// tokens are converted eight at a time. Built with the flags of those sets
// and BMI1/BMI2; chosen at run time.
//
// The starts and ends of a clean block's tokens become lists of byte
// positions by one byte compress each. For eight tokens at a time, a byte
// permute over the previous and the current block gathers each token's
// digits, right-aligned, into a 16-byte lane of its own (the bytes before
// the digits cleared), and multiply-adds turn the lanes into 64-bit
// magnitudes; the range check and the sign are masked 64-bit operations,
// and one narrowing store writes the eight numbers. Anything uncommon goes
// token by token, and the blocks start again behind it.
//
// GCC 12's AVX-512 headers start unmasked operations from an undefined
// vector, which its own -Wmaybe-uninitialized then flags inside those
// headers (GCC bug 105593): the warning is off for them alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if !defined(__AVX512BW__) || !defined(__AVX512VL__) || !defined(__AVX512VBMI__) || \
    !defined(__AVX512VBMI2__) || !defined(__BMI2__)
#error \
    "this unit is built for AVX-512 BW, VL, VBMI and VBMI2 and BMI2 (its row in dispatch.cpp names the flags)"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "../kernels.h"
#include "../token_loop.h"
#include "block_loop.h"

namespace scan {
namespace {

// For byte i of a 16-byte lane, i - 16; the token of each lane of a group of
// eight (lane L takes the group's token 2L, or 2L + 1), and the positions of
// the current block in a window that begins with the previous one.
constexpr auto lane_bytes = [] {
    struct Patterns {
        alignas(64) std::int8_t position_minus_16[64];
        alignas(64) std::int8_t even_token[64];
        alignas(64) std::int8_t odd_token[64];
        alignas(64) std::int8_t window_position[64];
        alignas(64) std::int8_t previous_lane[64];
    } patterns{};
    for (int i = 0; i < 64; ++i) {
        patterns.position_minus_16[i] = static_cast<std::int8_t>(i % 16 - 16);
        patterns.even_token[i] = static_cast<std::int8_t>(2 * (i / 16));
        patterns.odd_token[i] = static_cast<std::int8_t>(2 * (i / 16) + 1);
        patterns.window_position[i] = static_cast<std::int8_t>(64 + i);
        patterns.previous_lane[i] = static_cast<std::int8_t>(i == 0 ? 0 : i - 1);
    }
    return patterns;
}();

__m512i load64(const void* p) { return _mm512_loadu_si512(p); }
__m512i bytes_of(char c) { return _mm512_set1_epi8(c); }

// The numbers of the tokens that end in the current block, from their
// starts and ends: byte k of each is token k's position in the 128-byte
// window of the previous and current blocks.
struct BlockNumbers {
    __m512i previous_digits;  // digit values of the window's two halves, 0 for other bytes
    __m512i current_digits;
    __m512i starts;
    __m512i ends;
    __m512i before_digits;          // the byte before the first digit: white space or a sign, so 0
    std::uint64_t signed_tokens;    // bit k: token k has a sign
    std::uint64_t negative_tokens;  // bit k: token k is negative
};

// Four tokens' digits, right-aligned in their lanes, to quads: four 32-bit
// values of four digits each, most significant first.
__m512i quads_of(const BlockNumbers& numbers, const std::int8_t* token_of_lane, int first) {
    const __m512i token = _mm512_add_epi8(load64(token_of_lane), _mm512_set1_epi8(static_cast<char>(first)));
    const __m512i lane_end = _mm512_permutexvar_epi8(token, numbers.ends);
    // The lanes before the digits read the zero just before them.
    const __m512i index = _mm512_max_epu8(_mm512_add_epi8(lane_end, load64(lane_bytes.position_minus_16)),
                                          _mm512_permutexvar_epi8(token, numbers.before_digits));
    const __m512i digits = _mm512_permutex2var_epi8(numbers.previous_digits, index, numbers.current_digits);
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10, 1
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));                 // 100, 1
}

}  // namespace

// Blocks follow each other every 64 bytes, so that the work on one does not
// wait for the one before: all that passes between them is whether the last
// byte was white space and where a token still open at the end began.
Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    std::int32_t made = 0;
    const char* block = next;
    std::uint64_t previous_white = 1;  // the data begins where an extraction begins
    const char* open_start = nullptr;  // a token that began before the block and goes on into it
    __m512i previous_digits = _mm512_setzero_si512();
    while (block < end) {
        if (end - block > prefetch_distance) _mm_prefetch(block + prefetch_distance, _MM_HINT_T0);
        const __m512i bytes = load64(block);
        const std::uint64_t white =
            _mm512_cmpeq_epi8_mask(bytes, bytes_of(' ')) |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('\t')), bytes_of('\r' - '\t'));
        const std::uint64_t digits =
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('0')), bytes_of(9));
        const std::uint64_t minus_signs = _mm512_cmpeq_epi8_mask(bytes, bytes_of('-'));
        const std::uint64_t signs = minus_signs | _mm512_cmpeq_epi8_mask(bytes, bytes_of('+'));
        const std::uint64_t token_bytes = ~white;
        const std::uint64_t starts = token_bytes & ((white << 1) | previous_white);
        const std::uint64_t ends = white & ((token_bytes << 1) | (previous_white ^ 1));
        const std::uint64_t leading_signs = signs & starts;
        // A byte that is neither white space, a digit nor a sign that starts
        // its token, or an open token of more than 64 bytes. (A sign with no
        // digit behind it shows in its token's count of digits.)
        bool uncommon = (token_bytes & ~digits & ~leading_signs) != 0 ||
                        (open_start != nullptr && block - open_start > 64);
        const __m512i current_digits = _mm512_maskz_sub_epi8(digits, bytes, bytes_of('0'));
        const int present = count_ones(ends);
        if (!uncommon && present != 0) {
            const __m512i window = load64(lane_bytes.window_position);
            BlockNumbers numbers{previous_digits,
                                 current_digits,
                                 _mm512_maskz_compress_epi8(starts, window),
                                 _mm512_maskz_compress_epi8(ends, window),
                                 _mm512_setzero_si512(),
                                 _pext_u64(leading_signs, starts),
                                 _pext_u64(minus_signs & starts, starts)};
            if (open_start != nullptr) {  // token 0 began in the block before
                numbers.starts = _mm512_mask_set1_epi8(
                    _mm512_permutexvar_epi8(load64(lane_bytes.previous_lane), numbers.starts), 1,
                    static_cast<char>(64 - (block - open_start)));
                numbers.signed_tokens =
                    (numbers.signed_tokens << 1) | (*open_start == '-' || *open_start == '+');
                numbers.negative_tokens = (numbers.negative_tokens << 1) | (*open_start == '-');
            }
            numbers.before_digits =
                _mm512_mask_add_epi8(_mm512_sub_epi8(numbers.starts, bytes_of(1)), numbers.signed_tokens,
                                     numbers.starts, _mm512_setzero_si512());
            const __m512i digit_counts =
                _mm512_sub_epi8(_mm512_sub_epi8(numbers.ends, numbers.before_digits), bytes_of(1));
            // At most 32 tokens end in 64 bytes, each after a byte of its own.
            const std::uint64_t tokens = (std::uint64_t{1} << present) - 1;
            // 1 to 15 digits: one less is at most 14, and no digit wraps to 255.
            uncommon = (_mm512_cmpgt_epu8_mask(_mm512_sub_epi8(digit_counts, bytes_of(1)),
                                               bytes_of(max_common_digits - 1)) &
                        tokens) != 0;
            if (!uncommon) {
                const int wanted =
                    static_cast<int>(smaller(std::int64_t{present}, std::int64_t{count} - made));
                for (int first = 0; first < wanted; first += 8) {
                    // Lane L of the even and odd halves, packed, holds tokens
                    // 2L and 2L + 1 of the group: the results come out in order.
                    const __m512i quads = _mm512_packus_epi32(quads_of(numbers, lane_bytes.even_token, first),
                                                              quads_of(numbers, lane_bytes.odd_token, first));
                    const __m512i octets =
                        _mm512_madd_epi16(quads, _mm512_set1_epi32(0x00012710));  // 10000, 1
                    const __m512i magnitudes =
                        _mm512_add_epi64(_mm512_mul_epu32(octets, _mm512_set1_epi64(100000000)),
                                         _mm512_srli_epi64(octets, 32));
                    const auto valid = static_cast<__mmask8>((1U << smaller(8, wanted - first)) - 1);
                    const auto negative = static_cast<__mmask8>(numbers.negative_tokens >> first);
                    const __m512i largest = _mm512_set1_epi64(2147483647);
                    const __m512i limits =
                        _mm512_mask_add_epi64(largest, negative, largest, _mm512_set1_epi64(1));
                    if (_mm512_mask_cmpgt_epu64_mask(valid, magnitudes, limits) != 0) [[unlikely]] {
                        // A number out of range: token by token from this
                        // group on, which stores the limit and stops there.
                        alignas(64) std::uint8_t start_of[64];
                        _mm512_store_si512(start_of, numbers.starts);
                        // The offset first: the previous block may lie before the data.
                        const int from_block = start_of[first] - 64;
                        return scan_tokens(block + from_block, block + 64, end, out, count, made + first)
                            .scanned;
                    }
                    const __m512i values =
                        _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
                    _mm512_mask_cvtepi64_storeu_epi32(out + made + first, valid, values);
                }
                made += wanted;
                if (made == count) {
                    const int last_end = trailing_zeros(_pdep_u64(std::uint64_t{1} << (wanted - 1), ends));
                    return {block + last_end, made, false};
                }
            }
        }
        if (uncommon) {
            // Token by token from the first token that has not ended, then
            // blocks again from wherever that leaves off.
            const TokenStep step =
                scan_tokens(open_start != nullptr ? open_start : block, block + 64, end, out, count, made);
            if (step.finished) return step.scanned;
            made = step.scanned.made;
            block = step.scanned.next;
            previous_white = 1;
            open_start = nullptr;
            previous_digits = _mm512_setzero_si512();
            continue;
        }
        previous_white = white >> 63;
        if (previous_white != 0) {
            open_start = nullptr;
        } else {
            // The token that reaches the block's end began at its last start,
            // or before the block if no start follows the last end.
            const std::uint64_t after_ends =
                ends == 0 ? ~std::uint64_t{0} : ~((std::uint64_t{2} << (63 - leading_zeros(ends))) - 1);
            const std::uint64_t open = starts & after_ends;
            if (open != 0) open_start = block + (63 - leading_zeros(open));
        }
        previous_digits = current_digits;
        block += 64;
    }
    return {open_start != nullptr ? open_start : end, made, false};
}

}  // namespace scan
