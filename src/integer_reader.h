// Formatted reading of signed 32-bit integers from a file descriptor, fast
// and with exactly the results of `std::istream >> int` in the "C" locale.
// The reader owns the buffer, its refills and the stream state; long runs
// of numbers in the buffer go to the scanning kernel (scan/scan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "output.h"
#include "scan/scan.h"

class IntegerReader {
public:
    // Reads of a file or a terminal: small enough to stay in the cache
    // between the read that fills it and the scan that empties it.
    // 10 million numbers, file (Intel Xeon): 64 KiB to 1 MiB all 0.069-0.070 s, best of 30.
    static constexpr std::size_t default_buffer_size = std::size_t{1} << 17;
    // What a pipe is enlarged to at most, so that each read takes more.
    // 10 million numbers, `cat file |` (Intel Xeon): 0.089 s at 64 KiB, 0.072 s at 1 MiB, best of 30.
    static constexpr std::size_t preferred_pipe_size = std::size_t{1} << 20;
#ifdef _WIN32
    static constexpr bool platform_substitute_ends_input = true;
#else
    static constexpr bool platform_substitute_ends_input = false;
#endif

    struct Options {
        // Output to flush before each read of the descriptor, so that a prompt
        // is visible before the program waits for its answer.
        Output* tied = nullptr;
        // The size of each read; 0 takes the pipe's size for a pipe and
        // default_buffer_size for anything else.
        std::size_t buffer_size = 0;
        // What a pipe on the descriptor is enlarged to; 0 takes
        // preferred_pipe_size or /proc/sys/fs/pipe-max-size, whichever is
        // smaller. A size the system refuses leaves the pipe as it was.
        std::size_t pipe_size = 0;
        // A byte 0x1A ends the input, as it does for a text stream on Windows.
        bool substitute_ends_input = platform_substitute_ends_input;
        // The kernel's instruction-set level; the processor's best when
        // empty. A level given here must be supported (scan::supported).
        std::optional<scan::Level> level = std::nullopt;
    };

    IntegerReader(int fd, Options options);
    // Hands back what was read but not consumed: a seekable input is left
    // positioned just after the last character an extraction consumed.
    // Done by the destructor too; afterwards the input counts as ended.
    void hand_back();
    ~IntegerReader() { hand_back(); }
    IntegerReader(const IntegerReader&) = delete;
    IntegerReader& operator=(const IntegerReader&) = delete;

    // One extraction, as `std::istream >> int` does it: white space is
    // skipped, then an optional sign and decimal digits are taken, up to the
    // first character that cannot continue the number. A field with no
    // number stores 0 and fails; a number out of range stores the nearest
    // limit and fails; the end of input before a number stores nothing and
    // fails. Once failed or at the end, nothing more is stored.
    IntegerReader& operator>>(std::int32_t& value);

    // The same as `while (made < count && *this) *this >> first[made++];`,
    // returning `made`, but many times faster on long runs of numbers; past
    // the numbers made, up to `count`, it may store 0 (the kernel's stores
    // write whole registers), so the numbers not made read 0 as in fresh
    // storage.
    std::int32_t extract_many(std::int32_t* first, std::int32_t count);

    bool good() const { return !failed_ && !at_end_; }
    bool fail() const { return failed_; }
    bool eof() const { return at_end_; }
    explicit operator bool() const { return !failed_; }
    // The errno of a read that failed, or 0; the input ended there.
    int read_error() const { return read_error_; }
    // The size of each read of the descriptor.
    std::size_t buffer_size() const { return buffer_size_; }

private:
    bool skip_white_space();
    void extract_byte_by_byte(std::int32_t& value);
    bool refill();

    struct FreeBuffer {
        void operator()(char* buffer) const { std::free(buffer); }
    };

    int fd_;
    Output* tied_;
    bool substitute_ends_input_;
    scan::Level level_;
    std::size_t buffer_size_;
    std::unique_ptr<char[], FreeBuffer> buffer_;  // padding, data, padding
    const char* next_;
    const char* end_;         // the end of what extractions may consume
    const char* filled_end_;  // the end of what was read: past end_ after a 0x1A
    bool input_closed_ = false;
    bool failed_ = false;
    bool at_end_ = false;
    int read_error_ = 0;
};
