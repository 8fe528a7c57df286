#include "output.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

constinit Output standard_output(1);
constinit Output standard_error(2);

namespace {

long long write_some(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
    // A console or text-mode descriptor: the C runtime turns each line feed
    // into CR LF, as a stream's text mode does.
    constexpr std::size_t largest_write = 1U << 30;
    return _write(fd, data, static_cast<unsigned>(size < largest_write ? size : largest_write));
#else
    return ::write(fd, data, size);
#endif
}

}  // namespace

void Output::write_through(const char* data, std::size_t size) {
    while (size > 0 && !failed_) {
        const long long written = write_some(fd_, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            failed_ = true;
            error_ = written < 0 && errno != 0 ? errno : EIO;
        }
    }
}

void Output::flush() {
    const std::size_t pending = used_;
    used_ = 0;
    write_through(buffer_, pending);
}

void Output::write(std::string_view text) {
    if (failed_) return;
    if (text.size() > sizeof buffer_ - used_) {
        flush();
        if (text.size() > sizeof buffer_) {
            write_through(text.data(), text.size());
            return;
        }
    }
    std::memcpy(buffer_ + used_, text.data(), text.size());
    used_ += text.size();
}

void Output::write(std::int32_t value) {
    char text[formatted_size];
    write(std::string_view(text, format_integer(value, text)));
}

void Output::write(double value) {
    char text[formatted_size];
    write(std::string_view(text, format_double(value, text)));
}

void Output::end_line() {
    write("\n");
    flush();
}

std::size_t format_integer(std::int32_t value, char* out) {
    return static_cast<std::size_t>(std::to_chars(out, out + formatted_size, value).ptr - out);
}

std::size_t format_double(double value, char* out) {
#ifdef _WIN32
    // The Windows C runtime's own "%g" writes three exponent digits
    // (1e+006) where the stream writes two; std::to_chars is defined as
    // "%g" in the "C" locale and writes two. NaN takes the platform's
    // spelling, which to_chars does not know.
    if (std::isnan(value)) {
        const std::string_view nan = std::signbit(value) ? "-nan(ind)" : "nan";
        std::memcpy(out, nan.data(), nan.size());
        return nan.size();
    }
    return static_cast<std::size_t>(
        std::to_chars(out, out + formatted_size, value, std::chars_format::general, 6).ptr - out);
#else
    // The C library's "%g" is what the stream itself calls.
    const int length = std::snprintf(out, formatted_size, "%.6g", value);
    return length > 0 ? static_cast<std::size_t>(length) : 0;
#endif
}
