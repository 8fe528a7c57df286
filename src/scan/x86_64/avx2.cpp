// The AVX2 level: 32 bytes a comparison, and digits converted with the
// byte multiply-add. Built with -mavx2 -mbmi -mbmi2; chosen at run time.
#if !defined(__AVX2__) || !defined(__BMI__) || !defined(__BMI2__)
#error "this unit is built for AVX2, BMI1 and BMI2 (its row in dispatch.cpp names the flags)"
#endif
#include <immintrin.h>

#include "../kernels.h"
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

struct Avx2 {
    static BlockMasks classify(const char* block) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
        auto white = [](__m256i bytes) {
            return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')),
                                   in_range(bytes, '\t', '\r' - '\t'));
        };
        auto signs = [](__m256i bytes) {
            return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('-')),
                                   _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('+')));
        };
        return {bits_of(white(low), white(high)), bits_of(in_range(low, '0', 9), in_range(high, '0', 9)),
                bits_of(signs(low), signs(high))};
    }

    // Pairs by one byte multiply-add.
    static std::uint64_t value(const char* digits_end, unsigned digits) {
        return value_of_pairs(
            _mm_maddubs_epi16(right_aligned_digits(digits_end, digits),
                              _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1)));
    }
};

}  // namespace

Scanned scan_avx2(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Avx2>(next, end, out, count);
}

}  // namespace scan
