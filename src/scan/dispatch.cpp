// Which levels this build and this processor have, and the call to the one
// asked for. The only place that knows which processors exist.
#include "levels.h"
#include "processor.h"

namespace scan {

std::string_view name(Level level) {
    switch (level) {
        case Level::portable:
            return "portable";
        case Level::baseline:
            return "baseline";
        case Level::avx2:
            return "avx2";
        case Level::avx512:
            return "avx512";
    }
    return "unknown";
}

bool supported(Level level) {
    switch (level) {
        case Level::portable:
            return true;
#ifdef INTSTATS_X86_64_LEVELS
        case Level::baseline:
            return true;
        case Level::avx2:
            // The AVX2 unit is also built for BMI1 and BMI2, which every
            // processor with AVX2 has so far; asked anyway.
            return processor::has(processor::Feature::avx2) && processor::has(processor::Feature::bmi1) &&
                   processor::has(processor::Feature::bmi2);
        case Level::avx512:
            // The processor's features, and the operating system's saving of
            // the AVX-512 registers, which the compiler's check includes.
            return supported(Level::avx2) && processor::has(processor::Feature::avx512f) &&
                   processor::has(processor::Feature::avx512bw) && processor::has(processor::Feature::avx512vl) &&
                   processor::has(processor::Feature::avx512vbmi) &&
                   processor::has(processor::Feature::avx512vbmi2);
#endif
        default:
            return false;
    }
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
    switch (level) {
#ifdef INTSTATS_X86_64_LEVELS
        case Level::baseline:
            return scan_baseline(next, end, out, count);
        case Level::avx2:
            return scan_avx2(next, end, out, count);
        case Level::avx512:
            return scan_avx512(next, end, out, count);
#endif
        default:
            return scan_portable(next, end, out, count);
    }
}

}  // namespace scan
