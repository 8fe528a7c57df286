// Each line of processor_features.def asks for the feature its name says,
// whatever processor runs the test: its query, its check and its macro are
// the spellings of that feature in the C library, the compiler and the
// compiler's predefined macros. A line whose name says one feature and whose
// query asks for another would pass every test on a processor that has both,
// and choose a level the processor cannot run where it has only the one
// asked for.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "glibc_x86.h"
#if defined(__aarch64__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

// x86-64 features by the CPUID bit that reports them (Intel's Software
// Developer's Manual, volume 2, CPUID), each with its name in Linux's
// /proc/cpuinfo (arch/x86/include/asm/cpufeatures.h), in glibc's
// <sys/platform/x86.h>, in GCC's __builtin_cpu_supports and as the macro
// the compiler defines for it. The spellings differ in ways no rule
// foresees: SSE3 is "pni" to Linux, BMI1 is "bmi" to GCC, and only some of
// the AVX-512 names have an underscore.
//   X86_FEATURE(cpuinfo, leaf, subleaf, reg, bit, glibc, gcc, macro)
#define INTSTATS_X86_FEATURES(X86_FEATURE)                                                                   \
    X86_FEATURE(pni, 0x1, 0, ecx, 0, SSE3, "sse3", __SSE3__)                                                 \
    X86_FEATURE(ssse3, 0x1, 0, ecx, 9, SSSE3, "ssse3", __SSSE3__)                                            \
    X86_FEATURE(fma, 0x1, 0, ecx, 12, FMA, "fma", __FMA__)                                                   \
    X86_FEATURE(sse4_1, 0x1, 0, ecx, 19, SSE4_1, "sse4.1", __SSE4_1__)                                       \
    X86_FEATURE(sse4_2, 0x1, 0, ecx, 20, SSE4_2, "sse4.2", __SSE4_2__)                                       \
    X86_FEATURE(popcnt, 0x1, 0, ecx, 23, POPCNT, "popcnt", __POPCNT__)                                       \
    X86_FEATURE(avx, 0x1, 0, ecx, 28, AVX, "avx", __AVX__)                                                   \
    X86_FEATURE(bmi1, 0x7, 0, ebx, 3, BMI1, "bmi", __BMI__)                                                  \
    X86_FEATURE(avx2, 0x7, 0, ebx, 5, AVX2, "avx2", __AVX2__)                                                \
    X86_FEATURE(bmi2, 0x7, 0, ebx, 8, BMI2, "bmi2", __BMI2__)                                                \
    X86_FEATURE(avx512f, 0x7, 0, ebx, 16, AVX512F, "avx512f", __AVX512F__)                                   \
    X86_FEATURE(avx512dq, 0x7, 0, ebx, 17, AVX512DQ, "avx512dq", __AVX512DQ__)                               \
    X86_FEATURE(avx512ifma, 0x7, 0, ebx, 21, AVX512_IFMA, "avx512ifma", __AVX512IFMA__)                      \
    X86_FEATURE(avx512cd, 0x7, 0, ebx, 28, AVX512CD, "avx512cd", __AVX512CD__)                               \
    X86_FEATURE(avx512bw, 0x7, 0, ebx, 30, AVX512BW, "avx512bw", __AVX512BW__)                               \
    X86_FEATURE(avx512vl, 0x7, 0, ebx, 31, AVX512VL, "avx512vl", __AVX512VL__)                               \
    X86_FEATURE(avx512vbmi, 0x7, 0, ecx, 1, AVX512_VBMI, "avx512vbmi", __AVX512VBMI__)                       \
    X86_FEATURE(avx512_vbmi2, 0x7, 0, ecx, 6, AVX512_VBMI2, "avx512vbmi2", __AVX512VBMI2__)                  \
    X86_FEATURE(gfni, 0x7, 0, ecx, 8, GFNI, "gfni", __GFNI__)                                                \
    X86_FEATURE(vpclmulqdq, 0x7, 0, ecx, 10, VPCLMULQDQ, "vpclmulqdq", __VPCLMULQDQ__)                       \
    X86_FEATURE(avx512_vnni, 0x7, 0, ecx, 11, AVX512_VNNI, "avx512vnni", __AVX512VNNI__)                     \
    X86_FEATURE(avx512_bitalg, 0x7, 0, ecx, 12, AVX512_BITALG, "avx512bitalg", __AVX512BITALG__)             \
    X86_FEATURE(avx512_vpopcntdq, 0x7, 0, ecx, 14, AVX512_VPOPCNTDQ, "avx512vpopcntdq", __AVX512VPOPCNTDQ__) \
    X86_FEATURE(avx512_fp16, 0x7, 0, edx, 23, AVX512_FP16, "avx512fp16", __AVX512FP16__)                     \
    X86_FEATURE(abm, 0x80000001, 0, ecx, 5, LZCNT, "lzcnt", __LZCNT__)

