// What the processor and its operating system can run, for the parts of the
// program built for more than one instruction set: on x86-64 the processor
// says (CPUID), on 64-bit ARM Linux does (processor.cpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace processor {

// The features of processor_features.def, by the names Linux gives them.
enum class Feature {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) name,
#include "processor_features.def"
#undef INTSTATS_FEATURE
};

// A set of features, a bit each.
using FeatureSet = std::uint32_t;
inline constexpr int feature_count = 0
#define INTSTATS_FEATURE(name, architecture, query, check, macro) +1
#include "processor_features.def"
#undef INTSTATS_FEATURE
    ;
static_assert(feature_count <= 32, "a FeatureSet holds 32 features");
inline constexpr FeatureSet bit(Feature feature) { return FeatureSet{1} << static_cast<int>(feature); }

// Each feature's set of one, by its name, so that the lists can name the
// features a level needs as `avx2 | bmi1`; `none` is the empty set.
namespace features {
inline constexpr FeatureSet none = 0;
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    inline constexpr FeatureSet name = bit(Feature::name);
#include "processor_features.def"
#undef INTSTATS_FEATURE
}  // namespace features

// The set a list's line names, as `avx2 | bmi1` or `none`.
#define INTSTATS_FEATURE_SET(needs)            \
    [] {                                       \
        using namespace ::processor::features; \
        return ::processor::FeatureSet{needs}; \
    }()

// The name /proc/cpuinfo gives the feature.
std::string_view name(Feature feature);

// Whether the processor has the feature and the operating system saves the
// registers it needs. False for every feature of another processor family.
bool has(Feature feature);
// Whether it has every feature of the set.
bool has_all(FeatureSet wanted);

}  // namespace processor
