// The AVX-512 level for processors with AVX512BW and AVX512VL but no
// AVX512_VBMI (Skylake-SP, Cascade Lake, Cooper Lake): a whole 64-byte
// block is classified in one go, and its tokens are converted eight at a
// time. Built with the flags of those sets and BMI1/BMI2 alone, so that no
// byte permute or byte compress can slip in; chosen at run time.
//
// Each token that ends in a clean block is loaded as the 16 bytes that end
// with it, straight from the input, four tokens to a register. An in-lane
// byte shuffle reverses each lane, so that the token's last digit comes
// first and its digits are the lane's lowest run of digit bits in the
// block's mask: one addition over the 64-bit mask finds every lane's run
// (the bytes before the token cleared), and shows a token with no digit
// before its end or with 16 digits or more. Multiply-adds turn the lanes
// into 64-bit magnitudes; the range check and the sign are masked 64-bit
// operations, and one narrowing store writes the eight numbers. Anything
// uncommon goes token by token, and the blocks start again behind it.
#if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__) || !defined(__BMI__) || \
    !defined(__BMI2__)
#error "this unit is built for AVX-512 F, BW and VL, BMI1 and BMI2 (its line in levels.def names the flags)"
#endif
#if defined(__AVX512VBMI__) || defined(__AVX512VBMI2__)
#error \
    "this unit is for processors without AVX512_VBMI: it must be built without -mavx512vbmi and -mavx512vbmi2"
#endif

#include "avx512_intrinsics.h"

#include "../kernels.h"
#include "../token_loop.h"
#include "block_loop.h"

namespace scan {
namespace {

// For byte i of a 16-byte lane, the byte 15 - i: the lane reversed.
constexpr auto reversed_lane = [] {
    struct Pattern {
        alignas(64) std::int8_t of[64];
    } pattern{};
    for (int i = 0; i < 64; ++i) pattern.of[i] = static_cast<std::int8_t>(15 - i % 16);
    return pattern;
}();

// Bit 0 and bit 15 of each lane's 16 bits in a 64-bit byte mask.
constexpr std::uint64_t lane_first_bits = 0x0001000100010001;
constexpr std::uint64_t lane_last_bits = 0x8000800080008000;

__m512i load64(const void* p) { return _mm512_loadu_si512(p); }
__m512i bytes_of(char c) { return _mm512_set1_epi8(c); }
__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four tokens, the 16 bytes that end with each in its own lane, to quads:
// four 32-bit values of four digits each, least significant first. Adds to
// `refused` the lanes of `lanes` whose token has no digit before its end or
// 16 digits or more.
__m512i quads_of(__m512i windows, std::uint64_t lanes, std::uint64_t& refused) {
    const __m512i values =
        _mm512_sub_epi8(_mm512_shuffle_epi8(windows, load64(reversed_lane.of)), bytes_of('0'));
    const std::uint64_t digits = _mm512_cmple_epu8_mask(values, bytes_of(9));
    // The lowest run of ones in each lane: the token's digits. A lane of 16
    // digits carries into the next, which is refused with it.
    const std::uint64_t run = digits & ~(digits + lane_first_bits);
    refused |= ((lane_first_bits & ~digits) | (run & lane_last_bits)) & lanes;
    const __m512i pairs =
        _mm512_maddubs_epi16(_mm512_maskz_mov_epi8(run, values), _mm512_set1_epi16(0x0A01));  // 1, 10
    return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00640001));                           // 1, 100
}

// A block's 64 bytes by their class: in each mask, bit i for byte i.
struct BlockClasses {
    std::uint64_t white;
    std::uint64_t digits;
    std::uint64_t minus_signs;
    std::uint64_t signs;
    std::uint64_t starts;  // the first byte of each token
    std::uint64_t ends;    // the white space just after each token
};

// `previous_white`: whether the byte before the block is white space.
[[gnu::always_inline]] inline BlockClasses classify(const char* block, std::uint64_t previous_white) {
    const __m512i bytes = load64(block);
    BlockClasses classes;
    classes.white = _mm512_cmpeq_epi8_mask(bytes, bytes_of(' ')) |
                    _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('\t')), bytes_of('\r' - '\t'));
    classes.digits = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, bytes_of('0')), bytes_of(9));
    classes.minus_signs = _mm512_cmpeq_epi8_mask(bytes, bytes_of('-'));
    classes.signs = classes.minus_signs | _mm512_cmpeq_epi8_mask(bytes, bytes_of('+'));
    const std::uint64_t token_bytes = ~classes.white;
    classes.starts = token_bytes & ((classes.white << 1) | previous_white);
    classes.ends = classes.white & ((token_bytes << 1) | (previous_white ^ 1));
    return classes;
}

