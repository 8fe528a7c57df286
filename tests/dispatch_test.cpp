// Which kernel level and which clone of the reports the program chooses on
// this processor. Under an emulator the test preset names what the emulated
// model must get (INTSTATS_EXPECTED_LEVEL and INTSTATS_EXPECTED_CLONE);
// without those the test says so and is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "reports.h"
#include "scan/scan.h"

namespace {

TEST(Dispatch, ChoosesTheLevelAndClonesTheProcessorCanRun) {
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

}  // namespace
