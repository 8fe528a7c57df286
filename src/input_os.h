// The reader's calls to the operating system: reads that wait even on a
// non-blocking descriptor, pipe enlargement, the seek that hands back
// unconsumed input, and Windows' binary mode. The reader's logic
// (integer_reader.h) stays free of platform differences.
#pragma once

#include <cstddef>

namespace input_os {

// Puts fd in the mode the reader expects: on Windows untranslated bytes,
// so that offsets stay exact; elsewhere nothing.
void prepare(int fd);

// Enlarges a pipe on fd to `wanted` bytes, or, when `wanted` is 0, to
// `preferred` bytes or the system's limit, whichever is smaller; returns
// the pipe's size, or 0 when fd is no pipe or pipes cannot be enlarged. A
// refusal (a size past the system's limit, or past the user's share of
// pipe memory) is not an error: the pipe keeps its size. errno is kept.
std::size_t enlarge_pipe(int fd, std::size_t wanted, std::size_t preferred);

// Up to `size` bytes from fd: the count read, 0 at the end of the input,
// or -1 with errno set. Waits for input even where a parent left the
// descriptor non-blocking, as a blocking read would.
long long read_some(int fd, char* buffer, std::size_t size);

// Moves fd's offset back by `bytes`; a descriptor that cannot seek (a pipe,
// a terminal) is left as it is. errno is kept.
void seek_back(int fd, long long bytes);

}  // namespace input_os
