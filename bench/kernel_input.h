// The kernel's benchmark input: seeded random numbers, ten to a line, laid
// out as the kernel's padding contract asks, of one of three kinds: random
// 32-bit numbers, small numbers (0 to 999), or the two mixed, each number
// drawn from one or the other at random, so that short and long tokens
// share blocks. The kernel benchmark and the instruction trace share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "scan/scan.h"

enum class InputKind { int32, small, mixed };

// Each kind by the name the benchmark's rows and the trace's argument give it.
inline constexpr std::array<std::pair<InputKind, std::string_view>, 3> input_kinds{{
    {InputKind::int32, "int32"},
    {InputKind::small, "0-999"},
    {InputKind::mixed, "mixed"},
}};

inline std::string_view input_name(InputKind kind) {
    for (const auto& [known, known_name] : input_kinds) {
        if (known == kind) return known_name;
    }
    return {};
}

inline std::optional<InputKind> input_kind_named(std::string_view wanted) {
    for (const auto& [kind, known_name] : input_kinds) {
        if (known_name == wanted) return kind;
    }
    return std::nullopt;
}

struct KernelInput {
    std::string buffer;  // padding, data, padding
    std::int32_t numbers;

    const char* begin() const { return buffer.data() + scan::padding_before; }
    const char* end() const { return buffer.data() + buffer.size() - scan::padding_after; }
};

inline KernelInput make_kernel_input(std::size_t bytes, InputKind kind) {
    std::mt19937_64 generator(20261212);
    std::string data;
    std::int32_t numbers = 0;
    while (data.size() < bytes) {
        const bool small = kind == InputKind::small || (kind == InputKind::mixed && generator() % 2 == 0);
        const auto value = small ? static_cast<std::int32_t>(generator() % 1000)
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(generator()));
        data += std::to_string(value);
        data += ++numbers % 10 == 0 ? '\n' : ' ';
    }
    return {std::string(scan::padding_before, ' ') + data + std::string(scan::padding_after, '\0'), numbers};
}
