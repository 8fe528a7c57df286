// Which kernel level and which clone of the reports the program chooses on
// this processor. Under an emulator the test preset names what the emulated
// model must get (INTSTATS_EXPECTED_LEVEL and INTSTATS_EXPECTED_CLONE), as
// the emulator shows the host's /proc/cpuinfo; natively the level must be
// the fastest one this build has whose features /proc/cpuinfo lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "reports.h"
#include "scan/scan.h"

namespace {

// The processor's flags as Linux lists them, or nothing where there is no
// /proc/cpuinfo.
std::set<std::string> cpuinfo_flags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            for (std::string word; words >> word;) flags.insert(word);
            return flags;
        }
    }
    return {};
}

TEST(Dispatch, ChoosesTheLevelAndClonesTheEmulatedProcessorCanRun) {
    const char* const level = std::getenv("INTSTATS_EXPECTED_LEVEL");
    const char* const clone = std::getenv("INTSTATS_EXPECTED_CLONE");
    if (level == nullptr || clone == nullptr) {
        GTEST_SKIP() << "no expected choice named; the emulated presets name one. This processor gets the "
                     << scan::name(scan::best_level()) << " level and the " << report_clone() << " clone";
    }
    EXPECT_EQ(std::string(scan::name(scan::best_level())), level);
    EXPECT_EQ(std::string(report_clone()), clone);
    EXPECT_TRUE(scan::supported(scan::best_level()));
}

TEST(Dispatch, ChoosesTheFastestLevelThisProcessorHas) {
    if (std::getenv("INTSTATS_EXPECTED_LEVEL") != nullptr) {
        GTEST_SKIP() << "under an emulator, whose /proc/cpuinfo is the host's";
    }
    const std::set<std::string> flags = cpuinfo_flags();
    if (flags.empty()) GTEST_SKIP() << "no /proc/cpuinfo flags to compare with";
    scan::Level expected = scan::Level::portable;
    for (const scan::Level level : scan::all_levels) {
        bool has_all = scan::built(level);
        for (int bit = 0; bit < 32; ++bit) {
            if ((scan::features_of(level) >> bit & 1) != 0) {
                has_all =
                    has_all &&
                    flags.count(std::string(processor::name(static_cast<processor::Feature>(bit)))) != 0;
            }
        }
        if (has_all) expected = level;
    }
    EXPECT_EQ(scan::name(scan::best_level()), scan::name(expected));
}

}  // namespace
