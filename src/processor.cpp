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

std::string_view name(Feature feature) {
    switch (feature) {
#define INTSTATS_FEATURE(name, glibc, compiler) \
    case Feature::name:                         \
        return #name;
#include "processor_features.def"
#undef INTSTATS_FEATURE
    }
    return {};
}

bool has([[maybe_unused]] Feature feature) {
#if defined(INTSTATS_FEATURES_FROM_GLIBC)
    // "Active" includes the operating system's saving of the registers.
    switch (feature) {
#define INTSTATS_FEATURE(name, glibc, compiler) \
    case Feature::name:                         \
        return CPU_FEATURE_ACTIVE(glibc);
#include "processor_features.def"
#undef INTSTATS_FEATURE
    }
    return false;
#elif defined(__x86_64__) && defined(__GNUC__)
    // The compiler's check, which includes the operating system's saving of
    // the registers.
    switch (feature) {
#define INTSTATS_FEATURE(name, glibc, compiler) \
    case Feature::name:                         \
        return __builtin_cpu_supports(compiler);
#include "processor_features.def"
#undef INTSTATS_FEATURE
    }
    return false;
#else
    return false;
#endif
}

bool has_all(FeatureSet wanted) {
    for (int i = 0; i < 32; ++i) {
        if ((wanted >> i & 1) != 0 && !has(static_cast<Feature>(i))) return false;
    }
    return true;
}

}  // namespace processor
