#include "integer_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>

#include "scan/token.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#endif

namespace {

using scan::is_space;

#ifdef _WIN32
// Bytes are read untranslated, so that offsets stay exact. A carriage return
// before a line feed is white space just like the line feed, so dropping it
// would change no result; a 0x1A ends the input (Options).
void prepare(int fd) { _setmode(fd, _O_BINARY); }
std::size_t enlarge_pipe(int, std::size_t) { return 0; }
long long read_some(int fd, char* buffer, std::size_t size) {
    long long received;
    do {
        received = _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
    } while (received < 0 && errno == EINTR);
    return received;
}
void seek_back(int fd, long long bytes) { _lseeki64(fd, -bytes, SEEK_CUR); }
#else
void prepare(int) {}

std::size_t largest_pipe_allowed() {
    std::ifstream limit("/proc/sys/fs/pipe-max-size");
    std::size_t bytes = 0;
    return limit >> bytes ? bytes : IntegerReader::preferred_pipe_size;
}

// Enlarges a pipe on fd to `wanted` bytes, or to the preferred size when 0,
// and returns its size; 0 when fd is no pipe. A refusal (a size past the
// system's limit, or past the user's share of pipe memory) is not an error:
// the pipe keeps its size.
std::size_t enlarge_pipe([[maybe_unused]] int fd, [[maybe_unused]] std::size_t wanted) {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return 0;
    const int saved_errno = errno;
    if (wanted == 0) wanted = std::min(IntegerReader::preferred_pipe_size, largest_pipe_allowed());
    const int size = fcntl(fd, F_GETPIPE_SZ);
    if (size >= 0 && static_cast<std::size_t>(size) < wanted) {
        // The system takes the size as an unsigned int; larger ones it refuses.
        fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(wanted, UINT_MAX)));
    }
    const int now = fcntl(fd, F_GETPIPE_SZ);
    errno = saved_errno;
    return now > 0 ? static_cast<std::size_t>(now) : 0;
#else
    return 0;
#endif
}

// A read that waits for input even where a parent left the descriptor
// non-blocking, as a blocking read would.
long long read_some(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t received = ::read(fd, buffer, size);
        if (received >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return received;
        if (errno != EINTR) {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
        }
    }
}
void seek_back(int fd, long long bytes) { ::lseek(fd, static_cast<off_t>(-bytes), SEEK_CUR); }
#endif

std::size_t read_size(int fd, const IntegerReader::Options& options) {
    const std::size_t pipe_size = enlarge_pipe(fd, options.pipe_size);
    if (options.buffer_size != 0) return options.buffer_size;
    return pipe_size != 0 ? pipe_size : IntegerReader::default_buffer_size;
}

}  // namespace

IntegerReader::IntegerReader(int fd, Options options)
    : fd_(fd),
      tied_(options.tied),
      substitute_ends_input_(options.substitute_ends_input),
      level_(options.level.value_or(scan::best_level())),
      buffer_size_(read_size(fd, options)),
      buffer_(new char[scan::padding_before + buffer_size_ + scan::padding_after]()),
      next_(buffer_.get() + scan::padding_before),
      end_(next_),
      filled_end_(next_) {
    prepare(fd_);
}

void IntegerReader::hand_back() {
    // On a pipe or a terminal the seek fails, and there is nothing to give back.
    if (next_ != filled_end_) {
        const int saved_errno = errno;
        seek_back(fd_, filled_end_ - next_);
        errno = saved_errno;
        filled_end_ = next_;
    }
    input_closed_ = true;
    at_end_ = true;  // later extractions store nothing, and read nothing
}

IntegerReader& IntegerReader::operator>>(std::int32_t& value) {
    if (!good() || !skip_white_space()) {
        failed_ = true;
        return *this;
    }
    extract_anywhere(value);
    return *this;
}

std::int32_t IntegerReader::extract_many(std::int32_t* first, std::int32_t count) {
    std::int32_t made = 0;
    while (made < count && !failed_) {
        if (good()) {
            const scan::Scanned scanned = scan::scan_numbers(level_, next_, end_, first + made, count - made);
            next_ = scanned.next;
            made += scanned.made;
            if (scanned.out_of_range) failed_ = true;
        }
        // What the kernel left: a token at the end of the buffer, an
        // uncommon one, or the end of the input.
        if (made < count && !failed_) *this >> first[made++];
    }
    return made;
}

bool IntegerReader::skip_white_space() {
    for (;;) {
        while (is_space(*next_)) ++next_;
        if (next_ != end_) return true;
        if (!refill()) {
            at_end_ = true;
            return false;
        }
    }
}

// Byte at a time, across refills: any token the kernel does not take.
void IntegerReader::extract_anywhere(std::int32_t& value) {
    const bool negative = *next_ == '-';
    if (negative || *next_ == '+') ++next_;
    const std::uint64_t limit = 2147483647U + std::uint64_t{negative};
    std::uint64_t magnitude = 0;
    bool any_digit = false;
    for (;;) {
        if (next_ == end_ && !refill()) {
            at_end_ = true;
            break;
        }
        if (!scan::is_digit(*next_)) break;
        any_digit = true;
        // Past the limit the digits are still consumed, but no longer counted.
        magnitude = std::min(magnitude * 10 + static_cast<unsigned>(*next_ - '0'), limit + 1);
        ++next_;
    }
    if (!any_digit) {
        value = 0;
        failed_ = true;
    } else if (!scan::store_number(value, negative, magnitude)) {
        failed_ = true;
    }
}

bool IntegerReader::refill() {
    if (input_closed_) return false;
    if (tied_ != nullptr) tied_->flush();
    char* const data = buffer_.get() + scan::padding_before;
    long long received = read_some(fd_, data, buffer_size_);
    if (received <= 0) {
        if (received < 0) read_error_ = errno;
        input_closed_ = true;
        received = 0;
    }
    next_ = data;
    filled_end_ = data + received;
    end_ = filled_end_;
    if (substitute_ends_input_) {
        if (const void* substitute = std::memchr(data, 0x1A, static_cast<std::size_t>(received))) {
            end_ = static_cast<const char*>(substitute);
            input_closed_ = true;
        }
    }
    // The kernel's padding contract: NUL bytes after the data.
    std::fill_n(data + (end_ - data), scan::padding_after, '\0');
    return next_ != end_;
}
