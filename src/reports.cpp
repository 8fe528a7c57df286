#include "reports.h"

#include <algorithm>
#include <cstddef>
#include <limits>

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
    std::int32_t (*smallest)(const std::int32_t* first, std::size_t length, std::int32_t start);
    std::int32_t (*largest)(const std::int32_t* first, std::size_t length, std::int32_t start);
    std::uint32_t (*wrapping_sum)(const std::int32_t* first, std::size_t length);
};

// One clone of the three passes, built for an instruction set by `target`.
#define INTSTATS_PASSES(clone, name, target)                                                                 \
    target std::int32_t smallest_##clone(const std::int32_t* first, std::size_t length,                      \
                                         std::int32_t start) {                                               \
        return smallest(first, length, start);                                                               \
    }                                                                                                        \
    target std::int32_t largest_##clone(const std::int32_t* first, std::size_t length, std::int32_t start) { \
        return largest(first, length, start);                                                                \
    }                                                                                                        \
    target std::uint32_t wrapping_sum_##clone(const std::int32_t* first, std::size_t length) {               \
        return wrapping_sum(first, length);                                                                  \
    }                                                                                                        \
    constexpr Passes clone##_passes{name, smallest_##clone, largest_##clone, wrapping_sum_##clone};

INTSTATS_PASSES(portable, "default", )
#if defined(__x86_64__) && defined(__GNUC__)
// The x86-64 baseline has no packed minimum or maximum of 32-bit integers and
// needs four instructions for each; SSE4.1 has one, and AVX2 does twice the
// numbers an instruction.
INTSTATS_PASSES(sse4_1, "sse4.1", __attribute__((target("sse4.1"))))
INTSTATS_PASSES(avx2, "avx2", __attribute__((target("avx2"))))
#endif
#undef INTSTATS_PASSES

// The clone for this processor, chosen once.
const Passes& passes() {
    static const Passes& chosen = []() -> const Passes& {
#if defined(__x86_64__) && defined(__GNUC__)
        if (processor::has(processor::Feature::avx2)) return avx2_passes;
        if (processor::has(processor::Feature::sse4_1)) return sse4_1_passes;
#endif
        return portable_passes;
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
