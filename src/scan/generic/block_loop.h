// The block algorithm every vector level shares, written once over a level's instructions (`Level`, one
// struct a unit): 64 bytes at a time, classified into masks of one bit a byte; the tokens' starts and ends
// marked; the block checked for anything uncommon; the tokens that end in it converted a group at a time
// (token_groups.h); and what the next block needs carried over: whether the last byte was white space or
// a leading sign, and where a token still open at the end began. Nothing else waits on the block before.
// A block whose tokens all have at most 3 digits takes the short path instead (short_tokens.h). A level
// whose test for that costs long numbers much has the loop run stretches of them without it.
//
// `Level` provides, besides what token_groups.h and short_tokens.h ask for:
//   static BlockMasks classify(const char* block);  // the 64 bytes at block
//   static constexpr bool long_numbers_apart;       // optional: stretches of long numbers run untested
#pragma once

#include <cstddef>
#include <cstdint>

#include "../token_loop.h"
#include "short_tokens.h"
#include "token_groups.h"

namespace scan {
namespace {  // see token.h

// A block's bytes by their class: in each mask, bit i for byte i.
struct BlockMasks {
    std::uint64_t white;
    std::uint64_t digits;
    std::uint64_t signs;  // '+' or '-'
    std::uint64_t minus;  // '-', for the levels that take the sign from it
};

// What one block passes to the next.
struct FromPreviousBlock {
    std::uint64_t ended_white;      // 1 when its last byte was white space, or when there is none
    std::uint64_t ended_with_sign;  // 1 when its last byte was a token's leading sign
    std::int64_t open_start;        // where the token it ended in began, from the next block's start; else 0
};

// Where a block's tokens lie: in each mask, bit i for byte i.
struct TokenMarks {
    std::uint64_t token_bytes;    // every byte that is no white space
    std::uint64_t starts;         // the first byte of each token
    std::uint64_t ends;           // the white space just after each token
    std::uint64_t leading_signs;  // a sign that starts its token
};

[[gnu::always_inline]] inline TokenMarks token_marks(const BlockMasks& masks,
                                                     const FromPreviousBlock& previous) {
    const std::uint64_t token_bytes = ~masks.white;
    const std::uint64_t starts = token_bytes & ((masks.white << 1) | previous.ended_white);
    return {token_bytes, starts, masks.white & ((token_bytes << 1) | (previous.ended_white ^ 1)),
            masks.signs & starts};
}

// Whether the block holds a byte that is neither white space, a digit nor a sign that starts its token, a
// sign with no digit behind it, or a token from the block before that has run for more than 16 bytes. (A
// sign in the last byte has its digit checked in the next block.) Each of these makes a token that the
// token-by-token loop refuses; the padding after the data is NUL, so a block that reaches past the data
// is always uncommon. A token of more than 15 digits is found as its group is converted.
[[gnu::always_inline]] inline bool uncommon(const BlockMasks& masks, const TokenMarks& marks,
                                            const FromPreviousBlock& previous) {
    const std::uint64_t digit_after = (masks.digits >> 1) | (std::uint64_t{1} << 63);
    return ((marks.token_bytes & ~masks.digits & ~marks.leading_signs) |
            (marks.leading_signs & ~digit_after) | (previous.ended_with_sign & ~masks.digits) |
            static_cast<std::uint64_t>(previous.open_start < -16)) != 0;
}

// The tokens that end in a block with at least one end: the first is the
// token left open by the block before when there is one, or else the
// block's first.
[[gnu::always_inline]] inline TokenList tokens_ending_in(const BlockMasks& masks, const TokenMarks& marks,
                                                         const FromPreviousBlock& previous) {
    // Without an open token, the block's first start is the first token's.
    const std::uint64_t later_starts = marks.starts & (marks.starts - previous.ended_white);
    const std::int64_t first_start =
        previous.ended_white != 0 ? trailing_zeros(marks.starts) : previous.open_start;
    return {first_start, later_starts, marks.ends, masks.digits, masks.minus};
}

// What the next block needs of this one. A block that ends in a token holds
// its start, unless the block is all one token, which is then too long.
[[gnu::always_inline]] inline FromPreviousBlock carried_over(const BlockMasks& masks, const TokenMarks& marks,
                                                             const FromPreviousBlock& previous) {
    const std::uint64_t ended_white = masks.white >> 63;
    const std::int64_t open_start =
        marks.starts != 0 ? highest_bit(marks.starts) - std::int64_t{64} : previous.open_start - 64;
    return {ended_white, marks.leading_signs >> 63, ended_white != 0 ? 0 : open_start};
}

// How far ahead of the block in hand to ask for the input: a read's buffer
// is mostly in the cache already, but input from memory is not.
// AVX-512, 110 MB from memory (Intel Xeon): 1.2 GB/s without, 4.2 with 4 KiB; 1 and 8 KiB less.
inline constexpr int prefetch_distance = 4096;

// The most numbers a block's stores write from the block's first: its last group, whole, after the
// groups before it, on the path of either kind.
template <class Level>
inline constexpr std::int64_t most_written_a_block = [] {
    const auto reach = [](int group, int store) { return (most_tokens_a_block - 1) / group * group + store; };
    const int general = reach(Level::group_size, Level::numbers_a_store);
    const int short_path = reach(Level::short_group_size, Level::short_group_size);
    return std::int64_t{general < short_path ? short_path : general};
}();

// Sets the numbers from `made` up to `written` to 0: a level's stores may write whole registers past the
// last number, which the numbers after it overwrite unless the kernel stops there. No store reaches
// further than a block's from the numbers made before the block.
inline void clear_past(std::int32_t* out, std::int32_t made, std::int64_t written) {
    for (std::int64_t k = made; k < written; ++k) out[k] = 0;
}

// Converts a clean block's `present` tokens from `at` on: how many, or where a group stopped
// (convert_tokens).
template <class Level>
[[gnu::always_inline]] inline int convert_block(const char* block, const TokenList& tokens, int present,
                                                std::int32_t* at) {
    if (all_short(tokens.digits, tokens)) return convert_short_tokens<Level>(block, tokens, present, at);
    return convert_tokens<Level>(block, tokens, present, at);
}

// Copies `n` numbers, at most a block's, one at a time: the compiler would make the loop a call of the C
// library's memcpy, which chooses its code by the processor, and then a level would run other
// instructions on each processor, and its traces (bench/estimate.py) would differ.
inline void copy_numbers(const std::int32_t* from, int n, std::int32_t* to) {
    for (int k = 0; k < n; ++k) {
        asm("" : "+r"(k));  // not a pattern the compiler turns into a call
        to[k] = from[k];
    }
}

// Where the kernel goes on after the blocks it took: token by token from the first token that has not
// ended, up to the one that made a block uncommon, or to the count; or nothing is left.
inline Scanned after_the_blocks(const char* block, const char* end, const FromPreviousBlock& previous,
                                std::int32_t* out, std::int32_t count, std::int32_t made) {
    if (block < end) return scan_tokens(block + previous.open_start, end, out, count, made);
    return {previous.ended_white != 0 ? end : block + previous.open_start, made, false};
}

// The blocks after the last whole block whose stores fit in the count: each converted into a block's
// worth of room of its own, and as many of its numbers kept as the count takes. A token past the count is
// never read, however it would have ended. Out of the loop of the many blocks before, so that neither
// costs the other registers; what the block before passes comes field by field, as a structure of three
// would be passed in memory, and kept there through that loop.
template <class Level>
[[gnu::noinline, gnu::flatten]] Scanned blocks_near_the_count(const char* block, const char* end,
                                                              std::uint64_t ended_white,
                                                              std::uint64_t ended_with_sign,
                                                              std::int64_t open_start, std::int32_t* out,
                                                              std::int32_t count, std::int32_t made) {
    FromPreviousBlock previous{ended_white, ended_with_sign, open_start};
    std::int32_t room[most_written_a_block<Level>];
    while (block < end) {
        const BlockMasks masks = Level::classify(block);
        const TokenMarks marks = token_marks(masks, previous);
        if (uncommon(masks, marks, previous)) break;
        const FromPreviousBlock following = carried_over(masks, marks, previous);
        if (marks.ends != 0) {
            const TokenList tokens = tokens_ending_in(masks, marks, previous);
            const int converted = convert_block<Level>(block, tokens, count_ones(marks.ends), room);
            if (converted == too_long)
                return stopped_in_block(block, tokens.first_start, tokens.ends, converted, end, out, count,
                                        made);
            // The numbers before one out of range, and that one, stored as its limit.
            const bool out_of_range = converted < 0;
            const int stored = out_of_range ? out_of_range_at - converted + 1 : converted;
            const int wanted = count - made;
            const int kept = smaller(stored, wanted);
            copy_numbers(room, kept, out + made);
            made += kept;
            if (out_of_range || kept == wanted)
                return {block + end_of_token(tokens.ends, kept - 1), made, out_of_range && stored <= wanted};
        }
        previous = following;
        block += 64;
    }
    return after_the_blocks(block, end, previous, out, count, made);
}

// Where the block loop stands: what one stretch of it hands to the next.
struct LoopState {
    const char* block;
    FromPreviousBlock previous;
    std::int32_t* at;
    // While a whole block's numbers, and what the level's stores write past them, fit in the count.
    std::int64_t room_beyond_a_block;
};

// Which path a stretch of the block loop gives each block, and when it ends before the loop does.
enum class Stretch {
    each_block_tested,    // the short path where a block passes its test; to the loop's end
    until_long_numbers,   // the same, up to the fourth block of long numbers in a row
    until_short_numbers,  // the general path, untested, up to a short block among those tested
};

// What ended a stretch: the next is of the other kind, the block loop is over (out of room or data, or
// at an uncommon block), or a group stopped in a block (`stopped` holds the kernel's result).
enum class StretchEnd { other_kind, loop_over, stopped };

// A stretch of long numbers tests one block in 8 (by its address) for the short path: a stretch of short
// numbers waits at most 7 blocks for it, and the long ones pay an eighth of the test. A stretch of short
// numbers gives way after 4 blocks of long numbers in a row, so that a long number here and there does
// not end it. Neither is tuned: the kernel benchmark's inputs, all of one kind or mixed in every block,
// run in one kind of stretch whatever the two are.
inline constexpr std::uintptr_t tested_block_bits = 7 * 64;
inline constexpr int long_blocks_to_give_way = 4;
// Nor does a stretch of short numbers give way with less than 64 blocks left: the hand-over cost the
// avx512 level 6% at 16 blocks (random int32, 1 KiB), and the stretches gain it 2 to 5% at 2048 (128
// KiB); 64 is a guess between the two.
inline constexpr std::ptrdiff_t least_left_to_give_way = 64 * 64;

// The blocks of one stretch, from where `state` stands, which it leaves where the next begins.
template <class Level, Stretch Kind>
[[gnu::always_inline]] inline StretchEnd blocks_of_a_stretch(LoopState& state, const char* end,
                                                             std::int32_t* out, std::int32_t count,
                                                             Scanned& stopped) {
    const char* block = state.block;
    FromPreviousBlock previous = state.previous;
    std::int32_t* at = state.at;
    std::int64_t room_beyond_a_block = state.room_beyond_a_block;
    int long_in_a_row = 0;
    StretchEnd ended = StretchEnd::loop_over;
    BlockMasks masks = Level::classify(block);
    while (block < end && room_beyond_a_block >= 0) {
        // Only inside the data: a pointer past the allocation may not be formed.
        if (end - block > prefetch_distance) __builtin_prefetch(block + prefetch_distance);
        // A block ahead, so that its loads wait on nothing: past the data,
        // the padding, classified and never used.
        const BlockMasks masks_after = Level::classify(end - block > 64 ? block + 64 : end);
        const TokenMarks marks = token_marks(masks, previous);
        if (uncommon(masks, marks, previous)) [[unlikely]]
            break;
        const FromPreviousBlock following = carried_over(masks, marks, previous);
        if (marks.ends != 0) {
            const TokenList tokens = tokens_ending_in(masks, marks, previous);
            const int present = count_ones(marks.ends);
            int converted;
            if constexpr (Kind == Stretch::until_short_numbers) {
                if ((reinterpret_cast<std::uintptr_t>(block) & tested_block_bits) == 0) [[unlikely]] {
                    // Without it the compiler makes the short path's test for every block, and
                    // branches once on both.
                    asm volatile("");
                    if (all_short(tokens.digits, tokens)) {
                        ended = StretchEnd::other_kind;
                        break;
                    }
                }
                converted = convert_tokens<Level>(block, tokens, present, at);
            } else if constexpr (Kind == Stretch::each_block_tested) {
                converted = convert_block<Level>(block, tokens, present, at);
            } else if (all_short(tokens.digits, tokens)) {
                converted = convert_short_tokens<Level>(block, tokens, present, at);
                long_in_a_row = 0;
            } else {
                converted = convert_tokens<Level>(block, tokens, present, at);
                ++long_in_a_row;
            }
            if (converted < 0) [[unlikely]] {
                stopped = stopped_in_block(block, tokens.first_start, tokens.ends, converted, end, out, count,
                                           static_cast<std::int32_t>(at - out));
                return StretchEnd::stopped;
            }
            at += converted;
            room_beyond_a_block -= converted;
        }
        previous = following;
        masks = masks_after;
        block += 64;
        if constexpr (Kind == Stretch::until_long_numbers) {
            if (long_in_a_row >= long_blocks_to_give_way && end - block >= least_left_to_give_way) {
                ended = StretchEnd::other_kind;
                break;
            }
        }
    }
    state = {block, previous, at, room_beyond_a_block};
    return ended;
}

// A stretch of its own, out of line: each kind's loop holds only its own path's registers.
template <class Level, Stretch Kind>
[[gnu::noinline]] StretchEnd stretch_apart(LoopState& state, const char* end, std::int32_t* out,
                                           std::int32_t count, Scanned& stopped) {
    return blocks_of_a_stretch<Level, Kind>(state, end, out, count, stopped);
}

// Whether the level runs stretches of long numbers without the short path's test
// (`Level::long_numbers_apart`); every block is tested where it does not say.
template <class Level>
inline constexpr bool long_numbers_apart = [] {
    if constexpr (requires { Level::long_numbers_apart; }) return Level::long_numbers_apart;
    return false;
}();

template <class Level>
[[gnu::always_inline]] inline Scanned blocks_from(const char* block, const char* end, std::int32_t* out,
                                                  std::int32_t count, std::int32_t* at) {
    // Where an extraction begins: as after white space.
    LoopState state{block, {1, 0, 0}, at, std::int64_t{count} - (at - out) - most_written_a_block<Level>};
    Scanned stopped{};
    StretchEnd ended;
    if constexpr (long_numbers_apart<Level>) {
        bool short_numbers = true;
        do {
            ended = short_numbers
                        ? stretch_apart<Level, Stretch::until_long_numbers>(state, end, out, count, stopped)
                        : stretch_apart<Level, Stretch::until_short_numbers>(state, end, out, count, stopped);
            short_numbers = !short_numbers;
        } while (ended == StretchEnd::other_kind);
    } else {
        ended = blocks_of_a_stretch<Level, Stretch::each_block_tested>(state, end, out, count, stopped);
    }
    if (ended == StretchEnd::stopped) return stopped;
    const auto made = static_cast<std::int32_t>(state.at - out);
    const FromPreviousBlock& previous = state.previous;
    // The loop stops before an uncommon block with room left.
    if (state.block < end && state.room_beyond_a_block < 0)
        return blocks_near_the_count<Level>(state.block, end, previous.ended_white, previous.ended_with_sign,
                                            previous.open_start, out, count, made);
    return after_the_blocks(state.block, end, previous, out, count, made);
}

template <class Level>
inline Scanned scan_blocks(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    if (count <= 0) return {next, 0, false};
    const char* block = next;
    std::int32_t* at = out;
    if (!is_space(*next)) {
        // The byte before the first token may be anything: it goes alone.
        const Scanned first = scan_tokens(next, end, out, 1, 0);
        if (first.made == 0 || first.out_of_range || count == 1) return first;
        block = first.next;
        ++at;
    }
    const Scanned scanned = blocks_from<Level>(block, end, out, count, at);
    clear_past(out, scanned.made, smaller(std::int64_t{count}, scanned.made + most_written_a_block<Level>));
    return scanned;
}

}  // namespace
}  // namespace scan
