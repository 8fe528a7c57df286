// The number-scanning kernel: turns a span of bytes in memory into signed
// 32-bit numbers, with the results of `std::istream >> int` in the "C"
// locale for every token it takes. It does no input or output; the reader
// (integer_reader.h) feeds it and handles whatever it leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "processor.h"

namespace scan {

// The padding contract. The kernel loads whole vectors around the data, so
// `padding_before` bytes before the data and `padding_after` bytes after it
// must be readable, and the bytes after it must be NUL, which is neither
// white space nor a digit: no token appears to end past the data.
inline constexpr std::size_t padding_before = 16;
inline constexpr std::size_t padding_after = 64;

// Instruction-set levels, as levels.def lists them. `portable` is plain
// C++ and runs everywhere; `baseline` is SSE2, which every x86-64 processor
// has; the others are chosen by the processor's features.
enum class Level {
#define INTSTATS_LEVEL(name, architecture, unit, flags, features) name,
#include "levels.def"
#undef INTSTATS_LEVEL
};
inline constexpr Level all_levels[] = {
#define INTSTATS_LEVEL(name, architecture, unit, flags, features) Level::name,
#include "levels.def"
#undef INTSTATS_LEVEL
};

// The level's name in levels.def: "portable", "baseline", "avx2", ...
std::string_view name(Level level);
// Whether this build has the level's kernel: a level is built for its
// processor family only (levels.def).
bool built(Level level);
// The processor features the level needs.
processor::FeatureSet features_of(Level level);
// Whether this build has the level and this processor (and its operating
// system) can run it.
bool supported(Level level);
// The fastest supported level, asked of the processor once.
Level best_level();

struct Scanned {
    const char* next;   // where the next extraction begins
    std::int32_t made;  // how many numbers were stored
    bool out_of_range;  // the last number stored was out of range: the limit was stored
};

// Makes extractions from `next` on, storing up to `count` numbers at `out`,
// as long as each token is common: an optional sign and 1 to 15 digits,
// followed by a white-space byte before `end`. It stops before the first
// token that is not (leaving it to a byte-at-a-time reader, which may need
// to read further), after a number out of range, after `count` numbers, or
// at `end` when only white space is left. `next` must be where an
// extraction would begin. Every level returns the same result. `out` must
// have room for `count` numbers: past the numbers made, a level may store 0
// where its stores wrote whole registers.
Scanned scan_numbers(Level level, const char* next, const char* end, std::int32_t* out, std::int32_t count);

}  // namespace scan
