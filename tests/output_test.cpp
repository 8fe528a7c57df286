// Standard output without the stream library: every value must come out as
// `std::ostream` writes it, and a failed write must be kept.
#include "output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::string formatted_average(double value) {
    char text[formatted_size];
    return std::string(text, format_double(value, text));
}

std::string streamed(double value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// 0.0 / 0.0 as the program computes it, at run time: a compiler folding it
// may pick another sign.
double run_time_nan() {
    volatile double zero = 0.0;
    return zero / zero;
}

#ifdef _WIN32
const std::string platform_nan = "-nan(ind)";
#else
const std::string platform_nan = streamed(run_time_nan());
#endif

TEST(FormatAverage, AgreesWithTheStreamAtTheFormatsEdges) {
    const double int_max = 2147483647.0;
    const double int_min = -2147483648.0;
    const std::vector<double> values{
        // Rounding up into a new exponent.
        999999.5, 999999.4, 9999995.0, 0.000099999995, 0.00009999994, 9.999995, 99999.95,
        // Exponents -4 and -5, 5 and 6, on both sides of the switch.
        0.0001, 0.000123456, 0.0001234565, 0.00001, 0.0000123456, 100000.0, 123456.0, 123456.7, 1000000.0,
        1234567.0, -0.0001, -0.00001, -123456.0, -1000000.0,
        // Ties to even on the exact binary value: 12345.25 and 12345.75 are
        // exact, and so are 1000005 and 1000015.
        12345.25, 12345.75, -12345.25, 1000005.0, 1000015.0, 0.5, 2.5,
        // Zeros of both signs, and the program's typical values.
        0.0, -0.0, 5.0, 2.5, 10.0 / 3.0, 5.0 / 3.0, -1.5, 1.0 / 3.0,
        // Both limits divided by 1, 2 and 3.
        int_max, int_max / 2, int_max / 3, int_min, int_min / 2, int_min / 3};
    for (const double value : values) {
        EXPECT_EQ(formatted_average(value), streamed(value)) << "value " << std::hexfloat << value;
    }
}

TEST(FormatAverage, SpellsNotANumberAsThePlatformDoes) {
    EXPECT_EQ(formatted_average(run_time_nan()), platform_nan);
#ifndef _WIN32
    EXPECT_EQ(platform_nan, streamed(run_time_nan()));
#endif
}

// The averages the program can write: a 32-bit sum over a count.
TEST(FormatAverage, AgreesWithTheStreamOnAMillionRandomAverages) {
    std::mt19937_64 generator(20261212);
    std::ostringstream stream;
    for (int i = 0; i < 1000000; ++i) {
        const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(generator()));
        // Counts of every magnitude, small ones most often.
        const auto count = static_cast<std::int32_t>(generator() >> (33 + generator() % 31)) + 1;
        const double average = static_cast<double>(sum) / static_cast<double>(count);
        stream.str("");
        stream << average;
        ASSERT_EQ(formatted_average(average), stream.str()) << sum << " / " << count;
    }
}

TEST(FormatInteger, AgreesWithToStringAtTheLimitsAndAroundPowersOfTen) {
    std::vector<std::int32_t> values{0,
                                     1,
                                     -1,
                                     std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max() - 1,
                                     std::numeric_limits<std::int32_t>::min() + 1};
    for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
        for (const std::int64_t near : {power - 1, power, power + 1}) {
            values.push_back(static_cast<std::int32_t>(near));
            values.push_back(static_cast<std::int32_t>(-near));
        }
    }
    for (const std::int32_t value : values) {
        char text[formatted_size];
        EXPECT_EQ(std::string(text, format_integer(value, text)), std::to_string(value));
    }
}

#ifndef _WIN32
// Everything written arrives in order, however long the text, and each line
// end leaves nothing behind in the buffer.
TEST(Output, WritesEverythingInOrder) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    Output output(fileno(file.get()));
    const std::string long_text(1000, 'x');
    output.write("a: ");
    output.write(long_text);
    output.write(std::int32_t{-42});
    output.write(" ");
    output.write(2.5);
    output.end_line();
    EXPECT_FALSE(output.failed());
    EXPECT_EQ(lseek(fileno(file.get()), 0, SEEK_CUR), static_cast<off_t>(3 + 1000 + 3 + 1 + 3 + 1));
    std::string text(2000, '\0');
    ASSERT_EQ(pread(fileno(file.get()), text.data(), text.size(), 0), 1011);
    text.resize(1011);
    EXPECT_EQ(text, "a: " + long_text + "-42 2.5\n");
}

// An Output with bytes of its own right behind it: its buffer is its last
// member, so a write past the buffer changes them first.
struct GuardedOutput {
    explicit GuardedOutput(int fd) : output(fd) { after.fill('#'); }
    bool intact() const {
        return std::all_of(after.begin(), after.end(), [](char c) { return c == '#'; });
    }

    Output output;
    std::array<char, 128> after;
};

// Texts that fill the buffer to the byte, fit it but not the room left in
// it, or are longer than it, written in turn: each arrives whole and in
// order, and none reaches past the buffer.
TEST(Output, KeepsWithinItsBufferHoweverFullItIs) {
    constexpr std::size_t size = Output::buffer_size;
    const std::vector<std::vector<std::size_t>> cases{
        {size - 56, 100},  // fits the buffer, not the room left in it
        {size / 2 + 1, size / 2},
        {size / 2, size / 2, size / 2},
        {size - 1, 2},
        {size - 1, 1, 1},  // the buffer filled to the byte, then one more
        {size, 1},
        {10, size + 1, 10},  // longer than the buffer: written through
    };
    for (const std::vector<std::size_t>& lengths : cases) {
        SCOPED_TRACE("texts of " + testing::PrintToString(lengths) + " bytes");
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(file);
        GuardedOutput guarded(fileno(file.get()));
        std::string expected;
        char letter = 'a';
        for (const std::size_t length : lengths) {
            const std::string text(length, letter++);
            guarded.output.write(text);
            expected += text;
            ASSERT_TRUE(guarded.intact()) << "the text of " << length << " bytes went past the buffer";
        }
        guarded.output.end_line();
        expected += '\n';
        EXPECT_FALSE(guarded.output.failed());
        std::string text(expected.size() + 1, '\0');
        ASSERT_EQ(pread(fileno(file.get()), text.data(), text.size(), 0),
                  static_cast<ssize_t>(expected.size()));
        text.resize(expected.size());
        EXPECT_EQ(text, expected);
    }
}

// A failed write keeps its errno, and nothing after it is written or
// changes that errno.
TEST(Output, KeepsTheFirstFailure) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    Output output(full);
    output.write("Sum: ");
    output.write(std::int32_t{5});
    EXPECT_FALSE(output.failed());  // still in the buffer
    output.end_line();
    EXPECT_TRUE(output.failed());
    EXPECT_EQ(output.error(), ENOSPC);
    close(full);  // a later write would now fail with EBADF
    output.write("more");
    output.end_line();
    EXPECT_EQ(output.error(), ENOSPC);
}
#endif

}  // namespace
