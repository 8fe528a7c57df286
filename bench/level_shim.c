// Preloaded into intstats (LD_PRELOAD), makes the program run a lower kernel
// level of src/scan/levels.def than the processor allows, for the
// benchmark: the program reads no setting, and glibc's own tunable
// (glibc.cpu.hwcaps) can hide AVX-512 and AVX2 but not VBMI.
//
// The program asks glibc's table through <sys/platform/x86.h>, whose
// CPU_FEATURE_ACTIVE reads the leaf __x86_get_cpuid_feature_leaf returns.
// This library defines that function ahead of glibc and returns copies of
// the leaves with the features cleared that a faster level needs and the
// level named by INTSTATS_BENCH_LEVEL does not. Unset, nothing is hidden.
// Only the program's own questions change: glibc chose its string
// functions before the program started.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/platform/x86.h>
#include <unistd.h>

#include "architectures.h"  // generated: which processor family the build is for

enum feature_index {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) index_of_##name,
#include "processor_features.def"
#undef INTSTATS_FEATURE
    feature_count
};

// Each feature as a set of one, so that the levels' `avx2 | bmi1` is a set.
enum feature_set {
    none = 0,
#define INTSTATS_FEATURE(name, architecture, query, check, macro) name = 1 << index_of_##name,
#include "processor_features.def"
#undef INTSTATS_FEATURE
};

// Where glibc's table keeps each feature: leaf, register and bit in one;
// none for the features of other processor families.
#define not_in_glibc UINT_MAX
static const unsigned int glibc_index[feature_count] = {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    INTSTATS_IF_##architecture(x86_cpu_##query, not_in_glibc),
#include "processor_features.def"
#undef INTSTATS_FEATURE
};

struct level {
    const char* name;
    unsigned int needs;
};

static const struct level levels[] = {
#define INTSTATS_LEVEL(name, architecture, unit, flags, features) {#name, (features)},
#include "scan/levels.def"
#undef INTSTATS_LEVEL
};

enum { bits_a_leaf = 8 * sizeof(unsigned int) * 4, leaves_lowered_at_most = 16 };

typedef const struct cpuid_feature* leaf_query(unsigned int leaf);

static leaf_query* glibc_leaf;
static struct cpuid_feature lowered[leaves_lowered_at_most];
static int is_lowered[leaves_lowered_at_most];

static void stop(const char* reason, const char* what) {
    fprintf(stderr, "level_shim: %s%s\n", reason, what);
    _exit(125);
}

static void lower_once(void) {
    if (glibc_leaf != NULL) return;
    // ISO C has no conversion of dlsym's object pointer to a function
    // pointer; POSIX promises that the bytes are the same.
    void* const found = dlsym(RTLD_NEXT, "__x86_get_cpuid_feature_leaf");
    if (found == NULL) stop("glibc has no __x86_get_cpuid_feature_leaf", "");
    _Static_assert(sizeof found == sizeof glibc_leaf, "a function pointer the size of an object pointer");
    memcpy(&glibc_leaf, &found, sizeof glibc_leaf);
    const char* wanted = getenv("INTSTATS_BENCH_LEVEL");
    if (wanted == NULL) return;
    const struct level* chosen = NULL;
    unsigned int hidden = 0;
    for (size_t i = 0; i < sizeof levels / sizeof levels[0]; ++i) {
        hidden |= levels[i].needs;
        if (strcmp(levels[i].name, wanted) == 0) chosen = &levels[i];
    }
    if (chosen == NULL) stop("no such level in levels.def: ", wanted);
    hidden &= ~chosen->needs;
    for (int feature = 0; feature < feature_count; ++feature) {
        if ((hidden >> feature & 1) == 0 || glibc_index[feature] == not_in_glibc) continue;
        const unsigned int index = glibc_index[feature];
        const unsigned int leaf = index / bits_a_leaf;
        const unsigned int bit = index % bits_a_leaf;
        if (leaf >= leaves_lowered_at_most) stop("a feature past the leaves this library copies: ", wanted);
        if (!is_lowered[leaf]) {
            lowered[leaf] = *glibc_leaf(leaf);
            is_lowered[leaf] = 1;
        }
        // Neither present nor active, as on a processor without it.
        lowered[leaf].cpuid_array[bit / 32] &= ~(1U << bit % 32);
        lowered[leaf].active_array[bit / 32] &= ~(1U << bit % 32);
    }
}

const struct cpuid_feature* __x86_get_cpuid_feature_leaf(unsigned int leaf) {
    lower_once();
    if (leaf < leaves_lowered_at_most && is_lowered[leaf]) return &lowered[leaf];
    return glibc_leaf(leaf);
}
