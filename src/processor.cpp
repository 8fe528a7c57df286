#include "processor.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__x86_64__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header is written for C and GCC's C++: its inline functions return
// C's _Bool, which clang's C++ does not know.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#define INTSTATS_FEATURES_FROM_GLIBC 1
#endif

namespace processor {

bool has([[maybe_unused]] Feature feature) {
#if defined(INTSTATS_FEATURES_FROM_GLIBC)
    // "Active" includes the operating system's saving of the registers.
    switch (feature) {
        case Feature::sse4_1:
            return CPU_FEATURE_ACTIVE(SSE4_1);
        case Feature::avx2:
            return CPU_FEATURE_ACTIVE(AVX2);
        case Feature::bmi1:
            return CPU_FEATURE_ACTIVE(BMI1);
        case Feature::bmi2:
            return CPU_FEATURE_ACTIVE(BMI2);
        case Feature::avx512f:
            return CPU_FEATURE_ACTIVE(AVX512F);
        case Feature::avx512bw:
            return CPU_FEATURE_ACTIVE(AVX512BW);
        case Feature::avx512vl:
            return CPU_FEATURE_ACTIVE(AVX512VL);
        case Feature::avx512vbmi:
            return CPU_FEATURE_ACTIVE(AVX512_VBMI);
        case Feature::avx512_vbmi2:
            return CPU_FEATURE_ACTIVE(AVX512_VBMI2);
    }
    return false;
#elif defined(__x86_64__) && defined(__GNUC__)
    // The compiler's check, which includes the operating system's saving of
    // the registers.
    switch (feature) {
        case Feature::sse4_1:
            return __builtin_cpu_supports("sse4.1");
        case Feature::avx2:
            return __builtin_cpu_supports("avx2");
        case Feature::bmi1:
            return __builtin_cpu_supports("bmi");
        case Feature::bmi2:
            return __builtin_cpu_supports("bmi2");
        case Feature::avx512f:
            return __builtin_cpu_supports("avx512f");
        case Feature::avx512bw:
            return __builtin_cpu_supports("avx512bw");
        case Feature::avx512vl:
            return __builtin_cpu_supports("avx512vl");
        case Feature::avx512vbmi:
            return __builtin_cpu_supports("avx512vbmi");
        case Feature::avx512_vbmi2:
            return __builtin_cpu_supports("avx512vbmi2");
    }
    return false;
#else
    return false;
#endif
}

}  // namespace processor
