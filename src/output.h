// Standard output and standard error without the stream library: a small
// buffer, written with the operating system's own call. Text, 32-bit
// integers and doubles are written exactly as `std::ostream` writes them in
// the "C" locale. Once a write fails, later writes do nothing and
// the failure, with its errno, is kept for the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class Output {
public:
    constexpr explicit Output(int fd) : fd_(fd) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // The program writes two prompts and four short lines, each flushed
    // before a read or at its line end: nothing it writes fills this. A
    // longer text is written straight through.
    static constexpr std::size_t buffer_size = 256;

    void write(std::string_view text);
    void write(std::int32_t value);
    // In a stream's default floating-point format (format_double).
    void write(double value);
    // A line end that flushes, as `std::endl` does. On Windows the C
    // runtime writes a text-mode descriptor's line feed as CR LF.
    void end_line();
    void flush();

    bool failed() const { return failed_; }
    // The errno of the write that failed, or 0.
    int error() const { return error_; }

private:
    void write_through(const char* data, std::size_t size);

    int fd_;
    bool failed_ = false;
    int error_ = 0;
    std::size_t used_ = 0;
    char buffer_[buffer_size] = {};
};

// The process's standard output and standard error.
extern constinit Output standard_output;
extern constinit Output standard_error;

// The longest text the formatters below write, with room to spare.
inline constexpr std::size_t formatted_size = 32;

// A signed 32-bit integer in decimal, as `std::ostream << int` writes it.
// Returns the number of characters written at `out`.
std::size_t format_integer(std::int32_t value, char* out);

// A double as `std::ostream << double` writes it by default: C's "%g" at
// precision 6, with the platform's spelling of NaN ("-nan" for the NaN of
// 0.0 / 0.0 on Linux x86-64, "-nan(ind)" on Windows). Returns the number of
// characters written at `out`.
std::size_t format_double(double value, char* out);
