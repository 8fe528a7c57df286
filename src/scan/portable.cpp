// The portable level: plain C++ for every processor, a token at a time with
// its bytes taken eight at a time in 64-bit words (swar.h). Where the next
// token starts hangs only on where this one's digits end, which the two
// words loaded at its start tell with a bit scan; the sign, the checks and
// the conversion are off that path. Only the choice between the two words
// branches on the token's length, and nothing on its sign.
#include "kernels.h"
#include "swar.h"

namespace scan {
namespace {

// What a byte is as the first of a token and as the one after its digits,
// for one table lookup each.
constexpr unsigned sign_byte = 1;    // '+' or '-': the digits start one byte later
constexpr unsigned minus_byte = 2;   // '-'
constexpr unsigned white_space = 4;  // is_space
constexpr unsigned edge_fits = 8;    // a sign or a digit first, white space after
struct ByteClasses {
    std::uint8_t as_first[256];
    std::uint8_t as_after[256];
};
constexpr ByteClasses byte_classes = [] {
    ByteClasses classes{};
    for (unsigned c = 0; c < 256; ++c) {
        const bool sign = c == '+' || c == '-';
        const bool space = white_space_table.of[c];
        classes.as_first[c] = static_cast<std::uint8_t>((sign ? sign_byte : 0U) | (c == '-' ? minus_byte : 0U) |
                                                        (space ? white_space : 0U) |
                                                        (sign || c - '0' <= 9 ? edge_fits : 0U));
        classes.as_after[c] = static_cast<std::uint8_t>(space ? edge_fits : 0U);
    }
    return classes;
}();
unsigned as_first(const char* p) { return byte_classes.as_first[static_cast<unsigned char>(*p)]; }
unsigned as_after(const char* p) { return byte_classes.as_after[static_cast<unsigned char>(*p)]; }

}  // namespace

Scanned scan_portable(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    std::int32_t* place = out;
    std::int32_t* const last_place = out + (count - 1);
    const auto made = [&] { return static_cast<std::int32_t>(place - out); };
    const char* start = next;
    for (;;) {
        // A common token is a sign and 1 to 15 digits: within the 16 bytes
        // at its start, which the padding after the data makes readable.
        // Byte 0 is the sign or a digit, or the token is uncommon: it is
        // left out of the search.
        const std::uint64_t first_stops = first_non_digit(word_at(start), ~std::uint64_t{0xFF});
        const std::uint64_t second_stops = first_non_digit(word_at(start + 8));
        const char* const stop = first_stops != 0 ? start + first_byte_marked(first_stops)
                                                  : start + 8 + first_byte_marked(second_stops);
        const unsigned lead = as_first(start);
        const auto digits = static_cast<unsigned>(stop - start) - (lead & sign_byte);
        // Both ends of the token in one test.
        const unsigned edges_fit = lead & as_after(stop) & edge_fits;
        if ((edges_fit == 0) | (digits - 1 >= max_short_digits)) [[unlikely]] {
            if ((lead & white_space) != 0) {
                do ++start;
                while (is_space(*start));  // the NUL padding stops this at the end
                continue;
            }
            if (start == end) return {end, made(), false};
            // No stop in 16 bytes: 16 digits are too many, and after a sign
            // and 15 the space test has refused a 17th byte that is a digit.
            if (edges_fit == 0 || digits == 0 || digits > max_common_digits) return {start, made(), false};
        }
        const std::uint64_t magnitude =
            digits <= max_short_digits ? value_of_short(stop, digits) : value_of_long(stop, digits);
        if (!store_number(*place, (lead & minus_byte) != 0, magnitude)) return {stop, made() + 1, true};
        if (place == last_place) return {stop, count, false};
        ++place;
        start = stop + 1;
    }
}

}  // namespace scan
