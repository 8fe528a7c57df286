#include "integer_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input_os.h"
#include "scan/token.h"

namespace {

using scan::is_space;

// The pipe first, so that a read can take the whole of its new size.
std::size_t enlarge_pipe_and_choose_read_size(int fd, const IntegerReader::Options& options) {
    const std::size_t pipe_size =
        input_os::enlarge_pipe(fd, options.pipe_size, IntegerReader::preferred_pipe_size);
    if (options.buffer_size != 0) return options.buffer_size;
    return pipe_size != 0 ? pipe_size : IntegerReader::default_buffer_size;
}

// Only the padding is cleared: before the data, so that it holds no digit,
// and after the empty data a new reader starts with; each refill writes the
// padding after what it read. Clearing the whole buffer, as calloc does
// with memory from the heap, would touch every page of it, which a short
// input never reaches.
char* padded_buffer(std::size_t size) {
    auto* const buffer = static_cast<char*>(std::malloc(scan::padding_before + size + scan::padding_after));
    if (buffer != nullptr) std::memset(buffer, 0, scan::padding_before + scan::padding_after);
    return buffer;
}

// Where a reader without a buffer stands: no data, only padding.
constexpr char no_data[scan::padding_before + scan::padding_after] = {};

const char* data_of(const char* buffer) {
    return (buffer != nullptr ? buffer : no_data) + scan::padding_before;
}

}  // namespace

IntegerReader::IntegerReader(int fd, Options options)
    : fd_(fd),
      tied_(options.tied),
      substitute_ends_input_(options.substitute_ends_input),
      level_(options.level.value_or(scan::best_level())),
      buffer_size_(enlarge_pipe_and_choose_read_size(fd, options)),
      buffer_(padded_buffer(buffer_size_)),
      next_(data_of(buffer_.get())),
      end_(next_),
      filled_end_(next_) {
    input_os::prepare(fd_);
    if (!buffer_) {  // as a read that failed: the input ends before it begins
        read_error_ = ENOMEM;
        input_closed_ = true;
    }
}

void IntegerReader::hand_back() {
    // On a pipe or a terminal the seek fails, and there is nothing to give back.
    if (next_ != filled_end_) {
        input_os::seek_back(fd_, filled_end_ - next_);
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
    extract_byte_by_byte(value);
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
void IntegerReader::extract_byte_by_byte(std::int32_t& value) {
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
    long long received = input_os::read_some(fd_, data, buffer_size_);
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
