// The table of levels, made from levels.def: the only place that chooses a
// kernel for the processor.
#include "kernels.h"

namespace scan {
namespace {

using Kernel = Scanned (*)(const char* next, const char* end, std::int32_t* out, std::int32_t count);

struct LevelRow {
    std::string_view name;
    Kernel kernel;  // null where this build leaves the level out
    processor::FeatureSet needs;
};

// The kernel of a level for `any` processor, and of one for x86-64 where the
// build is for x86-64.
#define INTSTATS_KERNEL_any(kernel) kernel
#ifdef INTSTATS_X86_64_LEVELS
#define INTSTATS_KERNEL_x86_64(kernel) kernel
#else
#define INTSTATS_KERNEL_x86_64(kernel) nullptr
#endif

constexpr LevelRow levels[] = {
#define INTSTATS_LEVEL(name, architecture, unit, flags, needs) \
    {#name, INTSTATS_KERNEL_##architecture(scan_##name), [] {  \
         using namespace processor::features;                  \
         return processor::FeatureSet{needs};                  \
     }()},
#include "levels.def"
#undef INTSTATS_LEVEL
};
#undef INTSTATS_KERNEL_any
#undef INTSTATS_KERNEL_x86_64

const LevelRow& row_of(Level level) { return levels[static_cast<int>(level)]; }

}  // namespace

std::string_view name(Level level) { return row_of(level).name; }

bool built(Level level) { return row_of(level).kernel != nullptr; }

processor::FeatureSet features_of(Level level) { return row_of(level).needs; }

bool supported(Level level) { return built(level) && processor::has_all(row_of(level).needs); }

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
