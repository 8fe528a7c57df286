// The AVX-512 level, for processors with AVX512BW, AVX512_VBMI and
// AVX512_VBMI2: a whole 64-byte block is classified in one go, and its
// tokens are converted eight at a time. Built with the flags of those sets
// and BMI1/BMI2; chosen at run time.
//
// Each block is classified (classify), the tokens that end in it are listed
// by position (tokens_ending_in, which also takes in a token left open by
// the block before), their lengths checked (digit_counts_common), and they
// are converted eight at a time (convert_groups_of_eight). Anything uncommon
// goes token by token, and the blocks start again behind it.
#if !defined(__AVX512BW__) || !defined(__AVX512VL__) || !defined(__AVX512VBMI__) || \
    !defined(__AVX512VBMI2__) || !defined(__BMI2__)
#error \
    "this unit is built for AVX-512 BW, VL, VBMI and VBMI2 and BMI2 (its line in levels.def names the flags)"
#endif

#include "avx512_intrinsics.h"

#include "../kernels.h"
#include "../token_loop.h"
#include "block_loop.h"

namespace scan {
namespace {

// Index vectors for the byte permutes.
constexpr auto index_vectors = [] {
    struct IndexVectors {
        // For byte i of a 16-byte lane, i - 16: added to a lane's token end,
        // the positions of the 16 bytes before it.
        alignas(64) std::int8_t offset_from_lane_end[64];
        // The token of each lane of a group of eight: lane L takes the
        // group's token 2L, or 2L + 1.
        alignas(64) std::int8_t even_token_of_lane[64];
        alignas(64) std::int8_t odd_token_of_lane[64];
        // The positions of the current block in the window of the previous
        // and current blocks.
        alignas(64) std::int8_t position_in_window[64];
        // For byte i, i - 1 (and 0 for byte 0): a permute by it moves every
        // byte one place up, making room in byte 0 for a new first token.
        alignas(64) std::int8_t one_byte_up[64];
    } vectors{};
    for (int i = 0; i < 64; ++i) {
        vectors.offset_from_lane_end[i] = static_cast<std::int8_t>(i % 16 - 16);
        vectors.even_token_of_lane[i] = static_cast<std::int8_t>(2 * (i / 16));
        vectors.odd_token_of_lane[i] = static_cast<std::int8_t>(2 * (i / 16) + 1);
        vectors.position_in_window[i] = static_cast<std::int8_t>(64 + i);
        vectors.one_byte_up[i] = static_cast<std::int8_t>(i == 0 ? 0 : i - 1);
    }
    return vectors;
}();

__m512i load64(const void* p) { return _mm512_loadu_si512(p); }
__m512i bytes_of(char c) { return _mm512_set1_epi8(c); }

// What one block passes to the next.
struct FromPreviousBlock {
    std::uint64_t ended_white;  // 1 when its last byte was white space, or when there is none
    const char* open_token;     // the start of a token that goes on into the next block, or null
    __m512i digit_values;       // its digits' values, 0 for other bytes
};

// Where an extraction begins, at the start of the data or wherever token by
// token leaves off: as after a block that ended with white space. The bytes
// before it are no block the loop has classified, and count as no digits.
FromPreviousBlock extraction_start() { return {1, nullptr, _mm512_setzero_si512()}; }

// A block's 64 bytes by their class: in each mask, bit i for byte i.
struct BlockClasses {
    std::uint64_t white;
    std::uint64_t starts;         // the first byte of each token
    std::uint64_t ends;           // the white space just after each token
    std::uint64_t leading_signs;  // a sign that starts its token
    std::uint64_t leading_minus;
    std::uint64_t stray_bytes;  // neither white space, a digit nor a leading sign
    __m512i digit_values;       // 0 for the bytes that are no digits
};

[[gnu::always_inline]] inline BlockClasses classify(const char* block, std::uint64_t previous_white) {
    const __m512i bytes = load64(block);
    const std::uint64_t white =
        _mm512_cmpeq_epi8_mask(bytes, bytes_of(' ')) |
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('\t')), bytes_of('\r' - '\t'));
    const std::uint64_t digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('0')), bytes_of(9));
    const std::uint64_t minus_signs = _mm512_cmpeq_epi8_mask(bytes, bytes_of('-'));
    const std::uint64_t signs = minus_signs | _mm512_cmpeq_epi8_mask(bytes, bytes_of('+'));
    const std::uint64_t token_bytes = ~white;
    const std::uint64_t starts = token_bytes & ((white << 1) | previous_white);
    const std::uint64_t leading_signs = signs & starts;
    // A sign with no digit behind it is no stray byte: it shows in its
    // token's count of digits.
    return {white,
            starts,
            white & ((token_bytes << 1) | (previous_white ^ 1)),
            leading_signs,
            minus_signs & starts,
            token_bytes & ~digits & ~leading_signs,
            _mm512_maskz_sub_epi8(digits, bytes, bytes_of('0'))};
}

