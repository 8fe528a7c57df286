// The x86-64 baseline level: SSE2, which every x86-64 processor has.
#if !defined(__SSE2__)
#error "this unit is built for SSE2"
#endif
#include <emmintrin.h>

#include "../kernels.h"
#include "block_loop.h"
#include "digits.h"

namespace scan {
namespace {

__m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Bytes whose value minus `low`, unsigned, is at most `span`: a range test
// in three instructions.
__m128i in_range(__m128i bytes, char low, char span) {
    const __m128i from_low = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(from_low, _mm_set1_epi8(span)), from_low);
}

std::uint64_t bits_of(__m128i lanes, int quarter) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

struct Baseline {
    static BlockMasks classify(const char* block) {
        BlockMasks masks{0, 0, 0};
        for (int quarter = 0; quarter < 4; ++quarter) {
            const __m128i bytes = load16(block + 16 * quarter);
            const __m128i white =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), in_range(bytes, '\t', '\r' - '\t'));
            const __m128i signs = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
                                               _mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')));
            masks.white |= bits_of(white, quarter);
            masks.digits |= bits_of(in_range(bytes, '0', 9), quarter);
            masks.signs |= bits_of(signs, quarter);
        }
        return masks;
    }

    // Pairs by unpacking to 16 bits and a multiply-add.
    static std::uint64_t value(const char* digits_end, unsigned digits) {
        const __m128i values = right_aligned_digits(digits_end, digits);
        const __m128i zero = _mm_setzero_si128();
        const __m128i by_ten = _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1);
        return value_of_pairs(_mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(values, zero), by_ten),
                                              _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), by_ten)));
    }
};

}  // namespace

Scanned scan_baseline(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Baseline>(next, end, out, count);
}

}  // namespace scan
