// The AVX2 level, for processors with AVX2, BMI1 and BMI2: a block of 64
// bytes is classified 32 bytes a comparison, and the tokens that end in it
// are converted six at a time. Built with -mavx2 -mbmi -mbmi2; chosen at
// run time.
//
// Each token's digits are the 16 bytes that end with it, loaded two tokens
// to a register (one a 128-bit half) and cleared before the token by a
// mask of its length; byte and word multiply-adds turn them into 64-bit
// magnitudes, the sign comes from a byte comparison summed per half, and
// the range check, the sign and the store are vector operations for the
// whole group. Anything uncommon goes token by token, and the blocks start
// again behind it.
//
// Each block is classified (classify), its tokens marked by start, end and
// leading sign (token_marks), checked (uncommon), and the tokens that end in
// it converted six at a time (convert_group_by_group, a group by
// next_group_of_six); what the next block needs comes from carried_over.
#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__)
#error "this unit is built for AVX2, BMI1 and BMI2 (its line in levels.def names the flags)"
#endif
#include <immintrin.h>

#include "../kernels.h"
#include "../token_loop.h"
#include "block_loop.h"
#include "digits.h"

namespace scan {
namespace {

__m256i in_range(__m256i bytes, char low, char span) {
    const __m256i from_low = _mm256_sub_epi8(bytes, _mm256_set1_epi8(low));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(from_low, _mm256_set1_epi8(span)), from_low);
}

std::uint64_t bits_of(__m256i low_half, __m256i high_half) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low_half))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high_half))} << 32;
}

// Lanes of 32 bits from `first_lanes + 8 - n` on: the first n of eight set.
constexpr std::int32_t first_lanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// Two 16-byte loads, `low` into the low half and `high` into the high one.
__m256i load_halves(const void* low, const void* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// The `kept` lowest set bits of `bits`.
std::uint64_t lowest_bits(std::uint64_t bits, int kept) {
    std::uint64_t rest = bits;
    for (int i = 0; i < kept; ++i) rest &= rest - 1;
    return bits & ~rest;
}

// The tokens of a block in order, from their starts and ends; past the
// last one, tokens from 64 to 64, which have no bytes.
struct TokenCursor {
    const char* block;
    std::int64_t next_start;
    std::uint64_t later_starts;
    std::uint64_t ends;

    // The next two tokens, each right-aligned in a 16-byte half: the 16
    // bytes that end with the token, with the bytes before it cleared.
    __m256i pair() {
        const std::int64_t low_start = next_start;
        const std::int64_t low_stop = trailing_zeros(ends);
        const std::int64_t high_start = trailing_zeros(later_starts);
        ends &= ends - 1;
        later_starts &= later_starts - 1;
        const std::int64_t high_stop = trailing_zeros(ends);
        next_start = trailing_zeros(later_starts);
        ends &= ends - 1;
        later_starts &= later_starts - 1;
        return _mm256_and_si256(
            load_halves(block + low_stop - 16, block + high_stop - 16),
            load_halves(last_of_32 + (low_stop - low_start), last_of_32 + (high_stop - high_start)));
    }
};

// Each half's number in four 32-bit quads of four digits, most significant
// first. Bytes below '0' (white space, signs, cleared bytes) saturate to 0.
__m256i quads_of(__m256i pair) {
    const __m256i digits = _mm256_subs_epu8(pair, _mm256_set1_epi8('0'));
    return _mm256_madd_epi16(_mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A)),  // 10, 1
                             _mm256_set1_epi32(0x00010064));                           // 100, 1
}

// 255 in both 64-bit lanes of a half's sums when its token is negative:
// only a token's first byte may be '-' in a clean block.
__m256i minus_sums(__m256i pair) {
    return _mm256_sad_epu8(_mm256_cmpeq_epi8(pair, _mm256_set1_epi8('-')), _mm256_setzero_si256());
}

// The magnitudes of packed quads, two tokens' quads in each half, as the
// four 64-bit lanes.
__m256i magnitudes_of(__m256i quads) {
    const __m256i octets = _mm256_madd_epi16(quads, _mm256_set1_epi32(0x00012710));  // 10000, 1
    return _mm256_add_epi64(_mm256_mul_epu32(octets, _mm256_set1_epi64x(100000000)),
                            _mm256_srli_epi64(octets, 32));
}

