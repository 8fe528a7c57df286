// The same dialogue reading with `std::cin >>` on unsynchronised streams and
// writing with `std::cout`: the baseline the benchmarks measure intstats
// against. The reports are the plain loops of the design.
#include <cstdint>
#include <cstdlib>
#include <iostream>

int main() {
    std::ios::sync_with_stdio(false);
    std::int32_t count = 0;
    std::cout << "\n enter total no of elements=>";
    std::cin >> count;
    if (count < 0) return EXIT_FAILURE;
    auto* elements =
        static_cast<std::int32_t*>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(std::int32_t)));
    if (elements == nullptr) return EXIT_FAILURE;
    std::cout << "\n enter elements=>";
    for (std::int32_t i = 0; i < count && std::cin; ++i) std::cin >> elements[i];
    std::int32_t minimum = INT32_MAX;
    std::int32_t maximum = INT32_MIN;
    std::uint32_t sum = 0;  // wraps modulo 2^32
    for (std::int32_t i = 0; i < count; ++i) {
        minimum = elements[i] < minimum ? elements[i] : minimum;
        maximum = elements[i] > maximum ? elements[i] : maximum;
        sum += static_cast<std::uint32_t>(elements[i]);
    }
    std::cout << "Minimum value: " << minimum << std::endl;
    std::cout << "Maximum value: " << maximum << std::endl;
    std::cout << "Sum: " << static_cast<std::int32_t>(sum) << std::endl;
    std::cout << "Average: " << static_cast<double>(static_cast<std::int32_t>(sum)) / count << std::endl;
    std::free(elements);
    return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
