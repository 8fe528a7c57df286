// The kernel's benchmark input: seeded random 32-bit numbers, or small
// numbers (0 to 999), ten to a line, laid out as the kernel's padding
// contract asks. The kernel benchmark and the instruction trace share it.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "scan/scan.h"

struct KernelInput {
    std::string buffer;  // padding, data, padding
    std::int32_t numbers;

    const char* begin() const { return buffer.data() + scan::padding_before; }
    const char* end() const { return buffer.data() + buffer.size() - scan::padding_after; }
};

inline KernelInput make_kernel_input(std::size_t bytes, bool small) {
    std::mt19937_64 generator(20261212);
    std::string data;
    std::int32_t numbers = 0;
    while (data.size() < bytes) {
        const auto value = small ? static_cast<std::int32_t>(generator() % 1000)
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(generator()));
        data += std::to_string(value);
        data += ++numbers % 10 == 0 ? '\n' : ' ';
    }
    return {std::string(scan::padding_before, ' ') + data + std::string(scan::padding_after, '\0'), numbers};
}
