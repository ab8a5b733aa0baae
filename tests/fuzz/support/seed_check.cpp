// Runs every seed of a fuzz target's corpus through the target's own body,
// in the normal test run, where libFuzzer is not there. A seed must be read
// as its name says: one named "refused_..." is input the code must refuse
// (cut, damaged, out of its rules); every other one must be accepted, so
// that a target whose code refuses everything fails here rather than
// fuzzing its first check for ever.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

constexpr char kRefusedPrefix[] = "refused_";

struct Seed {
    std::string name;
    fs::path path;
    bool refused() const { return name.rfind(kRefusedPrefix, 0) == 0; }
};

// gtest names a case's parameter by this.
void PrintTo(const Seed& seed, std::ostream* out) { *out << seed.name; }

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    std::error_code ec;
    for (fs::directory_iterator it(VANTOR_FUZZ_CORPUS, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) seeds.push_back({it->path().filename().string(), it->path()});
    std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) { return a.name < b.name; });
    return seeds;
}

std::string TestName(const testing::TestParamInfo<Seed>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The input as libFuzzer hands it over: a buffer of exactly its size, so
// that a sanitizer build sees a read past its end.
bool RunInput(const std::vector<uint8_t>& bytes) {
    return fuzztarget::FuzzOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

class CorpusSeed : public testing::TestWithParam<Seed> {};

TEST_P(CorpusSeed, IsReadAsItsNameSays) {
    const Seed& seed = GetParam();
    std::ifstream in(seed.path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << seed.path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (seed.refused())
        EXPECT_FALSE(RunInput(bytes)) << seed.name << " is named as input the code refuses, but it was accepted";
    else
        EXPECT_TRUE(RunInput(bytes)) << seed.name << " was refused: the target does not reach the code it names";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSeed, testing::ValuesIn(Seeds()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusSeed);

TEST(Corpus, HoldsSeedsTheCodeAccepts) {
    const std::vector<Seed> seeds = Seeds();
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(), [](const Seed& s) { return !s.refused(); }))
        << VANTOR_FUZZ_CORPUS << " holds no seed the code should accept";
}

TEST(Corpus, EmptyInputIsSurvived) { RunInput({}); }

}  // namespace