// The tokens that end in the current block, by their numbers: byte k of
// `starts` and `ends` is token k's position in the 128-byte window of the
// previous and current blocks.
struct TokensInWindow {
    __m512i previous_digits;  // the digit values of the window's two halves, 0 for other bytes
    __m512i current_digits;
    __m512i starts;
    __m512i ends;
    __m512i before_digits;          // the byte before the first digit: white space or a sign, so 0
    std::uint64_t signed_tokens;    // bit k: token k has a sign
    std::uint64_t negative_tokens;  // bit k: token k is negative
};

// The starts and ends become lists of positions by one byte compress each.
// A token open at the end of the previous block becomes token 0.
[[gnu::always_inline]] inline TokensInWindow tokens_ending_in(const char* block, const BlockClasses& classes,
                                                              const FromPreviousBlock& previous) {
    const __m512i window = load64(index_vectors.position_in_window);
    TokensInWindow tokens{previous.digit_values,
                          classes.digit_values,
                          _mm512_maskz_compress_epi8(classes.starts, window),
                          _mm512_maskz_compress_epi8(classes.ends, window),
                          _mm512_setzero_si512(),
                          _pext_u64(classes.leading_signs, classes.starts),
                          _pext_u64(classes.leading_minus, classes.starts)};
    if (previous.open_token != nullptr) {
        const char* const open = previous.open_token;
        tokens.starts =
            _mm512_mask_set1_epi8(_mm512_permutexvar_epi8(load64(index_vectors.one_byte_up), tokens.starts),
                                  1, static_cast<char>(64 - (block - open)));
        tokens.signed_tokens = (tokens.signed_tokens << 1) | (*open == '-' || *open == '+');
        tokens.negative_tokens = (tokens.negative_tokens << 1) | (*open == '-');
    }
    tokens.before_digits = _mm512_mask_add_epi8(_mm512_sub_epi8(tokens.starts, bytes_of(1)),
                                                tokens.signed_tokens, tokens.starts, _mm512_setzero_si512());
    return tokens;
}

// Whether each of the first `ending` tokens has 1 to 15 digits. At most 32
// tokens end in 64 bytes, each after a byte of its own.
[[gnu::always_inline]] inline bool digit_counts_common(const TokensInWindow& tokens, int ending) {
    const __m512i digit_counts =
        _mm512_sub_epi8(_mm512_sub_epi8(tokens.ends, tokens.before_digits), bytes_of(1));
    const std::uint64_t counted = (std::uint64_t{1} << ending) - 1;
    // One less than 1 to 15 is at most 14, and a count of 0 wraps to 255.
    return (_mm512_cmpgt_epu8_mask(_mm512_sub_epi8(digit_counts, bytes_of(1)),
                                   bytes_of(max_common_digits - 1)) &
            counted) == 0;
}

// Four tokens' digits, right-aligned in their lanes, to quads: four 32-bit
// values of four digits each, most significant first.
__m512i quads_of(const TokensInWindow& tokens, const std::int8_t* token_of_lane, int first) {
    const __m512i token = _mm512_add_epi8(load64(token_of_lane), _mm512_set1_epi8(static_cast<char>(first)));
    const __m512i lane_end = _mm512_permutexvar_epi8(token, tokens.ends);
    // The lanes before the digits read the zero just before them.
    const __m512i index =
        _mm512_max_epu8(_mm512_add_epi8(lane_end, load64(index_vectors.offset_from_lane_end)),
                        _mm512_permutexvar_epi8(token, tokens.before_digits));
    const __m512i digits = _mm512_permutex2var_epi8(tokens.previous_digits, index, tokens.current_digits);
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10, 1
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));                 // 100, 1
}

