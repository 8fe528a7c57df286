#include "reports.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "architectures.h"  // generated: which processor family this build is for
#include "output.h"
#include "processor.h"

namespace {

// The numbers a pass reads from memory, and whether zeros follow them. The
// loops below index with size_t and keep the running value in a plain local,
// so that the compiler can vectorise them.
struct Extent {
    std::size_t in_memory;
    bool zeros_follow;
};

Extent extent_of(std::int32_t count, std::int32_t stored) {
    const std::int32_t length = std::max(0, count);
    const std::int32_t in_memory = std::clamp(stored, 0, length);
    return {static_cast<std::size_t>(in_memory), in_memory < length};
}

// The passes, inlined into each clone below and compiled for its
// instruction set there.
[[gnu::always_inline]] inline std::int32_t smallest(const std::int32_t* first, std::size_t length,
                                                    std::int32_t start) {
    std::int32_t minimum = start;
    for (std::size_t i = 0; i < length; ++i) {
        minimum = first[i] < minimum ? first[i] : minimum;
    }
    return minimum;
}

[[gnu::always_inline]] inline std::int32_t largest(const std::int32_t* first, std::size_t length,
                                                   std::int32_t start) {
    std::int32_t maximum = start;
    for (std::size_t i = 0; i < length; ++i) {
        maximum = first[i] > maximum ? first[i] : maximum;
    }
    return maximum;
}

// Sums wrap modulo 2^32: the addition is done in unsigned arithmetic, where
// wrapping is defined, and C++20 defines the conversion back to int32_t.
[[gnu::always_inline]] inline std::uint32_t wrapping_sum(const std::int32_t* first, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum += static_cast<std::uint32_t>(first[i]);
    }
    return sum;
}

struct Passes {
    const char* name;
    processor::FeatureSet needs;
    std::int32_t (*smallest)(const std::int32_t* first, std::size_t length, std::int32_t start);
    std::int32_t (*largest)(const std::int32_t* first, std::size_t length, std::int32_t start);
    std::uint32_t (*wrapping_sum)(const std::int32_t* first, std::size_t length);
};

// One clone of the three passes, compiled for an instruction set by `target`.
#define INTSTATS_PASSES(clone, target)                                                                       \
    target std::int32_t smallest_##clone(const std::int32_t* first, std::size_t length,                      \
                                         std::int32_t start) {                                               \
        return smallest(first, length, start);                                                               \
    }                                                                                                        \
    target std::int32_t largest_##clone(const std::int32_t* first, std::size_t length, std::int32_t start) { \
        return largest(first, length, start);                                                                \
    }                                                                                                        \
    target std::uint32_t wrapping_sum_##clone(const std::int32_t* first, std::size_t length) {               \
        return wrapping_sum(first, length);                                                                  \
    }

// The clones of report_clones.def this build has: those of `any` processor
// and of its own family, each with its target attribute if it names one.
#define INTSTATS_TARGET(...) __VA_OPT__(__attribute__((target(__VA_ARGS__))))
#define INTSTATS_REPORT_CLONE(name, architecture, target, features) \
    INTSTATS_IF_##architecture(INTSTATS_PASSES(name, INTSTATS_TARGET(target)), )
#include "report_clones.def"
#undef INTSTATS_REPORT_CLONE

#define INTSTATS_ROW(name, needs) \
    Passes{#name, INTSTATS_FEATURE_SET(needs), smallest_##name, largest_##name, wrapping_sum_##name},
constexpr Passes clones[] = {
#define INTSTATS_REPORT_CLONE(name, architecture, target, needs) \
    INTSTATS_IF_##architecture(INTSTATS_ROW(name, needs), )
#include "report_clones.def"
#undef INTSTATS_REPORT_CLONE
};
#undef INTSTATS_ROW
#undef INTSTATS_PASSES
#undef INTSTATS_TARGET

// The fastest clone this processor can run, chosen once.
const Passes& passes() {
    static const Passes& chosen = []() -> const Passes& {
        const Passes* found = &clones[0];
        for (const Passes& clone : clones) {
            if (processor::has_all(clone.needs)) found = &clone;
        }
        return *found;
    }();
    return chosen;
}

// Zeros add nothing to a sum, so only the numbers in memory are read.
std::int32_t sum_of(const std::int32_t* first, std::int32_t count, std::int32_t stored) {
    return static_cast<std::int32_t>(passes().wrapping_sum(first, extent_of(count, stored).in_memory));
}

}  // namespace

const char* report_clone() { return passes().name; }

void report_minimum(const std::int32_t* first, std::int32_t count, std::int32_t stored) {
    const Extent extent = extent_of(count, stored);
    const std::int32_t start = extent.zeros_follow ? 0 : std::numeric_limits<std::int32_t>::max();
    standard_output.write("Minimum value: ");
    standard_output.write(passes().smallest(first, extent.in_memory, start));
    standard_output.end_line();
}

void report_maximum(const std::int32_t* first, std::int32_t count, std::int32_t stored) {
    const Extent extent = extent_of(count, stored);
    const std::int32_t start = extent.zeros_follow ? 0 : std::numeric_limits<std::int32_t>::min();
    standard_output.write("Maximum value: ");
    standard_output.write(passes().largest(first, extent.in_memory, start));
    standard_output.end_line();
}

void report_sum(const std::int32_t* first, std::int32_t count, std::int32_t stored) {
    standard_output.write("Sum: ");
    standard_output.write(sum_of(first, count, stored));
    standard_output.end_line();
}

void report_average(const std::int32_t* first, std::int32_t count, std::int32_t stored) {
    // Its own summing pass, with the same wrap; a count of 0 gives 0.0 / 0.0.
    const double average = static_cast<double>(sum_of(first, count, stored)) / static_cast<double>(count);
    standard_output.write("Average: ");
    standard_output.write(average);
    standard_output.end_line();
}