// 64-bit ARM features by their bit in Linux's auxiliary vector
// (arch/arm64/include/uapi/asm/hwcap.h), with their /proc/cpuinfo name, the
// vector's entry and the macro of Arm's C language extensions. Linux's
// constant is its name in capitals after HWCAP_ or HWCAP2_.
//   ARM_FEATURE(cpuinfo, entry, constant, bit, macro)
#define INTSTATS_ARM_FEATURES(ARM_FEATURE)                                   \
    ARM_FEATURE(asimd, AT_HWCAP, HWCAP_ASIMD, 1, __ARM_NEON)                 \
    ARM_FEATURE(aes, AT_HWCAP, HWCAP_AES, 3, __ARM_FEATURE_AES)              \
    ARM_FEATURE(sha2, AT_HWCAP, HWCAP_SHA2, 6, __ARM_FEATURE_SHA2)           \
    ARM_FEATURE(crc32, AT_HWCAP, HWCAP_CRC32, 7, __ARM_FEATURE_CRC32)        \
    ARM_FEATURE(atomics, AT_HWCAP, HWCAP_ATOMICS, 8, __ARM_FEATURE_ATOMICS)  \
    ARM_FEATURE(asimddp, AT_HWCAP, HWCAP_ASIMDDP, 20, __ARM_FEATURE_DOTPROD) \
    ARM_FEATURE(sve, AT_HWCAP, HWCAP_SVE, 22, __ARM_FEATURE_SVE)             \
    ARM_FEATURE(sve2, AT_HWCAP2, HWCAP2_SVE2, 1, __ARM_FEATURE_SVE2)

// A feature as a line of processor_features.def spells it, every column as
// written.
struct Line {
    std::string_view name, architecture, query, check, macro;
};

constexpr Line lines[] = {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    {#name, #architecture, #query, #check, #macro},
#include "processor_features.def"
#undef INTSTATS_FEATURE
};

// What a line of each family must say, from the tables above.
struct Expected {
    std::string_view name, architecture, query, check, macro;
    // Where the processor reports it: CPUID's leaf, subleaf, register and
    // bit, or the auxiliary vector's entry and bit.
    std::string_view location;
};

constexpr Expected expected[] = {
#define INTSTATS_X86_FEATURE(cpuinfo, leaf, subleaf, reg, bit, glibc, gcc, macro) \
    {#cpuinfo, "x86_64", #glibc, #gcc, #macro, "CPUID " #leaf "." #subleaf " " #reg " bit " #bit},
    INTSTATS_X86_FEATURES(INTSTATS_X86_FEATURE)
#undef INTSTATS_X86_FEATURE
#define INTSTATS_ARM_FEATURE(cpuinfo, entry, constant, bit, macro) \
    {#cpuinfo, "aarch64", #entry, #constant, #macro, #entry " bit " #bit},
    INTSTATS_ARM_FEATURES(INTSTATS_ARM_FEATURE)
#undef INTSTATS_ARM_FEATURE
};

#if INTSTATS_GLIBC_X86_TABLE
// Where glibc keeps a CPUID bit in its table: its leaves in the order of
// its own enumeration, four registers a leaf, 32 bits a register.
constexpr unsigned glibc_leaf(unsigned leaf, unsigned subleaf) {
    if (leaf == 0x1 && subleaf == 0) return CPUID_INDEX_1;
    if (leaf == 0x7 && subleaf == 0) return CPUID_INDEX_7;
    if (leaf == 0x80000001 && subleaf == 0) return CPUID_INDEX_80000001;
    return ~0U;  // a leaf this table does not map: fails the assertion below
}
constexpr unsigned glibc_index(unsigned leaf, unsigned subleaf, unsigned reg, unsigned bit) {
    return glibc_leaf(leaf, subleaf) * 8 * 4 * sizeof(unsigned) + reg * 8 * sizeof(unsigned) + bit;
}
// glibc's name of each feature is that of its CPUID bit.
#define INTSTATS_X86_FEATURE(cpuinfo, leaf, subleaf, reg, bit, glibc, gcc, macro)                 \
    static_assert(x86_cpu_##glibc == glibc_index(leaf, subleaf, cpuid_register_index_##reg, bit), \
                  #cpuinfo ": glibc's " #glibc " is another CPUID bit");
INTSTATS_X86_FEATURES(INTSTATS_X86_FEATURE)
#undef INTSTATS_X86_FEATURE
#endif

#if defined(__aarch64__) && defined(__linux__)
// Linux's constant of each feature is its bit.
#define INTSTATS_ARM_FEATURE(cpuinfo, entry, constant, bit, macro) \
    static_assert((constant) == (1UL << (bit)), #cpuinfo ": Linux's " #constant " is another bit");
INTSTATS_ARM_FEATURES(INTSTATS_ARM_FEATURE)
#undef INTSTATS_ARM_FEATURE
#endif

TEST(ProcessorFeatures, EachLineAsksForTheFeatureItNames) {
    for (const Line& line : lines) {
        SCOPED_TRACE("processor_features.def, the line of " + std::string(line.name));
        const Expected* found = nullptr;
        for (const Expected& feature : expected) {
            if (feature.name == line.name && feature.architecture == line.architecture) found = &feature;
        }
        ASSERT_NE(found, nullptr) << "no feature of " << line.architecture << " is named " << line.name
                                  << " in /proc/cpuinfo here: a new one goes into this test's table";
        EXPECT_EQ(line.query, found->query) << "the feature at " << found->location;
        EXPECT_EQ(line.check, found->check) << "the feature at " << found->location;
        EXPECT_EQ(line.macro, found->macro) << "the feature at " << found->location;
    }
}

}  // namespace
