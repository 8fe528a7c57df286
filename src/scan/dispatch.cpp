// The table of levels: each level's name, the processor features it needs,
// its kernel and its compile flags, one row a level, slowest first. The
// build takes each unit's compile flags from its row (CMakeLists.txt), and
// CI and the benchmarks take the features to look for from the rows, so
// adding a level is one unit and one row. The only place that knows which
// processors exist.
#include "kernels.h"
#include "processor.h"

namespace scan {
namespace {

using processor::Feature;
using Kernel = Scanned (*)(const char* next, const char* end, std::int32_t* out, std::int32_t count);

struct LevelRow {
    Level level;
    std::string_view name;
    Kernel kernel;
    Feature needs[8];  // the first `needed` of them
    int needed;
};

// A level this build leaves out (the x86-64 ones off x86-64) has no kernel.
#ifdef INTSTATS_X86_64_LEVELS
#define INTSTATS_X86_64_KERNEL(kernel) kernel
#else
#define INTSTATS_X86_64_KERNEL(kernel) nullptr
#endif

// clang-format off
// Keep each row on one line, with its unit and flags last: the build reads them there.
constexpr LevelRow levels[] = {
    {Level::portable, "portable", scan_portable, {}, 0},  // unit src/scan/portable.cpp, flags ""
    {Level::baseline, "baseline", INTSTATS_X86_64_KERNEL(scan_baseline), {}, 0},  // unit src/scan/x86_64/baseline.cpp, flags ""
    {Level::avx2, "avx2", INTSTATS_X86_64_KERNEL(scan_avx2), {Feature::avx2, Feature::bmi1, Feature::bmi2}, 3},  // unit src/scan/x86_64/avx2.cpp, flags "-mavx2 -mbmi -mbmi2"
    {Level::avx512, "avx512", INTSTATS_X86_64_KERNEL(scan_avx512), {Feature::avx2, Feature::bmi1, Feature::bmi2, Feature::avx512f, Feature::avx512bw, Feature::avx512vl, Feature::avx512vbmi, Feature::avx512_vbmi2}, 8},  // unit src/scan/x86_64/avx512.cpp, flags "-mavx512f -mavx512bw -mavx512vl -mavx512vbmi -mavx512vbmi2 -mavx2 -mbmi -mbmi2"
};
// clang-format on
#undef INTSTATS_X86_64_KERNEL

constexpr bool rows_in_order() {
    for (int i = 0; i < static_cast<int>(sizeof levels / sizeof levels[0]); ++i) {
        if (levels[i].level != all_levels[i]) return false;
    }
    return sizeof levels / sizeof levels[0] == sizeof all_levels / sizeof all_levels[0];
}
static_assert(rows_in_order(), "one row for each level, in the order of scan::Level");

const LevelRow& row_of(Level level) { return levels[static_cast<int>(level)]; }

}  // namespace

std::string_view name(Level level) { return row_of(level).name; }

bool supported(Level level) {
    const LevelRow& row = row_of(level);
    if (row.kernel == nullptr) return false;
    for (int i = 0; i < row.needed; ++i) {
        if (!processor::has(row.needs[i])) return false;
    }
    return true;
}

Level best_level() {
    static const Level best = [] {
        Level found = Level::portable;
        for (const Level level : all_levels) {
            if (supported(level)) found = level;
        }
        return found;
    }();
    return best;
}

Scanned scan_numbers(Level level, const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return row_of(level).kernel(next, end, out, count);
}

}  // namespace scan
