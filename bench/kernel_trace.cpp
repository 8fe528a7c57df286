// Runs one kernel level once over the kernel benchmark's input, between two
// marks, for an instruction trace: under qemu-user with `-d exec`, or under
// the single-step tracer (bench/single_step.c), what runs between the marks
// is the kernel (bench/estimate.py).
//
// usage: kernel_trace LEVEL int32|0-999|mixed BYTES
//        kernel_trace --levels   (the levels this processor runs, one a line)
//        kernel_trace --clock    (x86-64: the clock the processor runs at, in GHz)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel_input.h"
#include "scan/scan.h"

// The marks: functions of their own, so that each has an address of its own.
extern "C" [[gnu::noinline]] void kernel_trace_begin() { asm volatile(""); }
extern "C" [[gnu::noinline]] void kernel_trace_end() { asm volatile(""); }

// A chain of additions of a register, each waiting on the one before: a
// cycle each (a chain of additions of a constant may be folded away).
double clock_gigahertz() {
#if defined(__x86_64__)
    constexpr long additions = 1L << 30;
    std::uint64_t x = 0;
    std::uint64_t one = 1;
    const auto started = std::chrono::steady_clock::now();
    for (long i = 0; i < additions; i += 8) {
        asm volatile(
            "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\t"
            "add %1, %0\n\tadd %1, %0\n\tadd %1, %0\n\tadd %1, %0"
            : "+r"(x)
            : "r"(one));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    return static_cast<double>(additions) / took.count() / 1e9;
#else
    return 0;
#endif
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--clock") {
        std::printf("%.3f\n", clock_gigahertz());
        return 0;
    }
    // Asked under an emulator, the levels the emulated processor runs.
    if (argc == 2 && std::string_view(argv[1]) == "--levels") {
        for (const scan::Level level : scan::all_levels) {
            const std::string_view level_name = scan::name(level);
            if (scan::supported(level))
                std::printf("%.*s\n", static_cast<int>(level_name.size()), level_name.data());
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: kernel_trace LEVEL int32|0-999|mixed BYTES\n");
        return 2;
    }
    const std::string_view wanted = argv[1];
    const std::optional<InputKind> kind = input_kind_named(argv[2]);
    const scan::Level* level = nullptr;
    for (const scan::Level& candidate : scan::all_levels) {
        if (scan::name(candidate) == wanted) level = &candidate;
    }
    if (level == nullptr || !scan::supported(*level) || !kind) {
        std::fprintf(stderr, "kernel_trace: no level %s on this processor, or no input %s\n", argv[1],
                     argv[2]);
        return 2;
    }
    const KernelInput input = make_kernel_input(std::stoul(argv[3]), *kind);
    std::vector<std::int32_t> out(static_cast<std::size_t>(input.numbers));
    kernel_trace_begin();
    const scan::Scanned scanned =
        scan::scan_numbers(*level, input.begin(), input.end(), out.data(), input.numbers);
    kernel_trace_end();
    std::printf("%d numbers in %zu bytes\n", static_cast<int>(scanned.made),
                static_cast<std::size_t>(input.end() - input.begin()));
    return scanned.made == input.numbers ? 0 : 1;
}
