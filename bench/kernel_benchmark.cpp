// The scanning kernel alone, on memory, at each level this processor has:
// random 32-bit numbers, small numbers (0 to 999) and the two mixed number
// by number, in a short list of 1 KiB, in a buffer the size of one read (in
// the cache) and in one of 110 MB (from memory). Beside
// them, "byte_loop": the byte-at-a-time token loop that the block levels
// fall back on (scan/token_loop.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel_input.h"
#include "scan/scan.h"
#include "scan/token_loop.h"

namespace {

// One level's kernel, or the byte loop when there is no level.
scan::Scanned scan_with(std::optional<scan::Level> level, const char* begin, const char* end,
                        std::int32_t* out, std::int32_t count) {
    if (level) return scan::scan_numbers(*level, begin, end, out, count);
    return scan::scan_tokens(begin, end, out, count, 0);
}

void scan_input(benchmark::State& state, std::optional<scan::Level> level, InputKind kind,
                std::size_t bytes) {
    if (level && !scan::supported(*level)) {
        state.SkipWithError("this processor lacks the level");
        return;
    }
    // Made once for all the levels.
    static std::vector<std::pair<std::pair<InputKind, std::size_t>, KernelInput>> made;
    const KernelInput* input = nullptr;
    for (const auto& [key, value] : made) {
        if (key == std::pair{kind, bytes}) input = &value;
    }
    if (input == nullptr)
        input = &made.emplace_back(std::pair{kind, bytes}, make_kernel_input(bytes, kind)).second;
    const char* const begin = input->begin();
    const char* const end = input->end();
    std::vector<std::int32_t> out(static_cast<std::size_t>(input->numbers));
    for (auto _ : state) {
        const scan::Scanned scanned = scan_with(level, begin, end, out.data(), input->numbers);
        benchmark::DoNotOptimize(scanned);
        if (scanned.made != input->numbers) state.SkipWithError("the kernel stopped early");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (end - begin));
    state.counters["ns/number"] =
        benchmark::Counter(static_cast<double>(input->numbers) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A short list (1 KiB: about 90 random int32, 250 small numbers), whose last numbers are a large part of
// it; a buffer of one read; and one of 110 MiB.
constexpr std::pair<std::size_t, const char*> sizes[] = {
    {std::size_t{1} << 10, "1KiB"}, {std::size_t{128} << 10, "128KiB"}, {std::size_t{110} << 20, "110MB"}};

const bool registered = [] {
    std::vector<std::optional<scan::Level>> levels{std::nullopt};
    levels.insert(levels.end(), std::begin(scan::all_levels), std::end(scan::all_levels));
    for (const std::optional<scan::Level> level : levels) {
        for (const auto& [kind, kind_name] : input_kinds) {
            for (const auto& [bytes, size_name] : sizes) {
                const std::string name = std::string(level ? scan::name(*level) : "byte_loop") + "/" +
                                         std::string(kind_name) + "/" + size_name;
                benchmark::RegisterBenchmark(name.c_str(), scan_input, level, kind, bytes)->MinTime(0.5);
            }
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