// All ones in the 64-bit lanes where `sums` (0 or 255 a lane) says negative.
__m256i negative_of(__m256i low_sums, __m256i high_sums) {
    return _mm256_cmpgt_epi64(_mm256_or_si256(low_sums, high_sums), _mm256_setzero_si256());
}

__m256i with_sign(__m256i magnitudes, __m256i negative) {
    return _mm256_sub_epi64(_mm256_xor_si256(magnitudes, negative), negative);
}

unsigned lane_bits(__m256i lanes) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(lanes)));
}

// Tokens converted at once: three registers of two, which for random
// 32-bit numbers (five or six a block) is one group a block. Groups of four
// took two a block: random int32 in the cache at 2.86 GB/s, six at 2.97
// (kernel benchmark, Intel Xeon, Sapphire Rapids class).
constexpr int group_size = 6;

// A group of six tokens converted: their magnitudes as 64-bit lanes in two
// registers, tokens 0 to 3 in lanes 0, 2, 1, 3 of the first and tokens 4
// and 5 in lanes 0 and 2 of the second, and all ones in the lanes of the
// negative ones.
struct GroupOfSix {
    __m256i first_four;
    __m256i last_two;
    __m256i first_four_negative;
    __m256i last_two_negative;
};

// The next six tokens of `tokens`, in the halves of three registers;
// packing the first two orders their magnitudes 0, 2, 1, 3.
[[gnu::always_inline]] inline GroupOfSix next_group_of_six(TokenCursor& tokens) {
    const __m256i first_two = tokens.pair();
    const __m256i middle_two = tokens.pair();
    const __m256i last_two = tokens.pair();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i first_minus = minus_sums(first_two);
    const __m256i middle_minus = minus_sums(middle_two);
    const __m256i last_minus = minus_sums(last_two);
    return {magnitudes_of(_mm256_packs_epi32(quads_of(first_two), quads_of(middle_two))),
            magnitudes_of(_mm256_packs_epi32(quads_of(last_two), zero)),
            negative_of(_mm256_unpacklo_epi64(first_minus, middle_minus),
                        _mm256_unpackhi_epi64(first_minus, middle_minus)),
            negative_of(_mm256_unpacklo_epi64(last_minus, zero), _mm256_unpackhi_epi64(last_minus, zero))};
}

// Whether a magnitude of the group is beyond 2147483647: out of range unless
// negative, and rare either way.
[[gnu::always_inline]] inline bool any_beyond_int32_max(const GroupOfSix& group) {
    const __m256i largest = _mm256_set1_epi64x(2147483647);
    return lane_bits(_mm256_or_si256(_mm256_cmpgt_epi64(group.first_four, largest),
                                     _mm256_cmpgt_epi64(group.last_two, largest))) != 0;
}

// Stores the first `valid` numbers of the group one at a time, each checked
// for its range. Returns the position in the group of the first one out of
// range, which is stored as its limit and ends the stores, or `valid` when
// all are in range.
[[gnu::always_inline]] inline int store_checking_each(const GroupOfSix& group, std::int32_t* store_at,
                                                      int valid) {
    alignas(32) std::uint64_t magnitude[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(magnitude), group.first_four);
    _mm256_store_si256(reinterpret_cast<__m256i*>(magnitude + 4), group.last_two);
    const unsigned negative_bits =
        lane_bits(group.first_four_negative) | (lane_bits(group.last_two_negative) << 4);
    for (int k = 0; k < valid; ++k) {
        constexpr int lane_of_token[group_size] = {0, 2, 1, 3, 4, 6};
        const int lane = lane_of_token[k];
        if (!store_number(store_at[k], ((negative_bits >> lane) & 1) != 0, magnitude[lane])) return k;
    }
    return valid;
}

// Stores the first `valid` numbers of a group that is all in range: two
// narrowing permutes put them in order and one masked store writes them.
[[gnu::always_inline]] inline void store_in_range(const GroupOfSix& group, std::int32_t* store_at,
                                                  int valid) {
    const __m256i values =
        _mm256_blend_epi32(_mm256_permutevar8x32_epi32(with_sign(group.first_four, group.first_four_negative),
                                                       _mm256_setr_epi32(0, 4, 2, 6, 0, 0, 0, 0)),
                           _mm256_permutevar8x32_epi32(with_sign(group.last_two, group.last_two_negative),
                                                       _mm256_setr_epi32(0, 0, 0, 0, 0, 4, 0, 0)),
                           0x30);
    _mm256_maskstore_epi32(
        store_at, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first_lanes + 8 - valid)), values);
}

