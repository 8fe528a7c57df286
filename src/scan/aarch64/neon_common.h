// What both 64-bit ARM levels share: Advanced SIMD, which every AArch64
// processor has, in the shared block algorithm (generic/block_loop.h). A
// block is four 16-byte registers; the tokens that end in it go six at a
// time, or eight at a time on the short path. The levels differ in one step
// of the short path: with the dot product (the neon_dotprod level), one
// instruction multiplies a word's bytes by their weights and adds them.
//
// A byte's class is a table lookup by its low four bits and a comparison;
// a class's 64-bit mask is its bytes ANDed with bit weights and added
// pairwise. A token's digits are counted from the digit mask by one count
// of leading zeros, and its sign is the byte before them. Each token is
// loaded as the 16 bytes that end with it and multiplied by weights 10 and 1
// from a table row for its count of digits, 0 before them; there is no
// 64-bit multiply in a lane, so pairwise additions and widening multiplies
// make two octets a token, and the number modulo 2^32 is the high octet
// times 10^8 plus the low.
#pragma once

#if !defined(__ARM_NEON)
#error "this unit is built for Advanced SIMD"
#endif
#include <arm_acle.h>
#include <arm_neon.h>

#include <cstring>

#include "../generic/block_loop.h"

namespace scan {
namespace {  // see token.h

constexpr auto tables = [] {
    struct Tables {
        std::uint8_t bit_of_byte[16];  // bit i for byte i of an 8-byte half
        // The bytes a byte's low four bits name: ' ' and \t to \r; '+' and
        // '-'. Each other entry differs from every byte of its low four bits.
        std::uint8_t white_space[16];
        std::uint8_t signs[16];
        // Row d: the weights of a token of d digits (0 to 80) at the end of 16 bytes.
        std::uint8_t digit_weights[81][16];
        std::uint32_t negative_lanes[16][4];  // row b: all ones in lane i where bit i of b is set
        // Row v: of a group's numbers in two registers, the bytes of the last
        // four of the first v (4 to 6).
        std::uint8_t last_four[7][16];
    } t{};
    for (int i = 0; i < 16; ++i) t.bit_of_byte[i] = static_cast<std::uint8_t>(1 << (i % 8));
    t.white_space[0] = ' ';
    for (const unsigned char c : {'\t', '\n', '\v', '\f', '\r'}) t.white_space[c] = c;
    t.signs[0] = 1;
    t.signs['+' % 16] = '+';
    t.signs['-' % 16] = '-';
    for (int digits = 0; digits <= 80; ++digits) {
        for (int byte = 16 - smaller(digits, 16); byte < 16; ++byte)
            t.digit_weights[digits][byte] = byte % 2 == 0 ? 10 : 1;
    }
    for (int bits = 0; bits < 16; ++bits) {
        for (int lane = 0; lane < 4; ++lane) t.negative_lanes[bits][lane] = (bits >> lane & 1) != 0 ? ~0U : 0;
    }
    for (int valid = 4; valid <= 6; ++valid) {
        for (int byte = 0; byte < 16; ++byte)
            t.last_four[valid][byte] = static_cast<std::uint8_t>(4 * valid - 16 + byte);
    }
    return t;
}();

uint8x16_t load(const void* p) { return vld1q_u8(static_cast<const std::uint8_t*>(p)); }

// Two classes of a block's bytes, each four registers of 0xFF or 0 a byte,
// as 64-bit masks, bit i for byte i: three pairwise additions of each
// byte's bit sum the bits of eight bytes into one.
std::uint64_t masks_of(const uint8x16_t (&first)[4], const uint8x16_t (&second)[4],
                       std::uint64_t& second_mask) {
    const uint8x16_t bits = load(tables.bit_of_byte);
    const auto sum_of = [&](const uint8x16_t(&bytes)[4]) {
        return vpaddq_u8(vpaddq_u8(vandq_u8(bytes[0], bits), vandq_u8(bytes[1], bits)),
                         vpaddq_u8(vandq_u8(bytes[2], bits), vandq_u8(bytes[3], bits)));
    };
    const uint64x2_t both = vreinterpretq_u64_u8(vpaddq_u8(sum_of(first), sum_of(second)));
    second_mask = vgetq_lane_u64(both, 1);
    return vgetq_lane_u64(both, 0);
}

// A token's digits times their weights, its count of digits and its sign.
struct WeighedToken {
    uint8x16_t products;
    int digits;
    unsigned negative;
};

// Two tokens' products to four octets: the high and the low eight digits of
// the first, then of the second.
uint32x4_t octets_of(const WeighedToken& first, const WeighedToken& second) {
    const uint8x16_t pairs = vpaddq_u8(first.products, second.products);    // 0 to 99
    const uint8x8_t hundred_one = vreinterpret_u8_u16(vdup_n_u16(0x0164));  // 100, 1
    const uint16x8_t quads =
        vpaddq_u16(vmull_u8(vget_low_u8(pairs), hundred_one),
                   vmull_high_u8(pairs, vcombine_u8(hundred_one, hundred_one)));       // 0 to 9999
    const uint16x4_t ten_thousand_one = vreinterpret_u16_u32(vdup_n_u32(0x00012710));  // 10000, 1
    return vpaddq_u32(vmull_u16(vget_low_u16(quads), ten_thousand_one),
                      vmull_high_u16(quads, vcombine_u16(ten_thousand_one, ten_thousand_one)));
}

// The 4 bytes at p as a 32-bit word, the first lowest.
std::uint32_t word_at(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// A constant of the short path made where it is used, not kept in a
// register across the block loop: on the model of Neoverse N1 and V1, the
// general path's long numbers take 1 to 3 % fewer cycles so.
template <class Vector>
Vector made_here(Vector constant) {
    asm("" : "+w"(constant));
    return constant;
}

// Four short tokens' words (short_tokens.h), each 32-bit lane the 4 bytes
// that end with a token's last digit, to their numbers.
int32x4_t short_numbers(uint32x4_t words) {
    const uint8x16_t bytes = vreinterpretq_u8_u32(words);
    const uint8x16_t values = vsubq_u8(bytes, made_here(vdupq_n_u8('0')));
    const uint32x4_t digits = vreinterpretq_u32_u8(vcltq_u8(values, made_here(vdupq_n_u8(10))));
    // A byte is a digit of the run when the bytes above it in its lane are:
    // each lane shifted down by one byte and by two, ones shifted in.
    const uint32x4_t ones = made_here(vdupq_n_u32(~0U));
    const uint32x4_t run =
        vandq_u32(digits, vandq_u32(vsriq_n_u32(ones, digits, 8), vsriq_n_u32(ones, digits, 16)));
    const uint8x16_t kept = vandq_u8(values, vreinterpretq_u8_u32(run));
    const uint8x16_t weights = made_here(vreinterpretq_u8_u32(vdupq_n_u32(0x010A6400)));  // 0, 100, 10, 1
#if defined(__ARM_FEATURE_DOTPROD)
    const uint32x4_t magnitudes = vdotq_u32(vdupq_n_u32(0), kept, weights);
#else
    const uint32x4_t magnitudes =
        vpaddlq_u16(vpaddq_u16(vmull_u8(vget_low_u8(kept), vget_low_u8(weights)), vmull_high_u8(kept, weights)));
#endif
    // The sign is the byte below the run.
    const uint32x4_t minus =
        vandq_u32(vreinterpretq_u32_u8(vceqq_u8(bytes, made_here(vdupq_n_u8('-')))), vshrq_n_u32(run, 8));
    const uint32x4_t negative = vtstq_u32(minus, minus);
    return vreinterpretq_s32_u32(vsubq_u32(veorq_u32(magnitudes, negative), negative));
}

struct Neon {
    // No minus signs: a token's sign is the byte before its digits.
    static BlockMasks classify(const char* block) {
        uint8x16_t white[4], digits[4], signs[4];
        for (int i = 0; i < 4; ++i) {
            const uint8x16_t bytes = load(block + 16 * i);
            const uint8x16_t low = vandq_u8(bytes, vdupq_n_u8(0x0F));
            white[i] = vceqq_u8(vqtbl1q_u8(load(tables.white_space), low), bytes);
            signs[i] = vceqq_u8(vqtbl1q_u8(load(tables.signs), low), bytes);
            digits[i] = vcltq_u8(vsubq_u8(bytes, vdupq_n_u8('0')), vdupq_n_u8(10));
        }
        BlockMasks masks{};
        std::uint64_t again;
        masks.white = masks_of(white, digits, masks.digits);
        masks.signs = masks_of(signs, signs, again);
        return masks;
    }

    // Tokens converted at once: three pairs, which for random 32-bit
    // numbers (five or six a block) is one group a block.
    static constexpr int group_size = 6;
    static constexpr int numbers_a_store = 6;  // exactly the valid ones, by stores that overlap

    // Tokens 0 to 3 in the first registers, 4 and 5 in lanes 0 and 1 of the second.
    struct Group {
        uint32x4_t high[2];  // the high octets: the digits before the last eight
        uint32x4_t low[2];
        uint32x4_t negative[2];  // all ones in a negative number's lane
        int digit_bits;          // the counts of digits ORed: 16 or more only for 16 or more
    };

    struct Groups {
        const char* windows;  // 16 bytes before the block: a token's window starts at its end
        // The ends, bit 63 for byte 0: the next end is the leading zeros, 64 past the last.
        std::uint64_t reversed_ends;
        // The bytes that are no digits, and byte 63 (at which no token ends):
        // shifted to end at a token's end, the leading zeros are its digits,
        // for every token but the first, which may have begun before the block.
        std::uint64_t no_digits;
        int first_digits;
        bool first_negative;
        bool first_group = true;

        Groups(const char* block, const TokenList& list)
            : windows(block - 16),
              reversed_ends(__rbitll(list.ends)),
              no_digits(~list.digits | std::uint64_t{1} << 63),
              // The list has an end: the first is the reversed ends' leading zeros.
              first_digits(__builtin_clzll(reversed_ends) - static_cast<int>(list.first_start) -
                           (block[list.first_start] == '-' || block[list.first_start] == '+')),
              first_negative(block[list.first_start] == '-') {}

        WeighedToken next_token(bool first_of_block) {
            const int end = leading_zeros(reversed_ends);
            reversed_ends &= ~(std::uint64_t{1} << 63 >> (end & 63));
            const int digits = first_of_block ? first_digits : leading_zeros(no_digits << ((64 - end) & 63));
            // Other bytes than the digits are weighed 0; the byte before them is the sign.
            return {
                vmulq_u8(vsubq_u8(load(windows + end), vdupq_n_u8('0')), load(tables.digit_weights[digits])),
                digits, first_of_block ? first_negative : windows[end - digits + 15] == '-'};
        }

        Group next() {
            const WeighedToken token0 = next_token(first_group);
            const WeighedToken token1 = next_token(false);
            const WeighedToken token2 = next_token(false);
            const WeighedToken token3 = next_token(false);
            const WeighedToken token4 = next_token(false);
            const WeighedToken token5 = next_token(false);
            first_group = false;
            const uint32x4_t octets01 = octets_of(token0, token1);
            const uint32x4_t octets23 = octets_of(token2, token3);
            const uint32x4_t octets45 = octets_of(token4, token5);
            const unsigned first_four =
                token0.negative | token1.negative << 1 | token2.negative << 2 | token3.negative << 3;
            const unsigned last_two = token4.negative | token5.negative << 1;
            return {
                {vuzp1q_u32(octets01, octets23), vuzp1q_u32(octets45, octets45)},
                {vuzp2q_u32(octets01, octets23), vuzp2q_u32(octets45, octets45)},
                {vld1q_u32(tables.negative_lanes[first_four]), vld1q_u32(tables.negative_lanes[last_two])},
                token0.digits | token1.digits | token2.digits | token3.digits | token4.digits |
                    token5.digits};
        }
    };

    static bool any_too_long(const Group& group, int) { return group.digit_bits > int{max_common_digits}; }

    // The numbers modulo 2^32.
    static uint32x4_t values_of(const Group& group, int half) {
        return vmlaq_n_u32(group.low[half], group.high[half], 100000000);
    }

    // With no more than 21 high, a magnitude has not wrapped; beyond
    // 2147483647 it is out of range unless negative, and rare either way.
    static bool any_beyond_int32_max(const Group& group, int) {
        const auto beyond = [&](int half) {
            return vorrq_u32(vcgtq_u32(group.high[half], vdupq_n_u32(21)),
                             vcgtq_u32(values_of(group, half), vdupq_n_u32(2147483647)));
        };
        return vmaxvq_u32(vorrq_u32(beyond(0), beyond(1))) != 0;
    }

    // Exactly the first `valid`: four, then the four that end them; or two,
    // then the two that end them.
    static void store(const Group& group, std::int32_t* at, int valid) {
        const uint32x4_t first =
            vsubq_u32(veorq_u32(values_of(group, 0), group.negative[0]), group.negative[0]);
        const uint32x4_t last =
            vsubq_u32(veorq_u32(values_of(group, 1), group.negative[1]), group.negative[1]);
        if (valid >= 4) [[likely]] {
            const uint8x16x2_t both{{vreinterpretq_u8_u32(first), vreinterpretq_u8_u32(last)}};
            vst1q_s32(at, vreinterpretq_s32_u32(first));
            vst1q_s32(at + valid - 4, vreinterpretq_s32_u8(vqtbl2q_u8(both, load(tables.last_four[valid]))));
        } else if (valid >= 2) {
            vst1_s32(at, vreinterpret_s32_u32(vget_low_u32(first)));
            vst1_s32(at + valid - 2,
                     vreinterpret_s32_u32(vget_low_u32(valid == 3 ? vextq_u32(first, first, 1) : first)));
        } else {
            vst1q_lane_s32(at, vreinterpretq_s32_u32(first), 0);
        }
    }

    static constexpr int short_group_size = 8;

    struct ShortGroups : EndWords {
        using EndWords::EndWords;

        // One statement a word: the order of the operands of `|` is not the order they are read in.
        uint32x4_t next_four() {
            const std::uint64_t word0 = word_at(next_word());
            const std::uint64_t word1 = word_at(next_word());
            const std::uint64_t word2 = word_at(next_word());
            const std::uint64_t word3 = word_at(next_word());
            return vreinterpretq_u32_u64(
                vcombine_u64(vcreate_u64(word0 | word1 << 32), vcreate_u64(word2 | word3 << 32)));
        }
        void store_next(std::int32_t* at) {
            vst1q_s32(at, short_numbers(next_four()));
            vst1q_s32(at + 4, short_numbers(next_four()));
        }
    };

    // Through stores of its own: a group's registers read by index would
    // keep every group in memory.
    [[gnu::always_inline]] static Spilled spill(const Group& group) {
        std::uint32_t high[8], low[8], negative[8];
        for (int half = 0; half < 2; ++half) {
            vst1q_u32(high + 4 * half, group.high[half]);
            vst1q_u32(low + 4 * half, group.low[half]);
            vst1q_u32(negative + 4 * half, group.negative[half]);
        }
        Spilled spilled{};
        for (int k = 0; k < group_size; ++k) {
            spilled.magnitude[k] = high[k] * std::uint64_t{100000000} + low[k];
            spilled.negative |= (negative[k] & 1U) << k;
        }
        return spilled;
    }
};

}  // namespace
}  // namespace scan
