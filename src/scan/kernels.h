// Each level's kernel, with the contract of scan_numbers in scan.h: for a
// level `name` of levels.def, `scan_name`, defined in the level's unit.
// Only dispatch.cpp calls them, and only on a processor that has their level.
#pragma once

#include <cstdint>

#include "scan.h"

namespace scan {

#define INTSTATS_LEVEL(name, architecture, unit, flags, features) \
    Scanned scan_##name(const char* next, const char* end, std::int32_t* out, std::int32_t count);
#include "levels.def"
#undef INTSTATS_LEVEL

}  // namespace scan
