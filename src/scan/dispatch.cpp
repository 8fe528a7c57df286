// The table of levels, made from levels.def: the only place that chooses a
// kernel for the processor.
#include "architectures.h"  // generated: which processor family this build is for
#include "kernels.h"

namespace scan {
namespace {

using Kernel = Scanned (*)(const char* next, const char* end, std::int32_t* out, std::int32_t count);

struct LevelRow {
    std::string_view name;
    Kernel kernel;  // null where this build leaves the level out
    processor::FeatureSet needs;
};

// A level's kernel where this build is for the level's processor family.
constexpr LevelRow levels[] = {
#define INTSTATS_LEVEL(name, architecture, unit, flags, needs) \
    {#name, INTSTATS_IF_##architecture(scan_##name, nullptr), INTSTATS_FEATURE_SET(needs)},
#include "levels.def"
#undef INTSTATS_LEVEL
};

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
