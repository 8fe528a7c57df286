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
        // For byte i of the short path's words, -4 + i % 4: added to a
        // token's end, the 4 bytes before it, the last digit highest.
        alignas(64) std::int8_t word_before_end[64];
        // The token of each 32-bit lane in each short group: 16 * group + lane.
        alignas(64) std::int8_t token_of_word[2][64];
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
        vectors.word_before_end[i] = static_cast<std::int8_t>(-4 + i % 4);
        for (int group = 0; group < 2; ++group)
            vectors.token_of_word[group][i] = static_cast<std::int8_t>(16 * group + i / 4);
    }
    return vectors;
}();

struct Avx512 : Avx512Common {
    // The 128-byte window: the block before is read only where a token
    // began there.
    struct Window {
        __m512i previous_bytes;
        __m512i current_bytes;
        __m512i ends;  // byte k: the white space after token k, as a position in the window
        int group = 0;

        Window(const char* block, const TokenList& list)
            : previous_bytes(load64(list.first_start < 0 ? block - 64 : index_vectors.no_digits)),
              current_bytes(load64(block)),
              // Merging into zeros, not zero-masking: AMD's Zen 4 and 5 make a
              // zero-masked compress wait on the register it writes.
              ends(_mm512_mask_compress_epi8(held(_mm512_setzero_si512()), list.ends,
                                             load64(index_vectors.position_in_window))) {}

        // Each byte of `token_of_byte` names a token, whose end `from_end` moves to a byte of the window.
        __m512i gathered(const std::int8_t* token_of_byte, const std::int8_t* from_end) const {
            const __m512i token_end = _mm512_permutexvar_epi8(load64(token_of_byte), ends);
            return _mm512_permutex2var_epi8(previous_bytes, _mm512_add_epi8(token_end, load64(from_end)),
                                            current_bytes);
        }
    };

    struct Groups : Window {
        std::uint64_t negative;  // bit k: token k

        Groups(const char* block, const TokenList& list) : Window(block, list), negative(negative_tokens(block, list)) {}

        Group next() {
            const Group result = group_of(gathered(index_vectors.token_of_lane[group][0], index_vectors.back_from_lane_end),
                                          gathered(index_vectors.token_of_lane[group][1], index_vectors.back_from_lane_end),
                                          negative >> (8 * group));
            ++group;
            return result;
        }
    };

    // Sixteen tokens' words at once.
    struct ShortGroups : Window {
        using Window::Window;
        void store_next(std::int32_t* at) {
            _mm512_storeu_si512(at, short_numbers(gathered(index_vectors.token_of_word[group], index_vectors.word_before_end)));
            ++group;
        }
    };
};

}  // namespace

Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx512>(next, end, out, count);
}

}  // namespace scan
