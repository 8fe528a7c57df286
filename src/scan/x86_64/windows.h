// What the x86-64 levels share of a block's tokens: each one's sign, and its window for the levels that
// load one at a time, the 16 bytes that end at the white space after it, those before it cleared by a
// mask of its length from a sliding table (a token of 16 digits or more keeps its last 16: a digit first).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "../generic/short_tokens.h"

namespace scan {
namespace {  // see token.h

// From `last_of_96 + n` on, 16 bytes of which the last n (0 to 80) are set.
inline constexpr auto last_of_96 = [] {
    struct Table {
        std::uint8_t of[96];
    } table{};
    for (int i = 16; i < 96; ++i) table.of[i] = 0xFF;
    return table;
}();

// The token from block + start to block + stop as the last bytes of the 16
// that end at its stop.
[[gnu::always_inline]] inline __m128i window(const char* block, std::int64_t start, std::int64_t stop) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + stop - 16)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(last_of_96.of + (stop - start))));
}

// The words of the short path (short_tokens.h), each a 32-bit load.
struct EndWordLoads : EndWords {
    using EndWords::EndWords;

    [[gnu::always_inline]] __m128i next() { return _mm_loadu_si32(next_word()); }
    // The next four, the first in the lowest lane.
    [[gnu::always_inline]] __m128i next_four() {
        const __m128i word0 = next();
        const __m128i word1 = next();
        const __m128i word2 = next();
        const __m128i word3 = next();
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(word0, word1), _mm_unpacklo_epi32(word2, word3));
    }
};

#if defined(__AVX512F__)
// Bit k set when token k of the list is negative: the minus signs at the later starts, gathered. Only
// for the AVX-512 levels: the processors that run parallel bit extracts in microcode have no AVX-512
// (microcoded.def).
[[gnu::always_inline]] inline std::uint64_t negative_tokens(const char* block, const TokenList& tokens) {
    return (_pext_u64(tokens.minus & tokens.later_starts, tokens.later_starts) << 1) |
           (block[tokens.first_start] == '-');
}
#endif

}  // namespace
}  // namespace scan
