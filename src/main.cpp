// intstats: asks for a count and that many whole numbers on standard input,
// then writes their minimum, maximum, sum and average to standard output.
//
// The program uses the C library alone at run time: no stream library, no
// allocation by `new`, no exceptions, so that it starts as fast as a C
// program does.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "integer_reader.h"
#include "output.h"
#include "reports.h"
#include "storage.h"

namespace {

constexpr int standard_input = 0;  // the file descriptor

std::string_view reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// Errors are one line on standard error, after whatever standard output
// already holds, so that a console shows them in order. The message's parts
// follow each other as they are given.
template <class... Parts>
int fail(const Parts&... parts) {
    standard_output.flush();
    standard_error.write("intstats: ");
    (standard_error.write(parts), ...);
    standard_error.end_line();
    return EXIT_FAILURE;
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

// A write that failed is an error, not a success, once everything has been
// written.
int finish_output() {
    standard_output.flush();
    if (standard_output.failed()) return fail("write error: ", reason(standard_output.error()));
    return EXIT_SUCCESS;
}

}  // namespace

int main() {
    IntegerReader input(standard_input, {.tied = &standard_output});
    std::int32_t count = 0;  // stays 0 when the input ends before a count
    standard_output.write("\n enter total no of elements=>");
    input >> count;
    if (input.read_error() != 0) return fail("read error: ", reason(input.read_error()));
    if (count < 0) return fail("invalid count ", count, ": must not be negative");
    const NumberStorage elements = obtain_storage(count);
    if (!elements) return fail("cannot obtain storage for ", count, " numbers: ", reason(ENOMEM));

    standard_output.write("\n enter elements=>");
    const std::int32_t stored = read_numbers(input, elements.get(), count);
    if (input.read_error() != 0) return fail("read error: ", reason(input.read_error()));
    // The rest of a file is the next reader's, even if writing the report
    // ends the process.
    input.hand_back();

    report_minimum(elements.get(), count, stored);
    report_maximum(elements.get(), count, stored);
    report_sum(elements.get(), count, stored);
    report_average(elements.get(), count, stored);
    return finish_output();
}
