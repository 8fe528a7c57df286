#include "processor.h"

#include "architectures.h"  // generated: which processor family this build is for
#include "glibc_x86.h"

// How a feature is asked, one way a family: INTSTATS_ASK_family(query, check)
// with the last two words of its line in processor_features.def.
#if INTSTATS_GLIBC_X86_TABLE
// The table the C library made from CPUID as it started the program: every
// `cpuid` instruction traps to the hypervisor on a virtual machine, so asking
// again, as the compiler's own check does at start-up, costs a short run a
// good part of its time (docs/benchmarks.md, start-up). "Active" includes
// the operating system's saving of the registers.
#define INTSTATS_ASK_x86_64(query, check) CPU_FEATURE_ACTIVE(query)
#elif defined(__x86_64__) && defined(__GNUC__)
// The compiler's own CPUID check, which includes the operating system's
// saving of the registers.
#define INTSTATS_ASK_x86_64(query, check) __builtin_cpu_supports(check)
#elif defined(__aarch64__) && defined(__linux__)
// What Linux found and put in the auxiliary vector.
#include <sys/auxv.h>
#define INTSTATS_ASK_aarch64(query, check) ((getauxval(query) & (check)) != 0)
#elif defined(__aarch64__)
#define INTSTATS_ASK_aarch64(query, check) false
#endif

namespace processor {

std::string_view name(Feature feature) {
    switch (feature) {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    case Feature::name:                                           \
        return #name;
#include "processor_features.def"
#undef INTSTATS_FEATURE
    }
    return {};
}

bool has(Feature feature) {
    switch (feature) {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    INTSTATS_IF_##architecture(case Feature::name : return INTSTATS_ASK_##architecture(query, check);, )
#include "processor_features.def"
#undef INTSTATS_FEATURE
        default:  // a feature of another processor family
            return false;
    }
}

bool has_all(FeatureSet wanted) {
    for (int i = 0; i < 32; ++i) {
        if ((wanted >> i & 1) != 0 && !has(static_cast<Feature>(i))) return false;
    }
    return true;
}

}  // namespace processor