// The bytes that are neither white space, a digit nor a sign that starts
// its token. A sign with no digit behind it, and a token of 16 digits or
// more, are none: they show in the token's lane.
[[gnu::always_inline]] inline std::uint64_t stray_bytes(const BlockClasses& classes) {
    return ~classes.white & ~classes.digits & ~(classes.signs & classes.starts);
}

// A token's bytes are loaded from the 16 that end with it, and before the
// start of an extraction they may be anything: a token that begins right
// there goes first, on its own. Every later token has white space before it.
[[gnu::always_inline]] inline TokenStep token_at_start(const char* next, const char* end, std::int32_t* out,
                                                       std::int32_t count) {
    if (is_space(*next)) return {{next, 0, false}, false};
    return scan_tokens(next, next + 1, end, out, count, 0);
}

// The 16 bytes that end with the first token left in `ends_left`, which
// loses it; past the last, the block's last 16, which no valid lane takes.
// (The instruction counts 64 for no bit, where trailing_zeros would branch.)
[[gnu::always_inline]] inline __m128i window_of_next_token(const char* block, std::uint64_t& ends_left) {
    const std::uint64_t stop = _tzcnt_u64(ends_left);
    ends_left &= ends_left - 1;
    return load16(block + stop - 16);
}

// Four 16-byte lanes in one vector, `lane0` lowest.
[[gnu::always_inline]] inline __m512i vector_of_lanes(__m128i lane0, __m128i lane1, __m128i lane2,
                                                      __m128i lane3) {
    const __m512i low_two = _mm512_inserti32x4(_mm512_castsi128_si512(lane0), lane1, 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(low_two, lane2, 2), lane3, 3);
}

// The windows of the next eight tokens, four to a vector: lane L of `even`
// and of `odd` holds tokens 2L and 2L + 1 of the group, so that, packed,
// the results come out in order.
struct WindowsOfEight {
    __m512i even;
    __m512i odd;
};

[[gnu::always_inline]] inline WindowsOfEight windows_of_next_eight(const char* block,
                                                                   std::uint64_t& ends_left) {
    const __m128i token0 = window_of_next_token(block, ends_left);
    const __m128i token1 = window_of_next_token(block, ends_left);
    const __m128i token2 = window_of_next_token(block, ends_left);
    const __m128i token3 = window_of_next_token(block, ends_left);
    const __m128i token4 = window_of_next_token(block, ends_left);
    const __m128i token5 = window_of_next_token(block, ends_left);
    const __m128i token6 = window_of_next_token(block, ends_left);
    const __m128i token7 = window_of_next_token(block, ends_left);
    return {vector_of_lanes(token0, token2, token4, token6), vector_of_lanes(token1, token3, token5, token7)};
}

// Eight numbers' quads, as packed from the even and odd lanes, to 64-bit
// magnitudes: per 64-bit element, the low eight digits, then the high.
[[gnu::always_inline]] inline __m512i magnitudes_of(__m512i quads) {
    const __m512i octets = _mm512_madd_epi16(quads, _mm512_set1_epi32(0x27100001));  // 1, 10000
    return _mm512_add_epi64(_mm512_mul_epu32(_mm512_srli_epi64(octets, 32), _mm512_set1_epi64(100000000)),
                            _mm512_maskz_mov_epi32(0x5555, octets));
}

// Converts tokens `first` to `first` + 7 of the first `wanted` that end in
// the block, and stores them at `destination`; the next token of
// `ends_left` is token `first`, and bit k of `negative_tokens` says whether
// token k is negative. Stores nothing and returns false when one of them
// has no digit, 16 digits or more, or a number out of range, which token by
// token then takes (storing the limit and stopping there).
[[gnu::always_inline]] inline bool convert_group_of_eight(const char* block, std::uint64_t& ends_left,
                                                          int first, int wanted,
                                                          std::uint64_t negative_tokens,
                                                          std::int32_t* destination) {
    const WindowsOfEight windows = windows_of_next_eight(block, ends_left);
    const auto group = static_cast<unsigned>(smaller(8, wanted - first));
    std::uint64_t refused = 0;
    const __m512i quads = _mm512_packus_epi32(
        quads_of(windows.even, _bzhi_u64(~std::uint64_t{0}, 16 * ((group + 1) / 2)), refused),
        quads_of(windows.odd, _bzhi_u64(~std::uint64_t{0}, 16 * (group / 2)), refused));
    const __m512i magnitudes = magnitudes_of(quads);
    const auto valid = static_cast<__mmask8>((1U << group) - 1);
    const auto negative = static_cast<__mmask8>(negative_tokens >> first);
    const __m512i largest = _mm512_set1_epi64(2147483647);
    const __m512i limits = _mm512_mask_add_epi64(largest, negative, largest, _mm512_set1_epi64(1));
    if (refused != 0 || _mm512_mask_cmpgt_epu64_mask(valid, magnitudes, limits) != 0) [[unlikely]]
        return false;
    const __m512i values = _mm512_mask_sub_epi64(magnitudes, negative, _mm512_setzero_si512(), magnitudes);
    _mm512_mask_cvtepi64_storeu_epi32(destination + first, valid, values);
    return true;
}

