// intstats: asks for a count and that many whole numbers on standard input,
// then writes their minimum, maximum, sum and average to standard output.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "integer_reader.h"
#include "reports.h"

namespace {

constexpr int standard_input = 0;  // the file descriptor

struct FreeDeleter {
    void operator()(std::int32_t* p) const { std::free(p); }
};
using ElementStorage = std::unique_ptr<std::int32_t[], FreeDeleter>;

// Errors are one line on standard error, after whatever standard output
// already holds, so that a console shows them in order.
int fail(const std::string& message) {
    std::cout.flush();
    std::cerr << "intstats: " << message << '\n';
    return EXIT_FAILURE;
}

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Zeroed storage, so that numbers the input never supplied read as 0. The
// allocator hands a large block over as untouched zero pages, so a huge count
// costs no memory until numbers are stored into it. One element more than
// the count keeps a count of 0 from looking like a failure. No huge-page
// advice: on 100 million numbers it made the kernel compact memory for up
// to 1.6 s of the 2 s a run took, and on 10 million it saved nothing.
ElementStorage obtain_storage(std::int32_t count) {
    const std::size_t elements = static_cast<std::size_t>(count) + 1;
    return ElementStorage(static_cast<std::int32_t*>(std::calloc(elements, sizeof(std::int32_t))));
}

// Numbers are read into their storage a stretch at a time, each stretch's
// pages faulted in by one call before the numbers arrive, rather than one
// fault a page as they are stored; the input never supplied leaves at most
// one stretch faulted in for nothing. On 10 million numbers from a file
// (Intel Xeon), the fastest of 30 runs went from 0.0715 s to 0.067 s and
// the median from about 0.075 s to 0.071 s; stretches of 256 KiB and 4 MiB
// did no better than 1 MiB.
constexpr std::int32_t numbers_a_stretch = std::int32_t{1} << 18;  // 1 MiB

void fault_in(std::int32_t* first, std::int32_t count) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only advice: a kernel without it refuses, and its errno must not stand
    // in for that of a failed write.
    const int saved_errno = errno;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t first_page = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t end_page = (begin + static_cast<std::size_t>(count) * sizeof(std::int32_t)) & ~(page - 1);
    if (end_page > first_page) {
        madvise(reinterpret_cast<void*>(first_page), end_page - first_page, MADV_POPULATE_WRITE);
    }
    errno = saved_errno;
#else
    (void)first;
    (void)count;
#endif
}

// One extraction for each number, until the input fails or ends: no later
// extraction would store anything, and the numbers after it are 0. Returns
// how many extractions were made.
std::int32_t read_numbers(IntegerReader& input, std::int32_t* first, std::int32_t count) {
    std::int32_t made = 0;
    while (made < count && input) {
        const std::int32_t stretch = std::min(count - made, numbers_a_stretch);
        fault_in(first + made, stretch);
        made += input.extract_many(first + made, stretch);
    }
    return made;
}

// A write that failed leaves standard output in a failed state; that is an
// error, not a success, once everything has been written. Nothing since the
// failed write has set errno.
int finish_output() {
    const int write_errno = errno;
    std::cout.flush();
    if (!std::cout) {
        return fail("write error: " + reason(write_errno));
    }
    return EXIT_SUCCESS;
}

}  // namespace

int main() {
    IntegerReader input(standard_input, {.tied = &std::cout});
    std::int32_t count = 0;  // stays 0 when the input ends before a count
    std::cout << "\n enter total no of elements=>";
    input >> count;
    if (input.read_error() != 0) {
        return fail("read error: " + reason(input.read_error()));
    }
    if (count < 0) {
        return fail("invalid count " + std::to_string(count) + ": must not be negative");
    }
    const ElementStorage elements = obtain_storage(count);
    if (!elements) {
        return fail("cannot obtain storage for " + std::to_string(count) + " numbers: " + reason(ENOMEM));
    }

    std::cout << "\n enter elements=>";
    const std::int32_t stored = read_numbers(input, elements.get(), count);
    if (input.read_error() != 0) {
        return fail("read error: " + reason(input.read_error()));
    }
    // The rest of a file is the next reader's, even if writing the report
    // ends the process.
    input.hand_back();

    report_minimum(elements.get(), count, stored);
    report_maximum(elements.get(), count, stored);
    report_sum(elements.get(), count, stored);
    report_average(elements.get(), count, stored);
    return finish_output();
}
