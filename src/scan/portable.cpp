#include "kernels.h"
#include "token_loop.h"

namespace scan {

Scanned scan_portable(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    return scan_tokens(next, end, end, out, count, 0).scanned;
}

}  // namespace scan