// Converts the first `wanted` tokens that end in a block with no stray byte
// and stores them at `destination`, eight at a time; `open_token`: where a
// token that began before the block and ends in it starts, or null. Returns
// false when a group is refused, with the groups before it stored.
[[gnu::always_inline]] inline bool convert_tokens_ending_in(const char* block, const BlockClasses& classes,
                                                            const char* open_token, int wanted,
                                                            std::int32_t* destination) {
    std::uint64_t negative_tokens =
        _pext_u64(classes.minus_signs & classes.starts, classes.starts);  // bit k: token k
    if (open_token != nullptr) negative_tokens = (negative_tokens << 1) | (*open_token == '-');
    std::uint64_t ends_left = classes.ends;
    for (int first = 0; first < wanted; first += 8)
        if (!convert_group_of_eight(block, ends_left, first, wanted, negative_tokens, destination))
            return false;
    return true;
}

// Where the token that goes on into the next block starts, or null if the
// block ends with white space. It began at the block's last start, or
// before the block (`open_token`) if no start follows the last end.
[[gnu::always_inline]] inline const char* token_open_after(const char* block, const BlockClasses& classes,
                                                           const char* open_token) {
    if (classes.white >> 63 != 0) return nullptr;
    const std::uint64_t after_ends = classes.ends == 0
                                         ? ~std::uint64_t{0}
                                         : ~((std::uint64_t{2} << (63 - leading_zeros(classes.ends))) - 1);
    const std::uint64_t open = classes.starts & after_ends;
    return open != 0 ? block + (63 - leading_zeros(open)) : open_token;
}

}  // namespace

// Blocks follow each other every 64 bytes, so that the work on one does not
// wait for the one before: all that passes between them is whether the last
// byte was white space and where a token still open at the end began. Each
// block is classified a block ahead, before the one in hand is converted,
// so that the loads of its tokens wait only on finding where they end.
Scanned scan_avx512bw(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    const TokenStep first = token_at_start(next, end, out, count);
    if (first.finished) return first.scanned;
    std::int32_t made = first.scanned.made;
    const char* block = first.scanned.next;
    const char* open_token = nullptr;  // a token that began before the block and goes on into it
    BlockClasses classes = classify(block, 1);
    while (block < end) {
        if (end - block > prefetch_distance) _mm_prefetch(block + prefetch_distance, _MM_HINT_T0);
        // Past the data, the padding: classified, never used.
        const BlockClasses following = classify(smaller(block + 64, end), classes.white >> 63);
        bool uncommon = stray_bytes(classes) != 0;
        const int ending = count_ones(classes.ends);
        if (!uncommon && ending != 0) {
            const int wanted = static_cast<int>(smaller(std::int64_t{ending}, std::int64_t{count} - made));
            uncommon = !convert_tokens_ending_in(block, classes, open_token, wanted, out + made);
            if (!uncommon) {
                made += wanted;
                if (made == count) {
                    const int last_end =
                        trailing_zeros(_pdep_u64(std::uint64_t{1} << (wanted - 1), classes.ends));
                    return {block + last_end, made, false};
                }
            }
        }
        if (uncommon) {
            // Token by token from the first token that has not ended, then
            // blocks again from wherever that leaves off. The groups of this
            // block stored already are stored again, alike.
            const TokenStep step =
                scan_tokens(open_token != nullptr ? open_token : block, block + 64, end, out, count, made);
            if (step.finished) return step.scanned;
            made = step.scanned.made;
            block = step.scanned.next;
            open_token = nullptr;
            classes = classify(block, 1);
            continue;
        }
        open_token = token_open_after(block, classes, open_token);
        classes = following;
        block += 64;
    }
    return {open_token != nullptr ? open_token : end, made, false};
}

}  // namespace scan
