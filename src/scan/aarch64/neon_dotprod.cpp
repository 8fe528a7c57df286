// The 64-bit ARM level for processors with the dot product (Cortex-A55 and
// A76 on, Neoverse N1 on): the neon level with the short path's weighing in
// one instruction (neon_common.h).
#if !defined(__ARM_FEATURE_DOTPROD)
#error "this unit is built for the dot product (its line in levels.def names the flags)"
#endif
#include "../kernels.h"
#include "neon_common.h"

namespace scan {

Scanned scan_neon_dotprod(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Neon>(next, end, out, count);
}

}  // namespace scan