// The tokens that end in a clean block, `group_size` at a time, with no
// branch on their lengths or signs. The first starts at `first_start`
// (before the block when it began there), the others at the bits of
// `later_starts`; each ends just before a bit of `ends`. Their magnitudes
// come out as 64-bit lanes, where a comparison checks the range of four at
// once, and two narrowing permutes and one masked store write all six.
[[gnu::always_inline]] inline TokenStep convert_group_by_group(const char* block, std::int64_t first_start,
                                                               std::uint64_t later_starts, std::uint64_t ends,
                                                               std::int32_t* out, std::int32_t made,
                                                               std::int32_t count) {
    int present = count_ones(ends);
    const bool reaches_count = std::int64_t{count} - made <= present;
    if (reaches_count) {
        present = count - made;
        later_starts = lowest_bits(later_starts, present - 1);
        ends = lowest_bits(ends, present);
    }
    const std::uint64_t kept_ends = ends;
    std::int32_t* store_at = out + made;
    TokenCursor tokens{block, first_start, later_starts, ends};
    for (int first = 0; first < present; first += group_size) {
        const GroupOfSix group = next_group_of_six(tokens);
        const int valid = smaller(group_size, present - first);
        if (any_beyond_int32_max(group)) [[unlikely]] {
            const int out_of_range = store_checking_each(group, store_at, valid);
            if (out_of_range < valid) {
                return {{block + 63 - leading_zeros(lowest_bits(kept_ends, first + out_of_range + 1)),
                         static_cast<std::int32_t>(store_at - out) + out_of_range + 1, true},
                        true};
            }
        } else {
            store_in_range(group, store_at, valid);
        }
        store_at += valid;
    }
    made = static_cast<std::int32_t>(store_at - out);
    if (reaches_count) return {{block + 63 - leading_zeros(kept_ends), made, false}, true};
    return {{nullptr, made, false}, false};
}

// Bytes that equal the entry of `table` at their low four bits: one
// shuffle and one comparison tell a few bytes of distinct low nibbles. A
// byte of 128 or more shuffles to 0, and no other byte matches an entry of
// 0xFF, so only the bytes in the table match.
__m256i matches(__m256i bytes, __m256i table) {
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
}

BlockMasks classify(const char* block) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto none = static_cast<char>(0xFF);
    // ' ' and \t to \r, at their low nibbles 0 and 9 to 13.
    const __m256i white_space = _mm256_setr_epi8(
        ' ', none, none, none, none, none, none, none, none, '\t', '\n', '\v', '\f', '\r', none, none, ' ',
        none, none, none, none, none, none, none, none, '\t', '\n', '\v', '\f', '\r', none, none);
    // '+' and '-', at 11 and 13.
    const __m256i signs = _mm256_setr_epi8(none, none, none, none, none, none, none, none, none, none, none,
                                           '+', none, '-', none, none, none, none, none, none, none, none,
                                           none, none, none, none, none, '+', none, '-', none, none);
    return {bits_of(matches(low, white_space), matches(high, white_space)),
            bits_of(in_range(low, '0', 9), in_range(high, '0', 9)),
            bits_of(matches(low, signs), matches(high, signs))};
}

// What one block passes to the next.
struct FromPreviousBlock {
    std::uint64_t ended_white;      // 1 when its last byte was white space, or when there is none
    std::uint64_t ended_with_sign;  // 1 when its last byte was a token's leading sign
    const char* open_token;         // the start of a token that goes on into the next block, or null
};

// Where an extraction begins, at the start of the data or wherever token by
// token leaves off: as after a block that ended with white space.
[[gnu::always_inline]] inline FromPreviousBlock extraction_start() { return {1, 0, nullptr}; }

// Where a block's tokens lie: in each mask, bit i for byte i.
struct TokenMarks {
    std::uint64_t token_bytes;    // every byte that is no white space
    std::uint64_t starts;         // the first byte of each token
    std::uint64_t ends;           // the white space just after each token
    std::uint64_t leading_signs;  // a sign that starts its token
};

[[gnu::always_inline]] inline TokenMarks token_marks(const BlockMasks& masks,
                                                     const FromPreviousBlock& previous) {
    const std::uint64_t token_bytes = ~masks.white;
    const std::uint64_t starts = token_bytes & ((masks.white << 1) | previous.ended_white);
    return {token_bytes, starts, masks.white & ((token_bytes << 1) | (previous.ended_white ^ 1)),
            masks.signs & starts};
}

