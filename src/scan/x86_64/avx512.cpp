// The AVX-512 level for processors with AVX512_VBMI and AVX512_VBMI2 as well:
// the avx512bw level but for the one step VBMI changes. A token's bytes do
// not reach its lane by a load of its own: a byte compress (VBMI2) turns the
// block's ends into a list of positions once a block, and for each lane a
// byte permute (VBMI) gathers the 16 bytes before the token's end from the
// block and the one before, already reversed.
#if !defined(__AVX512BW__) || !defined(__AVX512VL__) || !defined(__AVX512VBMI__) || \
    !defined(__AVX512VBMI2__) || !defined(__BMI2__)
#error \
    "this unit is built for AVX-512 BW, VL, VBMI and VBMI2 and BMI2 (its line in levels.def names the flags)"
#endif

#include "../kernels.h"
#include "avx512_common.h"

namespace scan {
namespace {

constexpr auto index_vectors = [] {
    struct IndexVectors {
        // For byte i of a 16-byte lane, -1 - i: added to a lane's token
        // end, the positions of the 16 bytes before it, the last first.
        alignas(64) std::int8_t back_from_lane_end[64];
        // The token of each lane in each of a block's groups: lane L takes
        // the group's token 2L, or 2L + 1.
        alignas(64) std::int8_t token_of_lane[most_tokens_a_block / 8][2][64];
        // The positions of the current block in the window of the previous
        // and current blocks.
        alignas(64) std::int8_t position_in_window[64];
        // The block before, where no token began there: no digits. Only
        // the white space before a token at the block's start is read.
        alignas(64) char no_digits[64];
    } vectors{};
    for (int i = 0; i < 64; ++i) {
        vectors.back_from_lane_end[i] = static_cast<std::int8_t>(-1 - i % 16);
        for (int group = 0; group < most_tokens_a_block / 8; ++group) {
            for (int odd = 0; odd < 2; ++odd)
                vectors.token_of_lane[group][odd][i] =
                    static_cast<std::int8_t>(8 * group + 2 * (i / 16) + odd);
        }
        vectors.position_in_window[i] = static_cast<std::int8_t>(64 + i);
    }
    return vectors;
}();

struct Avx512 : Avx512Common {
    struct Groups {
        // The 128-byte window: the block before is read only where a token
        // began there.
        __m512i previous_bytes;
        __m512i current_bytes;
        __m512i ends;            // byte k: the white space after token k, as a position in the window
        std::uint64_t negative;  // bit k: token k
        int group = 0;

        Groups(const char* block, const TokenList& list)
            : previous_bytes(load64(list.first_start < 0 ? block - 64 : index_vectors.no_digits)),
              current_bytes(load64(block)),
              ends(_mm512_maskz_compress_epi8(list.ends, load64(index_vectors.position_in_window))),
              negative(negative_tokens(block, list)) {}

        __m512i reversed_lanes(const std::int8_t* token_of_lane) const {
            const __m512i lane_end = _mm512_permutexvar_epi8(load64(token_of_lane), ends);
            return _mm512_permutex2var_epi8(
                previous_bytes, _mm512_add_epi8(lane_end, load64(index_vectors.back_from_lane_end)),
                current_bytes);
        }

        Group next() {
            const Group result =
                group_of(reversed_lanes(index_vectors.token_of_lane[group][0]),
                         reversed_lanes(index_vectors.token_of_lane[group][1]), negative >> (8 * group));
            ++group;
            return result;
        }
    };
};

}  // namespace

Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx512>(next, end, out, count);
}

}  // namespace scan
