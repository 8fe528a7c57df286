// The tokens that end in a clean block, converted a group at a time by a level's instructions, with no
// branch on their lengths or signs: the level turns a group into magnitudes and signs, checks their digit
// counts and range at once and stores them; only a group with a magnitude beyond 2147483647 goes number
// by number through the rules every level shares (store_number).
//
// `Level` provides:
//   static constexpr int group_size;          // tokens a group, at most 8
//   static constexpr int numbers_a_store;     // numbers a group's store writes: its own and any past them
//   struct Group;                             // a group's magnitudes and signs, as the level holds them
//   struct Groups {                           // the groups of one block's tokens, in order
//       Groups(const char* block, const TokenList& tokens);
//       Group next();                         // past the last token, tokens that store nothing
//   };
//   static bool any_too_long(const Group&, int valid);          // more than 15 digits, of the first `valid`
//   static bool any_beyond_int32_max(const Group&, int valid);  // of its first `valid` tokens
//   static void store(const Group&, std::int32_t* at, int valid); // the first `valid`, all in range, and
//                                                                  // up to numbers_a_store of any
//   static Spilled spill(const Group&);       // magnitudes and signs in token order; always inline, or
//                                             // the group is kept in memory for the call
//
// A token's bytes are those of a clean block: an optional sign and digits, in all at most 80 bytes (a
// token from the block before that has run for more than 16 makes its block uncommon). White space is
// before each: a token at the start of the data, where the byte before may be anything, goes alone.
#pragma once

#include <cstdint>

#include "../token_loop.h"

namespace scan {
namespace {  // see token.h

// The tokens that end in a block, at least one. Offsets count from the
// block's first byte; in the masks, bit i is byte i.
struct TokenList {
    std::int64_t first_start;  // the first token's first byte: up to 16 before the block when it began there
    std::uint64_t later_starts;  // the other tokens' first bytes, and a token's that goes on past the block
    std::uint64_t ends;          // the white space just after each token
    std::uint64_t digits;        // the block's digits
    std::uint64_t minus;         // its minus signs
};

// The tokens of a list in order; past the last, tokens from 64 to 64,
// which have no bytes.
struct TokenCursor {
    std::int64_t next_start;
    std::uint64_t later_starts;
    std::uint64_t ends;

    // A token that goes on past the block is not one of them.
    explicit TokenCursor(const TokenList& tokens)
        : next_start(tokens.first_start),
          later_starts(tokens.later_starts & ((std::uint64_t{2} << highest_bit(tokens.ends)) - 1)),
          ends(tokens.ends) {}

    struct Token {
        std::int64_t start;
        std::int64_t stop;  // the white space after it
    };
    [[gnu::always_inline]] Token next() {
        const Token token{next_start, trailing_zeros(ends)};
        next_start = trailing_zeros(later_starts);
        later_starts &= later_starts - 1;
        ends &= ends - 1;
        return token;
    }
};

// A group's magnitudes in token order, and bit k set when token k is negative.
struct Spilled {
    std::uint64_t magnitude[8];
    unsigned negative;
};

// Stores the first `valid` numbers of a group one at a time, each checked
// for its range; returns the position of the first one out of range, stored
// as its limit, or `valid`.
[[gnu::cold, gnu::noinline]] inline int store_checking_each(const Spilled& spilled, std::int32_t* at,
                                                            int valid) {
    for (int k = 0; k < valid; ++k) {
        if (!store_number(at[k], ((spilled.negative >> k) & 1) != 0, spilled.magnitude[k])) return k;
    }
    return valid;
}

// The most tokens that end in a block: each is a byte and white space.
inline constexpr int most_tokens_a_block = 32;

// What convert_tokens returns when a group has a token of more than 15
// digits: nothing of it is stored. For a number out of range, it returns
// out_of_range_at - k for the group's token k, stored as its limit.
inline constexpr int too_long = -1;
inline constexpr int out_of_range_at = -2;

// Converts the `present` tokens of `tokens` and stores them from `at` on,
// where there is room for all of them, and returns how many there are,
// unless a group stops it (too_long, out_of_range_at).
template <class Level>
[[gnu::always_inline]] inline int convert_tokens(const char* block, const TokenList& tokens, int present,
                                                 std::int32_t* at) {
    typename Level::Groups groups(block, tokens);
    for (int first = 0; first < present; first += Level::group_size) {
        const typename Level::Group group = groups.next();
        const int valid = smaller(Level::group_size, present - first);
        if (Level::any_too_long(group, valid)) [[unlikely]]
            return too_long;
        if (Level::any_beyond_int32_max(group, valid)) [[unlikely]] {
            const int in_range = store_checking_each(Level::spill(group), at + first, valid);
            if (in_range < valid) return out_of_range_at - (first + in_range);
        } else {
            Level::store(group, at + first, valid);
        }
    }
    return present;
}

// Where token k (from 0) of a block's list ends: the white space after it,
// the block's k+1-th end.
inline int end_of_token(std::uint64_t ends, int k) {
    for (int i = 0; i < k; ++i) ends &= ends - 1;
    return trailing_zeros(ends);
}

// What the kernel returns when convert_tokens stopped in a block (`stop`), with `made` numbers stored
// before it; two fields of its TokenList, as the whole list would be kept in memory each block.
[[gnu::cold, gnu::noinline]] inline Scanned stopped_in_block(const char* block, std::int64_t first_start,
                                                             std::uint64_t ends, int stop, const char* end,
                                                             std::int32_t* out, std::int32_t count,
                                                             std::int32_t made) {
    // Token by token from the block's first token, storing its numbers
    // again, up to the one too long.
    if (stop == too_long) return scan_tokens(block + first_start, end, out, count, made);
    const int last = out_of_range_at - stop;
    return {block + end_of_token(ends, last), made + last + 1, true};
}

}  // namespace
}  // namespace scan
