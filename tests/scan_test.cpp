// The scanning kernel on memory, every level against a reference built on
// std::istringstream: token shapes, limits, block edges, stray bytes.
#include "scan/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "at_each_level.h"
#include "reader_reference.h"

namespace {

constexpr std::string_view white_space = " \t\n\v\f\r";

struct Outcome {
    std::size_t next;  // offset into the data
    std::vector<std::int32_t> numbers;
    bool out_of_range;
    bool operator==(const Outcome&) const = default;
};

std::string describe(const Outcome& outcome) {
    std::string text = "next " + std::to_string(outcome.next) + ", numbers [";
    for (const auto number : outcome.numbers) text += std::to_string(number) + ' ';
    return text + "]" + (outcome.out_of_range ? ", out of range" : "");
}

// What the kernel must do, spelt out on strings: take tokens while each is a
// sign and 1 to 15 digits with white space behind it, each converted by
// std::istringstream.
Outcome reference_scan(std::string_view data, std::int32_t count) {
    Outcome outcome{0, {}, false};
    if (count <= 0) return outcome;
    std::size_t at = 0;
    for (;;) {
        at = data.find_first_not_of(white_space, at);
        if (at == std::string_view::npos) return {data.size(), outcome.numbers, false};
        outcome.next = at;
        const std::size_t stop = data.find_first_of(white_space, at);
        if (stop == std::string_view::npos) return outcome;
        const std::string_view token = data.substr(at, stop - at);
        const std::string_view digits = token.substr(token[0] == '+' || token[0] == '-' ? 1 : 0);
        if (digits.empty() || digits.size() > 15 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return outcome;
        }
        std::istringstream in{std::string(token)};
        std::int32_t number = 0;
        in >> number;
        outcome.numbers.push_back(number);
        outcome.next = at = stop;
        if (in.fail()) {
            outcome.out_of_range = true;
            return outcome;
        }
        if (static_cast<std::int32_t>(outcome.numbers.size()) == count) return outcome;
    }
}

// What the padding before the data holds: digits, which must not count. A
// run of 16 would make a token at the start look too long, and a shorter
// run may instead look like its leading digits.
constexpr std::string_view paddings_before[] = {"9999999999999999", "9999999 99999999"};
static_assert(paddings_before[0].size() == scan::padding_before &&
              paddings_before[1].size() == scan::padding_before);

// The kernel on a copy of the data laid out as its contract asks: the
// padding before, NUL bytes after.
Outcome kernel_scan(scan::Level level, std::string_view data, std::int32_t count, std::string_view padding) {
    std::string buffer(padding);
    buffer += data;
    buffer.append(scan::padding_after, '\0');
    const char* const begin = buffer.data() + scan::padding_before;
    // Room for the count, or for no more numbers than every other byte and a
    // block's stores past them, zeroed as the program's storage is; and one
    // more that must stay untouched. Past the numbers made, 0 must stay.
    const std::size_t room =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), data.size() / 2 + 1 + 64);
    std::vector<std::int32_t> out(room + 1, 0);
    out[room] = 0x5EED;
    const scan::Scanned scanned = scan::scan_numbers(level, begin, begin + data.size(), out.data(), count);
    const auto past = out.begin() + scanned.made;
    if (out[room] != 0x5EED || std::any_of(past, out.end() - 1, [](std::int32_t n) { return n != 0; }))
        return {0, {}, true};  // wrote past the count, or left a number past those made
    out.resize(static_cast<std::size_t>(scanned.made));
    return {static_cast<std::size_t>(scanned.next - begin), out, scanned.out_of_range};
}

class KernelAtLevel : public AtEachLevel {
protected:
    // An empty string when the level agrees with the reference.
    std::string disagreement(std::string_view data, std::int32_t count = INT32_MAX) const {
        const Outcome expected = reference_scan(data, count);
        for (const std::string_view padding : paddings_before) {
            const Outcome actual = kernel_scan(GetParam(), data, count, padding);
            if (expected == actual) continue;
            return "data \"" + reader_reference::printable(data) + "\" after \"" + std::string(padding) +
                   "\", count " + std::to_string(count) + "\nexpected " + describe(expected) + "\nactual   " +
                   describe(actual);
        }
        return {};
    }
};

// Ordinary numbers after a case, over more than a block: the block where a
// token that crossed a block edge ends is then converted whole, not token
// by token as the last block of the data is.
constexpr std::string_view numbers_after =
    "1 22 333 4444 55555 -666666 7777777 +88888888 999999999 -1 2 -33 444 5555 66666 777777 8888888\n";
