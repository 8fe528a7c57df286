// The AVX-512 level for processors with AVX512BW and AVX512VL but no
// AVX512_VBMI (Skylake-SP, Cascade Lake, Cooper Lake): the shared block
// algorithm (generic/block_loop.h) over 64-byte registers. Each token of a
// group is loaded as the 16 bytes that end with it, four to a register, and
// an in-lane byte shuffle reverses each lane. Built with the flags of those
// sets and BMI1/BMI2 alone, so that no byte permute or byte compress can
// slip in.
#if !defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__AVX512VL__) || !defined(__BMI__) || \
    !defined(__BMI2__)
#error "this unit is built for AVX-512 F, BW and VL, BMI1 and BMI2 (its line in levels.def names the flags)"
#endif
#if defined(__AVX512VBMI__) || defined(__AVX512VBMI2__)
#error \
    "this unit is for processors without AVX512_VBMI: it must be built without -mavx512vbmi and -mavx512vbmi2"
#endif

#include "../kernels.h"
#include "avx512_common.h"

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

__m128i load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four 16-byte lanes in one vector, `lane0` lowest, each reversed.
__m512i reversed_lanes(__m128i lane0, __m128i lane1, __m128i lane2, __m128i lane3) {
    const __m512i low_two = _mm512_inserti32x4(_mm512_castsi128_si512(lane0), lane1, 1);
    return _mm512_shuffle_epi8(_mm512_inserti32x4(_mm512_inserti32x4(low_two, lane2, 2), lane3, 3),
                               load64(reversed_lane.of));
}

struct Avx512bw : Avx512Common {
    struct Groups {
        const char* block;
        TokenCursor tokens;
        std::uint64_t negative;  // bit k: the next group's token k

        Groups(const char* block, const TokenList& list)
            : block(block), tokens(list), negative(negative_tokens(block, list)) {}

        __m128i next_window() { return load16(block + tokens.next().stop - 16); }

        Group next() {
            const __m128i token0 = next_window();
            const __m128i token1 = next_window();
            const __m128i token2 = next_window();
            const __m128i token3 = next_window();
            const __m128i token4 = next_window();
            const __m128i token5 = next_window();
            const __m128i token6 = next_window();
            const __m128i token7 = next_window();
            const Group group = group_of(reversed_lanes(token0, token2, token4, token6),
                                         reversed_lanes(token1, token3, token5, token7), negative);
            negative >>= group_size;
            return group;
        }
    };

    struct ShortGroups : EndWordLoads {
        using EndWordLoads::EndWordLoads;
        void store_next(std::int32_t* at) {
            const __m128i words0 = next_four();
            const __m128i words1 = next_four();
            const __m128i words2 = next_four();
            const __m128i words3 = next_four();
            const __m512i low_two = _mm512_inserti32x4(_mm512_castsi128_si512(words0), words1, 1);
            _mm512_storeu_si512(at, short_numbers(_mm512_inserti32x4(_mm512_inserti32x4(low_two, words2, 2),
                                                                     words3, 3)));
        }
    };
};

}  // namespace

Scanned scan_avx512bw(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx512bw>(next, end, out, count);
}

}  // namespace scan
