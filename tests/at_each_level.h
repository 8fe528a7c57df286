// Tests that run once for each instruction-set level of the kernel. A level
// that this build or processor lacks is skipped with a message naming it,
// so the test list shows which levels ran.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scan/scan.h"

namespace scan {

// GoogleTest prints a test's parameter in its listing and in every failure
// message; without this it would print the enumerator's raw bytes. Found by
// argument-dependent lookup, so it lives beside Level.
inline void PrintTo(Level level, std::ostream* out) { *out << name(level); }

}  // namespace scan

class AtEachLevel : public testing::TestWithParam<scan::Level> {
protected:
    void SetUp() override {
        if (!scan::supported(GetParam())) {
            GTEST_SKIP() << "this processor or build lacks the " << scan::name(GetParam()) << " level";
        }
    }
};

inline std::string level_test_name(const testing::TestParamInfo<scan::Level>& info) {
    return std::string(scan::name(info.param));
}

#define INSTANTIATE_AT_EACH_LEVEL(fixture) \
    INSTANTIATE_TEST_SUITE_P(Levels, fixture, testing::ValuesIn(scan::all_levels), level_test_name)
