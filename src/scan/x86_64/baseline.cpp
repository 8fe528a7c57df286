// The x86-64 baseline level: SSE2, which every x86-64 processor has, in the
// shared block algorithm (generic/block_loop.h). A block is four 16-byte
// loads; the tokens are converted one at a time, each from its window, or
// four at a time on the short path.
#if !defined(__SSE2__)
#error "this unit is built for SSE2"
#endif
#include <emmintrin.h>

#include "../generic/block_loop.h"
#include "../kernels.h"
#include "windows.h"

namespace scan {
namespace {

// Bytes whose value minus `low`, unsigned, is at most `span`: a range test
// in three instructions.
__m128i in_range(__m128i bytes, char low, char span) {
    const __m128i from_low = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(from_low, _mm_set1_epi8(span)), from_low);
}

std::uint64_t bits_of(__m128i lanes, int quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

// A token's window to its magnitude: bytes below '0' (white space, a sign,
// the cleared ones) saturate to 0, and multiply-adds make pairs, quads and
// two octets.
std::uint64_t magnitude_of(__m128i window) {
    const __m128i digits = _mm_subs_epu8(window, _mm_set1_epi8('0'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i by_ten = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), by_ten),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), by_ten));
    __m128i quads = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    quads = _mm_packs_epi32(quads, quads);  // at most 9999: no saturation
    const __m128i octets = _mm_madd_epi16(quads, _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(octets));
    return (both & 0xFFFFFFFF) * 100000000 + (both >> 32);
}

// Four short tokens' words (short_tokens.h), each 32-bit lane the 4 bytes
// that end with a token's last digit, to their numbers. Without SSSE3's
// byte multiply-add, the bytes are widened to 16 bits first.
__m128i short_numbers(__m128i words) {
    const __m128i values = _mm_sub_epi8(words, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    // A byte is a digit of the run when the bytes above it in its lane are.
    const __m128i run = _mm_and_si128(
        digits, _mm_and_si128(_mm_or_si128(_mm_srli_epi32(digits, 8),
                                           _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000U))),
                              _mm_or_si128(_mm_srli_epi32(digits, 16),
                                           _mm_set1_epi32(static_cast<std::int32_t>(0xFFFF0000U)))));
    const __m128i kept = _mm_and_si128(values, run);
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi16(0, 100, 10, 1, 0, 100, 10, 1);
    // Two halves a token: its hundreds, and its tens and ones.
    const __m128 first_two = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(kept, zero), weights));
    const __m128 last_two = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(kept, zero), weights));
    const __m128i magnitudes = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(first_two, last_two, 0x88)),
                                             _mm_castps_si128(_mm_shuffle_ps(first_two, last_two, 0xDD)));
    // The sign is the byte below the run.
    const __m128i minus = _mm_and_si128(_mm_cmpeq_epi8(words, _mm_set1_epi8('-')), _mm_srli_epi32(run, 8));
    const __m128i positive = _mm_cmpeq_epi32(minus, zero);
    return _mm_sub_epi32(positive, _mm_xor_si128(magnitudes, positive));
}

struct Baseline {
    static BlockMasks classify(const char* block) {
        BlockMasks masks{0, 0, 0, 0};  // no minus signs: each token's sign is its first byte
        for (int quarter = 0; quarter < 4; ++quarter) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter));
            masks.white |= bits_of(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), in_range(bytes, '\t', '\r' - '\t')),
                quarter);
            masks.digits |= bits_of(in_range(bytes, '0', 9), quarter);
            masks.signs |= bits_of(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+'))),
                                   quarter);
        }
        return masks;
    }

    static constexpr int group_size = 1;
    static constexpr int numbers_a_store = 1;

    struct Group {
        std::uint64_t magnitude;
        bool negative;
        bool too_long;
    };

    struct Groups {
        const char* block;
        TokenCursor tokens;

        Groups(const char* block, const TokenList& list) : block(block), tokens(list) {}

        Group next() {
            const TokenCursor::Token token = tokens.next();
            const __m128i bytes = window(block, token.start, token.stop);
            return {magnitude_of(bytes), block[token.start] == '-',
                    static_cast<unsigned char>(_mm_cvtsi128_si32(bytes)) >= '0'};
        }
    };

    static bool any_too_long(const Group& group, int) { return group.too_long; }

    static bool any_beyond_int32_max(const Group& group, int) { return group.magnitude > 2147483647; }

    // Checked in range already: store_number's check folds away.
    static void store(const Group& group, std::int32_t* at, int) {
        store_number(*at, group.negative, group.magnitude);
    }

    [[gnu::always_inline]] static Spilled spill(const Group& group) {
        return {{group.magnitude}, group.negative};
    }

    static constexpr int short_group_size = 8;

    struct ShortGroups : EndWordLoads {
        using EndWordLoads::EndWordLoads;
        void store_next(std::int32_t* at) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), short_numbers(next_four()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 4), short_numbers(next_four()));
        }
    };
};

}  // namespace

Scanned scan_baseline(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Baseline>(next, end, out, count);
}

}  // namespace scan
