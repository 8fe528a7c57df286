// The 64-bit ARM level for every AArch64 processor (neon_common.h).
#include "../kernels.h"
#include "neon_common.h"

namespace scan {

Scanned scan_neon(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    return scan_blocks<Neon>(next, end, out, count);
}

}  // namespace scan
