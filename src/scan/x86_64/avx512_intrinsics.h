// <immintrin.h> for the AVX-512 levels. GCC 12's AVX-512 headers start
// unmasked operations from an undefined vector, which its own
// -Wmaybe-uninitialized then flags inside those headers (GCC bug 105593):
// the warning is off for them alone.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
