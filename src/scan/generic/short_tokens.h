// The short path: a clean block whose tokens all have at most 3 digits, the common case of ages, counts,
// scores and readings. Each token is the 4 bytes that end with its last digit, its digits and the byte
// before them (and, for fewer than 3 digits, bytes before that); a level gathers those words, a whole
// register of them at once, and turns each into its number without a branch:
//   - subtract '0'; the digits are the bytes from the last one down to the first that is no digit;
//   - clear the other bytes, and multiply-add by 100, 10 and 1;
//   - negate where the byte below the digits is '-'.
// No length or range check is needed: 3 digits make at most 999.
//
// `Level` provides:
//   static constexpr int short_group_size;            // tokens a group
//   struct ShortGroups {                               // the words of one block's tokens, in order
//       ShortGroups(const char* block, const TokenList& tokens);
//       void store_next(std::int32_t* at);             // the next group's numbers: all short_group_size of
//   };                                                 // them, those past the last token included
#pragma once

#include <cstdint>

#include "token_groups.h"

namespace scan {
namespace {  // see token.h

// Whether every token that ends in a block has at most 3 digits: no run of
// 4 digits in the block's digit mask, and a first token that began in the
// block before (and may have had digits there) of at most 3 bytes.
[[gnu::always_inline]] inline bool all_short(std::uint64_t digits, const TokenList& tokens) {
    const std::uint64_t pairs = digits & (digits >> 1);
    return (pairs & (pairs >> 2)) == 0 &&
           (tokens.first_start >= 0 || trailing_zeros(tokens.ends) - tokens.first_start <= 3);
}

// The words of a block's tokens in turn, for the levels that load them one
// at a time: where the 4 bytes that end with the next token's last digit
// begin; past the last token, 4 bytes of the block's end, which store
// nothing that stays.
struct EndWords {
    const char* block;
    std::uint64_t ends;

    EndWords(const char* block, const TokenList& tokens) : block(block), ends(tokens.ends) {}

    [[gnu::always_inline]] const char* next_word() {
        const int stop = trailing_zeros(ends);
        ends &= ends - 1;
        return block + stop - 4;
    }
};

// Converts the `present` tokens that end in a block whose tokens are all short, and returns how many
// there are; the stores write whole groups.
template <class Level>
[[gnu::always_inline]] inline int convert_short_tokens(const char* block, const TokenList& tokens, int present,
                                                       std::int32_t* at) {
    typename Level::ShortGroups groups(block, tokens);
    for (int first = 0; first < present; first += Level::short_group_size) groups.store_next(at + first);
    return present;
}

}  // namespace
}  // namespace scan
