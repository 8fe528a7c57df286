// Each level's kernel, with the contract of scan_numbers in scan.h. Only
// dispatch.cpp calls them, and only on a processor that has their level.
#pragma once

#include <cstdint>

#include "scan.h"

namespace scan {

Scanned scan_portable(const char* next, const char* end, std::int32_t* out, std::int32_t count);
Scanned scan_baseline(const char* next, const char* end, std::int32_t* out, std::int32_t count);
Scanned scan_avx2(const char* next, const char* end, std::int32_t* out, std::int32_t count);
Scanned scan_avx512(const char* next, const char* end, std::int32_t* out, std::int32_t count);

}  // namespace scan
