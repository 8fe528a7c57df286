// Which kernel level and which clone of the reports the program chooses on
// this processor. Under an emulator the test preset names what the emulated
// model must get (INTSTATS_EXPECTED_LEVEL and INTSTATS_EXPECTED_CLONE), as
// the emulator shows the host's /proc/cpuinfo. Natively the level and the
// clone must be the fastest ones this build has whose features
// /proc/cpuinfo lists, less those that glibc's tunable hides
// (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,...), as CTest runs it once more
// for each of a few.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "architectures.h"  // generated: which processor family this build is for
#include "reports.h"
#include "scan/scan.h"

namespace {

// The processor's features as Linux lists them (x86-64's flags, 64-bit
// ARM's Features), or nothing where there is no /proc/cpuinfo.
std::set<std::string> cpuinfo_features() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0 || line.rfind("Features", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> features;
            for (std::string word; words >> word;) features.insert(word);
            return features;
        }
    }
    return {};
}

// The features glibc's tunable hides from the program, by their names in
// processor_features.def.
std::set<std::string> hidden_features() {
    const char* const tunables = std::getenv("GLIBC_TUNABLES");
    const std::string_view key = "glibc.cpu.hwcaps=";
    std::set<std::string> hidden;
    if (tunables == nullptr) return hidden;
    const std::string_view all = tunables;
    const std::size_t at = all.find(key);
    if (at == std::string_view::npos) return hidden;
    std::istringstream items(std::string(all.substr(at + key.size(), all.find(':', at) - at - key.size())));
    for (std::string item; std::getline(items, item, ',');) {
#define INTSTATS_FEATURE(name, architecture, query, check, macro) \
    if (item == "-" #query) hidden.insert(#name);
#include "processor_features.def"
#undef INTSTATS_FEATURE
    }
    return hidden;
}

// Whether every feature of the set is offered.
bool all_offered(processor::FeatureSet needs, const std::set<std::string>& offered) {
    for (int bit = 0; bit < 32; ++bit) {
        if ((needs >> bit & 1) != 0 &&
            offered.count(std::string(processor::name(static_cast<processor::Feature>(bit)))) == 0)
            return false;
    }
    return true;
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

TEST(Dispatch, ChoosesTheFastestLevelAndCloneThisProcessorHas) {
    if (std::getenv("INTSTATS_EXPECTED_LEVEL") != nullptr) {
        GTEST_SKIP() << "under an emulator, whose /proc/cpuinfo is the host's";
    }
    std::set<std::string> offered = cpuinfo_features();
    if (offered.empty()) GTEST_SKIP() << "no /proc/cpuinfo features to compare with";
    for (const std::string& feature : hidden_features()) offered.erase(feature);

    scan::Level level = scan::Level::portable;
    for (const scan::Level candidate : scan::all_levels) {
        if (scan::built(candidate) && all_offered(scan::features_of(candidate), offered)) level = candidate;
    }
    EXPECT_EQ(scan::name(scan::best_level()), scan::name(level));

    // The clones this build has, slowest first, as report_clones.def lists them.
    std::string clone;
    const auto consider = [&](const char* name, processor::FeatureSet needs) {
        if (all_offered(needs, offered)) clone = name;
    };
#define INTSTATS_REPORT_CLONE(name, architecture, target, needs) \
    INTSTATS_IF_##architecture(consider(#name, INTSTATS_FEATURE_SET(needs));, )
#include "report_clones.def"
#undef INTSTATS_REPORT_CLONE
    EXPECT_EQ(report_clone(), clone);
}

}  // namespace