// Sixteen digits in a row within the block: bit i when bytes i to i + 15
// are all digits.
[[gnu::always_inline]] inline std::uint64_t runs_of_sixteen_digits(std::uint64_t digits) {
    std::uint64_t runs = digits;
    runs &= runs >> 1;
    runs &= runs >> 2;
    runs &= runs >> 4;
    runs &= runs >> 8;
    return runs;
}

// Whether the block holds a byte that is neither white space, a digit nor
// a sign that starts its token, a sign with no digit behind it, 16 digits
// in a row, or a token from the block before that is too long. (A sign in
// the last byte has its digit checked in the next block.)
[[gnu::always_inline]] inline bool uncommon(const char* block, const BlockMasks& masks,
                                            const TokenMarks& marks, const FromPreviousBlock& previous) {
    const std::uint64_t digit_after = (masks.digits >> 1) | (std::uint64_t{1} << 63);
    bool found =
        ((marks.token_bytes & ~masks.digits & ~marks.leading_signs) | (marks.leading_signs & ~digit_after) |
         runs_of_sixteen_digits(masks.digits) | (previous.ended_with_sign & ~masks.digits)) != 0;
    const char* const open = previous.open_token;
    if (open != nullptr && !found) {
        // Its length, sign included: at most 16, and 16 only with a sign.
        const std::int64_t length = (block - open) + trailing_zeros(marks.ends);
        found = length - (*open == '+' || *open == '-') > std::int64_t{max_common_digits};
    }
    return found;
}

// The bytes up to the last end, which is not 0.
[[gnu::always_inline]] inline std::uint64_t up_to_last_end(std::uint64_t ends) {
    return (std::uint64_t{2} << (63 - leading_zeros(ends))) - 1;
}

// Converts the tokens that end in a clean block, at least one: the first is
// the open token when there is one, or else the block's first.
[[gnu::always_inline]] inline TokenStep convert_tokens_ending_in(const char* block, const TokenMarks& marks,
                                                                 const char* open_token, std::int32_t* out,
                                                                 std::int32_t made, std::int32_t count) {
    std::uint64_t later_starts = marks.starts & up_to_last_end(marks.ends);
    std::int64_t first_start;
    if (open_token != nullptr) {
        first_start = open_token - block;
    } else {
        first_start = trailing_zeros(later_starts);
        later_starts &= later_starts - 1;
    }
    return convert_group_by_group(block, first_start, later_starts, marks.ends, out, made, count);
}

// What the next block needs of this one. The token that reaches the block's
// end began at its last start after its last end, or before the block if
// nothing ends in it.
[[gnu::always_inline]] inline FromPreviousBlock carried_over(const char* block, const BlockMasks& masks,
                                                             const TokenMarks& marks,
                                                             const char* open_token) {
    const int last_start = 63 - leading_zeros(marks.starts);
    if (marks.ends != 0) {
        open_token = last_start > 63 - leading_zeros(marks.ends) ? block + last_start : nullptr;
    } else if (open_token == nullptr && marks.starts != 0) {
        open_token = block + last_start;
    }
    return {masks.white >> 63, marks.leading_signs >> 63, open_token};
}

}  // namespace

// Blocks follow each other every 64 bytes, so that the work on one does not
// wait for the one before: all that passes between them is whether the last
// byte was white space or a leading sign, and where a token still open at
// the end began. A token's digits are loaded from wherever it starts, the
// block before included.
Scanned scan_avx2(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    std::int32_t made = 0;
    const char* block = next;
    FromPreviousBlock previous = extraction_start();
    while (block < end) {
        if (end - block > prefetch_distance) _mm_prefetch(block + prefetch_distance, _MM_HINT_T0);
        const BlockMasks masks = classify(block);
        const TokenMarks marks = token_marks(masks, previous);
        if (uncommon(block, masks, marks, previous)) {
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
        if (marks.ends != 0) {
            const TokenStep converted =
                convert_tokens_ending_in(block, marks, previous.open_token, out, made, count);
            if (converted.finished) return converted.scanned;
            made = converted.scanned.made;
        }
        previous = carried_over(block, masks, marks, previous.open_token);
        block += 64;
    }
    return {previous.open_token != nullptr ? previous.open_token : end, made, false};
}

}  // namespace scan
