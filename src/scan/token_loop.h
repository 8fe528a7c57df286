// Extractions one token at a time, a byte at a time, in plain C++: the path
// the vector levels take from a block they cannot take whole.
#pragma once

#include <cstdint>

#include "scan.h"
#include "token.h"

namespace scan {
namespace {  // see token.h

// Extractions of common tokens from p on; see scan_numbers. `made` numbers
// are already stored.
[[gnu::cold, gnu::noinline]] inline Scanned scan_tokens(const char* p, const char* end, std::int32_t* out,
                                                        std::int32_t count, std::int32_t made) {
    for (;;) {
        while (is_space(*p)) ++p;  // the NUL padding stops this at the end
        if (p == end) return {end, made, false};
        const char* const start = p;
        const bool negative = *p == '-';
        if (negative || *p == '+') ++p;
        const char* const first_digit = p;
        std::uint64_t magnitude = 0;
        // One digit more than a common token may have is enough to refuse it.
        while (is_digit(*p) && p - first_digit <= max_common_digits) {
            magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        const auto digits = static_cast<unsigned>(p - first_digit);
        if (digits == 0 || digits > max_common_digits || !is_space(*p)) return {start, made, false};
        if (!store_number(out[made++], negative, magnitude)) return {p, made, true};
        if (made == count) return {p, made, false};
    }
}

}  // namespace
}  // namespace scan
