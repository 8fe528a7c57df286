// The numbers' storage: zeroed, so that numbers the input never supplied
// read as 0, and faulted in a stretch at a time just ahead of the numbers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

struct FreeStorage {
    void operator()(std::int32_t* numbers) const { std::free(numbers); }
};
using NumberStorage = std::unique_ptr<std::int32_t[], FreeStorage>;

// Zeroed storage for `count` numbers (not negative), or null when it cannot
// be had. The allocator hands a large block over as untouched zero pages, so
// a huge count costs no memory until numbers are stored into it. One number
// more than the count keeps a count of 0 from looking like a failure.
NumberStorage obtain_storage(std::int32_t count);

// Numbers are stored a stretch at a time, each stretch's pages faulted in by
// one call before the numbers arrive, rather than one fault a page as they
// are stored; input that ends early leaves at most one stretch faulted in
// for nothing.
// 10 million numbers, file, Intel Xeon, best of 30: 0.0715 s a fault a page, 0.067 s; 4 MiB no better.
inline constexpr std::int32_t numbers_a_stretch = std::int32_t{1} << 18;  // 1 MiB

// Faults in the whole pages of the `count` numbers at `first`, where the
// system can be asked to; elsewhere it does nothing. It never changes errno.
void fault_in(std::int32_t* first, std::int32_t count);
