// The portable level: plain C++ for every processor, a token at a time with
// its bytes taken eight at a time in 64-bit words (swar.h). Where the next
// token starts hangs only on where this one's digits end, which two words
// loaded at its start tell with a bit scan; the conversion is off that
// path, and the sign costs no branch.
#include "kernels.h"
#include "swar.h"

namespace scan {

Scanned scan_portable(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    std::int32_t made = 0;
    const char* start = next;
    for (;;) {
        while (is_space(*start)) ++start;  // the NUL padding stops this at the end
        if (start == end) return {end, made, false};
        // A common token is a sign and 1 to 15 digits: within the 16 bytes
        // at its start, which the padding after the data makes readable.
        const std::uint64_t first = word_at(start);
        const std::uint64_t second = word_at(start + 8);
        const auto lead = static_cast<unsigned>(first & 0xFF);
        const unsigned negative = lead == '-';
        const unsigned sign = negative | (lead == '+');
        // Byte 0's own mark is left out: it is the sign or a digit, or the
        // token is uncommon, which is checked off the path to the next
        // token.
        const std::uint64_t first_stops = non_digits(first) & ~std::uint64_t{0x80};
        const std::uint64_t second_stops = non_digits(second);
        // Where the digits stop: the byte that must be white space. Past the
        // two words only a sign and 15 digits are common.
        unsigned stop;
        if (first_stops != 0) {
            stop = static_cast<unsigned>(trailing_zeros(first_stops)) / 8;
        } else if (second_stops != 0) {
            stop = 8 + static_cast<unsigned>(trailing_zeros(second_stops)) / 8;
        } else if (sign != 0 && !is_digit(start[16])) [[unlikely]] {
            stop = 16;
        } else {
            return {start, made, false};  // 16 digits or more
        }
        const unsigned digits = stop - sign;
        const char* const after = start + stop;
        // One test of all three, so that the sign, which varies from token
        // to token, costs no branch of its own.
        const unsigned lead_taken = sign | static_cast<unsigned>(lead - unsigned{'0'} <= 9);
        if ((lead_taken == 0) | (digits == 0) | !is_space(*after)) {
            return {start, made, false};
        }
        if (!store_number(out[made++], negative != 0, value_of_digits(after, digits))) {
            return {after, made, true};
        }
        if (made == count) return {after, made, false};
        start = after + 1;
    }
}

}  // namespace scan
