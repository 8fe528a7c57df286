// libFuzzer target: IntegerReader against std::istringstream >> int on
// arbitrary bytes, at every kernel level the processor has: each level must
// store the same numbers, reach the same stream states and leave the same
// offset as the reference, and so as each other. The first byte picks the
// buffer size, the script of extractions and whether 0x1A ends the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "reader_reference.h"

namespace {

std::vector<scan::Level> supported_levels() {
    std::vector<scan::Level> levels;
    for (const scan::Level level : scan::all_levels) {
        if (scan::supported(level)) levels.push_back(level);
    }
    return levels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::size_t buffer_sizes[] = {1, 2, 3, 7, 64, 4096, IntegerReader::default_buffer_size, 5};
    static const reader_reference::Script scripts[] = {{}, {100}, {0, 3, 0, 0, 1, 7}, {5, 5, 5}};
    static const std::vector<scan::Level> levels = supported_levels();
    const std::uint8_t control = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool substitute_ends_input = (control & 0x80) != 0;
    const reader_reference::Script& script = scripts[(control >> 3) & 3];
    // The reference once; every level against it.
    const std::string expected = reader_reference::reference_transcript(input, substitute_ends_input, script);
    for (const scan::Level level : levels) {
        const reader_reference::ReaderSetting setting{buffer_sizes[control & 7], substitute_ends_input,
                                                      level};
        const std::string found = reader_reference::difference(input, setting, script, expected);
        if (!found.empty()) {
            std::fputs(found.c_str(), stderr);
            std::abort();
        }
    }
    return 0;
}
