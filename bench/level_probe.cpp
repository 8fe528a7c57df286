// Prints the kernel level and the reports' clone this processor gets, as the
// program chooses them: "avx2 avx2". The level benchmark runs it beside
// intstats, under the same preloaded library, to know which level it timed.
#include <cstdio>
#include <string_view>

#include "reports.h"
#include "scan/scan.h"

int main() {
    const std::string_view level = scan::name(scan::best_level());
    std::printf("%.*s %s\n", static_cast<int>(level.size()), level.data(), report_clone());
    return 0;
}