static_assert(numbers_after.size() > 64);

// Every token length from 1 to 20 digits, and tokens that span one block
// edge or more, with each sign form and leading zeros, starting at every
// offset across several blocks, followed by each white-space byte and more
// numbers, or by the end of the data. Where a token of 81 to 127 digits
// begins in one block and ends in the next, a level that loads a token's
// last 16 bytes and masks them by its length is at its mask's limit: such a
// token must still be refused as too long.
TEST_P(KernelAtLevel, AgreesOnEveryTokenShapeAtEveryOffset) {
    std::vector<int> lengths{63, 64, 65, 81, 95, 96, 112, 127, 130};
    for (int digits = 1; digits <= 20; ++digits) lengths.push_back(digits);
    for (const int digits : lengths) {
        for (const std::string_view sign : {"", "+", "-"}) {
            for (const bool leading_zeros : {false, true}) {
                std::string token(sign);
                for (int i = 0; i < digits; ++i) {
                    token += leading_zeros && i < digits / 2 ? '0' : static_cast<char>('1' + (i * 7) % 9);
                }
                for (std::size_t offset = 0; offset <= 130; ++offset) {
                    // Short numbers before it put the token at `offset`.
                    std::string prefix;
                    while (prefix.size() + 2 <= offset) prefix += "7 ";
                    prefix.resize(offset, ' ');
                    for (const char after : std::string(white_space) + '\0') {
                        std::string data = prefix + token;
                        if (after != '\0') data += std::string(1, after) + std::string(numbers_after);
                        const std::string found = disagreement(data);
                        ASSERT_EQ(found, "") << found;
                    }
                }
            }
        }
    }
}

// Blocks of numbers of at most 3 digits take a path of their own: a token
// of any length before them, ending anywhere across a block edge, leaves
// them a first token that began in the block before.
TEST_P(KernelAtLevel, AgreesOnShortNumbersAfterATokenOfAnyLength) {
    std::string short_numbers;
    for (int i = 0; short_numbers.size() < 200; ++i) {
        if (i % 5 == 0) short_numbers += '-';
        short_numbers += std::to_string(i * 37 % 1000);
        short_numbers += i % 7 == 0 ? '\t' : ' ';
    }
    for (int digits = 1; digits <= 17; ++digits) {
        for (const std::string_view sign : {"", "+", "-"}) {
            const std::string token = std::string(sign) + std::string(static_cast<std::size_t>(digits), '7');
            for (std::size_t offset = 0; offset <= 130; ++offset) {
                const std::string data = std::string(offset, ' ') + token + " " + short_numbers;
                const std::string found = disagreement(data);
                ASSERT_EQ(found, "") << found;
            }
        }
    }
}

// Stretches of short numbers (0 to 999) and of long ones (4 to 10 digits) in turn, of 1 to 17 blocks each, at
// several offsets: a level may take such stretches apart, and then goes from one kind to the other at every
// place in a block's run, with a long number across the block edge where it does. -2147483648 (beyond
// 2147483647, and in range) is among the long ones; after the stretches, a token too long, a number out of
// range or nothing, and then more stretches.
TEST_P(KernelAtLevel, AgreesWhereShortAndLongNumbersTakeTurns) {
    std::mt19937_64 generator(27);
    const auto stretch = [&](bool short_numbers, std::size_t blocks) {
        std::string text;
        while (text.size() < blocks * 64) {
            if (!short_numbers && generator() % 40 == 0) {
                text += "-2147483648 ";
                continue;
            }
            if (generator() % 4 == 0) text += '-';
            text +=
                std::to_string(short_numbers ? generator() % 1000 : 1000 + generator() % (2147483648 - 1000));
            text += generator() % 8 == 0 ? '\n' : ' ';
        }
        return text;
    };
    const std::size_t lengths[] = {1, 2, 3, 4, 5, 8, 9, 17};
    for (const std::size_t offset : {0, 21, 64, 197, 448}) {
        for (const std::string_view between : {"", "1234567890123456 ", "2147483648 "}) {
            std::string data(offset, ' ');
            for (const std::size_t short_blocks : lengths) {
                for (const std::size_t long_blocks : lengths)
                    data += stretch(true, short_blocks) + stretch(false, long_blocks);
            }
            data += std::string(between) + stretch(false, 3) + stretch(true, 3);
            const std::string found = disagreement(data);
            ASSERT_EQ(found, "") << found.substr(0, 2000);
        }
    }
}

