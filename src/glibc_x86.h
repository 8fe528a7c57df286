// glibc's table of the processor's features, <sys/platform/x86.h> (glibc
// 2.33 and later, on x86-64): INTSTATS_GLIBC_X86_TABLE is 1 where the C
// library has it, and 0 elsewhere.
#pragma once

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__x86_64__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#define INTSTATS_GLIBC_X86_TABLE 1
// The header is written for C and GCC's C++: its inline functions return
// C's _Bool, which clang's C++ does not know.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#else
#define INTSTATS_GLIBC_X86_TABLE 0
#endif
