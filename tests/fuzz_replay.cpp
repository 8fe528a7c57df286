// The fuzz target's comparison (fuzz_reader.cpp) without libFuzzer, where it
// is not at hand (cross builds run under an emulator, the Windows build):
// seeded inputs made of the pieces numbers and their edges are made of, and
// of any byte, several blocks long, each given to the target, which aborts
// at the first level that disagrees with the reference.
//
// usage: fuzz_replay [INPUTS]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    const long inputs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
    constexpr std::string_view pieces[] = {"-",
                                           "+",
                                           "0",
                                           "00000000",
                                           "7",
                                           "42",
                                           "999999999",
                                           "2147483647",
                                           "2147483648",
                                           "-2147483648",
                                           "-2147483649",
                                           "123456789012345",
                                           "1234567890123456",
                                           "99999999999999999999",
                                           " ",
                                           " ",
                                           "\t",
                                           "\n",
                                           "\v",
                                           "\f",
                                           "\r",
                                           "  \n",
                                           "\x1a",
                                           "x",
                                           ".",
                                           ","};
    std::mt19937_64 generator(20261213);
    for (long n = 0; n < inputs; ++n) {
        std::string input(1, static_cast<char>(generator()));  // the target's control byte
        const std::size_t length = 1 + generator() % 400;
        while (input.size() < length) {
            if (generator() % 64 == 0) {
                input += static_cast<char>(generator());
            } else {
                input += pieces[generator() % std::size(pieces)];
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    std::printf("%ld inputs, every level agreeing with the reference\n", inputs);
    return 0;
}
