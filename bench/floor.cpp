// The floor of the job, for the benchmark: what any reader of the numbers
// must do at least. It reads standard input in blocks as intstats does,
// loads every byte once (counting the separators, which tells how many
// numbers there are) and stores one 32-bit value per number into zeroed
// storage obtained and faulted in as intstats does, but converts nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "storage.h"

int main() {
    std::vector<char> buffer(std::size_t{1} << 20);
    // intstats' reads: 128 KiB from a file, 1 MiB from a pipe it enlarged.
    std::size_t block = std::size_t{1} << 17;
    struct stat input {};
    if (fstat(0, &input) == 0 && S_ISFIFO(input.st_mode) && fcntl(0, F_SETPIPE_SZ, 1 << 20) >= 0) {
        block = buffer.size();
    }
    ssize_t received = read(0, buffer.data(), block);
    if (received <= 0) return 1;
    const long long count = std::strtoll(buffer.data(), nullptr, 10);
    if (count < 0 || count > INT32_MAX) return 1;
    const NumberStorage numbers = obtain_storage(static_cast<std::int32_t>(count));
    if (!numbers) return 1;
    std::int32_t* const storage = numbers.get();
    long long stored = 0;
    long long faulted_in = 0;  // storage is faulted in a stretch at a time, as intstats does
    std::uint32_t checksum = 0;
    while (received > 0) {
        std::uint32_t separators = 0;
        for (ssize_t i = 0; i < received; ++i) separators += static_cast<std::uint8_t>(buffer[i]) <= ' ';
        checksum += separators;
        while (faulted_in < std::min<long long>(stored + separators, count)) {
            const auto stretch =
                static_cast<std::int32_t>(std::min<long long>(numbers_a_stretch, count - faulted_in));
            fault_in(storage + faulted_in, stretch);
            faulted_in += stretch;
        }
        for (; separators > 0 && stored < count; --separators)
            storage[stored++] = static_cast<std::int32_t>(checksum);
        received = read(0, buffer.data(), block);
    }
    std::printf("%lld numbers, checksum %u\n", stored, checksum);
    return 0;
}