// Converts and stores the tokens that end in the block, up to `count`
// numbers, eight at a time: a byte permute gathers each token's digits into
// a 16-byte lane of its own, multiply-adds make 64-bit magnitudes, the range
// check and the sign are masked 64-bit operations, and one narrowing store
// writes the eight. The kernel returns what this returns when it finishes:
// after `count` numbers, or token by token from the group with a number out
// of range.
[[gnu::always_inline]] inline TokenStep convert_groups_of_eight(const char* block, std::uint64_t ends,
                                                                const TokensInWindow& tokens, const char* end,
                                                                std::int32_t* out, std::int32_t count,
                                                                std::int32_t made) {
    const int wanted = static_cast<int>(smaller(std::int64_t{count_ones(ends)}, std::int64_t{count} - made));
    for (int first = 0; first < wanted; first += 8) {
        // Lane L of the even and odd halves, packed, holds tokens 2L and
        // 2L + 1 of the group: the results come out in order.
        const __m512i quads = _mm512_packus_epi32(quads_of(tokens, index_vectors.even_token_of_lane, first),
                                                  quads_of(tokens, index_vectors.odd_token_of_lane, first));
        const __m512i octets = _mm512_madd_epi16(quads, _mm512_set1_epi32(0x00012710));  // 10000, 1
        const __m512i magnitudes = _mm512_add_epi64(_mm512_mul_epu32(octets, _mm512_set1_epi64(100000000)),
                                                    _mm512_srli_epi64(octets, 32));
        const auto valid = static_cast<__mmask8>((1U << smaller(8, wanted - first)) - 1);
        const auto negative = static_cast<__mmask8>(tokens.negative_tokens >> first);
        const __m512i largest = _mm512_set1_epi64(2147483647);
        const __m512i limits = _mm512_mask_add_epi64(largest, negative, largest, _mm512_set1_epi64(1));
        if (_mm512_mask_cmpgt_epu64_mask(valid, magnitudes, limits) != 0) [[unlikely]] {
            // Token by token from this group on, which stores the limit and stops there.
            alignas(64) std::uint8_t start_of[64];
            _mm512_store_si512(start_of, tokens.starts);
            // The offset first: the previous block may lie before the data.
            const int from_block = start_of[first] - 64;
            return {scan_tokens(block + from_block, block + 64, end, out, count, made + first).scanned, true};
        }
        const __m512i values =
            _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
        _mm512_mask_cvtepi64_storeu_epi32(out + made + first, valid, values);
    }
    made += wanted;
    if (made == count) {
        const int last_end = trailing_zeros(_pdep_u64(std::uint64_t{1} << (wanted - 1), ends));
        return {{block + last_end, made, false}, true};
    }
    return {{nullptr, made, false}, false};
}

// What the next block needs of this one. The token that reaches the block's
// end began at its last start, or before the block if no start follows the
// last end.
[[gnu::always_inline]] inline FromPreviousBlock carried_over(const char* block, const BlockClasses& classes,
                                                             const char* open_token) {
    const std::uint64_t ended_white = classes.white >> 63;
    if (ended_white != 0) {
        open_token = nullptr;
    } else {
        const std::uint64_t after_ends =
            classes.ends == 0 ? ~std::uint64_t{0}
                              : ~((std::uint64_t{2} << (63 - leading_zeros(classes.ends))) - 1);
        const std::uint64_t open = classes.starts & after_ends;
        if (open != 0) open_token = block + (63 - leading_zeros(open));
    }
    return {ended_white, open_token, classes.digit_values};
}

}  // namespace

// Blocks follow each other every 64 bytes, so that the work on one does not
// wait for the one before: all that passes between them is whether the last
// byte was white space and where a token still open at the end began.
Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    std::int32_t made = 0;
    const char* block = next;
    FromPreviousBlock previous = extraction_start();
    while (block < end) {
        if (end - block > prefetch_distance) _mm_prefetch(block + prefetch_distance, _MM_HINT_T0);
        const BlockClasses classes = classify(block, previous.ended_white);
        // A stray byte, or an open token of more than 64 bytes.
        bool uncommon =
            classes.stray_bytes != 0 || (previous.open_token != nullptr && block - previous.open_token > 64);
        const int ending = count_ones(classes.ends);
        if (!uncommon && ending != 0) {
            const TokensInWindow tokens = tokens_ending_in(block, classes, previous);
            uncommon = !digit_counts_common(tokens, ending);
            if (!uncommon) {
                const TokenStep step =
                    convert_groups_of_eight(block, classes.ends, tokens, end, out, count, made);
                if (step.finished) return step.scanned;
                made = step.scanned.made;
            }
        }
        if (uncommon) {
            // Token by token from the first token that has not ended, then
            // blocks again from wherever that leaves off.
            const TokenStep step = scan_tokens(previous.open_token != nullptr ? previous.open_token : block,
                                               block + 64, end, out, count, made);
            if (step.finished) return step.scanned;
            made = step.scanned.made;
            block = step.scanned.next;
            previous = extraction_start();
            continue;
        }
        previous = carried_over(block, classes, previous.open_token);
        block += 64;
    }
    return {previous.open_token != nullptr ? previous.open_token : end, made, false};
}

}  // namespace scan
