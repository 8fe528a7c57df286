// A token's window, for the x86-64 levels that load one token at a time: the
// 16 bytes that end at the white space after it, the bytes before the token
// cleared by a mask of its length from a sliding table. The first byte is a
// digit for a token of 16 digits or more, which keeps its last 16 bytes.
#pragma once

#include <emmintrin.h>

#include <cstdint>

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

}  // namespace
}  // namespace scan