// Values at and around both limits, and the largest common magnitudes.
TEST_P(KernelAtLevel, AgreesAtTheLimits) {
    const std::vector<std::string> values{
        "2147483646", "2147483647",      "2147483648",      "2147483649",         "4294967295",
        "4294967296", "999999999999999", "100000000000000", "000000002147483648", "00000000000000"};
    for (const std::string& value : values) {
        for (const std::string_view sign : {"", "+", "-"}) {
            for (std::size_t offset = 0; offset <= 70; ++offset) {
                const std::string data =
                    std::string(offset, ' ') + std::string(sign) + value + " " + std::string(numbers_after);
                const std::string found = disagreement(data);
                ASSERT_EQ(found, "") << found;
            }
        }
    }
}

// Every byte value in the middle of numbers, before and after them, at
// offsets across the first blocks.
TEST_P(KernelAtLevel, AgreesOnEveryStrayByte) {
    const std::string numbers = "12 -345 +6789 0 -2147483648 2147483647 55 66 77 88 99 11 22 33 44\n";
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < numbers.size(); ++at) {
            std::string data = numbers + numbers;
            data.insert(at + 17, 1, static_cast<char>(byte));
            const std::string found = disagreement(data);
            ASSERT_EQ(found, "") << found;
        }
    }
}

// A pattern that repeats every 16 bytes has the same byte at the same place
// of every 16-byte lane and 32-byte half, so a level that took one lane's
// or half's classification from another's would still agree on it. Each
// byte in turn, over three blocks and at every alignment, is replaced by a
// stray byte that makes its lane differ from the others (and leaves a lone
// '-' or '+' where it replaces a sign's digit).
TEST_P(KernelAtLevel, AgreesOnAStrayByteInARepeatedPattern) {
    const std::string_view period = "+234567 -890123 ";
    std::string pattern;
    while (pattern.size() < 192) pattern += period;
    for (std::size_t offset = 0; offset < period.size(); ++offset) {
        const std::string clean = std::string(offset, ' ') + pattern;
        for (std::size_t at = offset; at < clean.size(); ++at) {
            for (const char stray : {'x', ' ', '\n', '+', '-', '5'}) {
                if (clean[at] == stray) continue;
                std::string data = clean;
                data[at] = stray;
                const std::string found = disagreement(data);
                ASSERT_EQ(found, "") << found;
            }
        }
    }
}

// The count stops the kernel just after the last number asked for, among
// long numbers and short ones, whatever token would have come next: in the
// same block, not in the last, which always goes token by token.
TEST_P(KernelAtLevel, StopsAfterTheCount) {
    std::string long_numbers, short_numbers;
    for (int i = 0; i < 40; ++i)
        long_numbers += std::to_string(i * 1234567 - 9999999) + (i % 3 == 0 ? "\n" : "  ");
    for (int i = 0; i < 90; ++i) short_numbers += std::to_string(i * 37 % 1000 - 300) + ' ';
    for (const std::string& numbers : {long_numbers, short_numbers}) {
        for (const std::string_view after : {"", "2147483648 ", "1234567890123456 ", "1x "}) {
            const std::string data = numbers + std::string(after) + std::string(64, ' ') + "5\n";
            for (std::int32_t count = 0; count <= 93; ++count) {
                const std::string found = disagreement(data, count);
                ASSERT_EQ(found, "") << found;
            }
        }
    }
}

// Megabytes of numbers of every size, with the occasional oddity, in
// chunks that end anywhere.
TEST_P(KernelAtLevel, AgreesOnLongRandomInput) {
    std::mt19937_64 generator(2026);
    std::string data;
    while (data.size() < (std::size_t{4} << 20)) {
        const int bits = static_cast<int>(generator() % 33);
        const auto magnitude = bits == 0 ? 0 : generator() >> (64 - bits);
        if (generator() % 2 == 0) data += '-';
        data += std::to_string(magnitude);
        data += white_space[generator() % 6];
        if (generator() % 4096 == 0) data += "x ";
    }
    std::size_t begin = 0;
    while (begin < data.size()) {
        const std::size_t length = 1 + generator() % 300000;
        const std::string found = disagreement(std::string_view(data).substr(begin, length));
        ASSERT_EQ(found, "") << found.substr(0, 2000);
        begin += length;
    }
}

INSTANTIATE_AT_EACH_LEVEL(KernelAtLevel);

}  // namespace
