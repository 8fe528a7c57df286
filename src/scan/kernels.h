// Each level's kernel, `scan_NAME` for a level NAME of levels.def, with the
// contract of scan_numbers (scan.h); dispatch.cpp calls it where it may.
#pragma once

#include <cstdint>

#include "scan.h"

namespace scan {

#define INTSTATS_LEVEL(name, architecture, unit, flags, features) \
    Scanned scan_##name(const char* next, const char* end, std::int32_t* out, std::int32_t count);
#include "levels.def"
#undef INTSTATS_LEVEL

}  // namespace scan
