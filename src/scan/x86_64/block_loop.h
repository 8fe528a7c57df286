// The block loop of the baseline level: 64 bytes are classified at once,
// and when every token that ends in them is common, all of those tokens
// are converted without further checks, independently of each other. A
// level supplies the classification and the digit conversion in its own
// instruction set. (The AVX2 and both AVX-512 levels have loops of their
// own and share only the prefetch distance.)
#pragma once

#include <xmmintrin.h>

#include <cstdint>

#include "../token_loop.h"

namespace scan {
namespace {  // see token.h

// One bit for each of 64 bytes, bit i for byte i.
struct BlockMasks {
    std::uint64_t white;
    std::uint64_t digits;
    std::uint64_t signs;
};

// The common tokens of a block: each starts at a bit of `starts`, may begin
// with a sign (a bit of `signs`), and ends just before a bit of `ends`, the
// white space behind it; as many starts as ends.
struct BlockTokens {
    std::uint64_t starts;
    std::uint64_t signs;
    std::uint64_t ends;
};

// The tokens one at a time, each converted by Instructions::value: either the
// kernel returns what this returns, or it goes on with `made` numbers stored.
template <class Instructions>
inline TokenStep convert_tokens(const char* block, BlockTokens tokens, std::int32_t* out, std::int32_t made,
                                std::int32_t count) {
    do {
        const int start = trailing_zeros(tokens.starts);
        const int stop = trailing_zeros(tokens.ends);
        const auto sign = static_cast<unsigned>((tokens.signs >> start) & 1);
        const std::uint64_t magnitude =
            Instructions::value(block + stop, static_cast<unsigned>(stop - start) - sign);
        if (!store_number(out[made++], block[start] == '-', magnitude))
            return {{block + stop, made, true}, true};
        if (made == count) return {{block + stop, made, false}, true};
        tokens.starts &= tokens.starts - 1;
        tokens.ends &= tokens.ends - 1;
    } while (tokens.starts != 0);
    return {{nullptr, made, false}, false};
}

// Instructions, the level's own code, provides:
//   static BlockMasks classify(const char* block);  // the 64 bytes at block
//   static std::uint64_t value(const char* digits_end, unsigned digits);  // 1 to 15 digits before digits_end
// How far ahead of the block in hand to ask for the input: a read's buffer
// is mostly in the cache already, but input from memory is not.
// AVX-512, 110 MB from memory (Intel Xeon): 1.2 GB/s without, 4.2 with 4 KiB; 1 and 8 KiB less.
inline constexpr int prefetch_distance = 4096;

template <class Instructions>
inline Scanned scan_blocks(const char* next, const char* end, std::int32_t* out, std::int32_t count) {
    std::int32_t made = 0;
    if (count <= 0) return {next, 0, false};
    const char* block = next;
    while (block < end) {
        // Only inside the data: a pointer past the allocation may not be formed.
        if (end - block > prefetch_distance) _mm_prefetch(block + prefetch_distance, _MM_HINT_T0);
        const BlockMasks masks = Instructions::classify(block);
        const std::uint64_t token_bytes = ~masks.white;
        // A token starts after white space, or at the block's first byte,
        // which is where an extraction begins or just after white space.
        const std::uint64_t starts = token_bytes & ((masks.white << 1) | 1);
        // The white-space byte just after each token. The NUL padding after
        // the data is no white space, so a token at the end has none.
        const std::uint64_t terminators = masks.white & (token_bytes << 1);
        if (terminators == 0) {
            if (starts == 0) {  // white space only
                block += 64;
                continue;
            }
            const int open = trailing_zeros(starts);
            if (open > 0) {  // a token that ends in a later block: it starts the next one
                block += open;
                continue;
            }
            // A token of 64 bytes or more, or one that runs into the end.
        } else {
            const int last = 63 - leading_zeros(terminators);
            const std::uint64_t closed = (std::uint64_t{2} << last) - 1;  // bytes up to the last terminator
            const std::uint64_t closed_starts = starts & closed;
            const std::uint64_t leading_signs = masks.signs & closed_starts;
            // Sixteen digits in a row: bit i when bytes i to i + 15 are all digits.
            std::uint64_t long_runs = masks.digits;
            long_runs &= long_runs >> 1;
            long_runs &= long_runs >> 2;
            long_runs &= long_runs >> 4;
            long_runs &= long_runs >> 8;
            const std::uint64_t uncommon = (token_bytes & closed & ~masks.digits & ~leading_signs) |
                                           (leading_signs & ~(masks.digits >> 1)) | (long_runs & closed);
            if (uncommon == 0) {
                const TokenStep converted = convert_tokens<Instructions>(
                    block, {closed_starts, leading_signs, terminators}, out, made, count);
                if (converted.finished) return converted.scanned;
                made = converted.scanned.made;
                const std::uint64_t open_starts = starts & ~closed;
                block += open_starts != 0 ? trailing_zeros(open_starts) : 64;
                continue;
            }
        }
        // Something uncommon: the tokens that start in this block one at a time.
        const TokenStep step = scan_tokens(block, block + 64, end, out, count, made);
        if (step.finished) return step.scanned;
        made = step.scanned.made;
        block = step.scanned.next;
    }
    return {end, made, false};
}

}  // namespace
}  // namespace scan
