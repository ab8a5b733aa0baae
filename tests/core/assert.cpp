/*
 * Checks VANTOR_ASSERT as an expression with a bool result, and the hook that receives its
 * failures. Record writes into the shared g_report, so the tests that install it clear the report
 * first and put the default back afterwards. With NDEBUG a failure is reported and the program
 * goes on; without it the program stops, which a death test checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Assert.h"

namespace {

struct Report {
    std::string condition, what, file;
    int line = 0;
    int count = 0;
};
Report g_report;

void Record(const char* condition, const char* what, const char* file, int line) {
    g_report.condition = condition;
    g_report.what = what;
    g_report.file = file;
    g_report.line = line;
    ++g_report.count;
}

}  // namespace

TEST(Assert, AHoldingConditionIsTrueAndReportsNothing) {
    g_report = {};
    KCSetAssertHook(&Record);
    int evaluated = 0;
    EXPECT_TRUE(VANTOR_ASSERT(++evaluated == 1, "once"));
    EXPECT_EQ(evaluated, 1) << "the condition is evaluated exactly once";
    EXPECT_EQ(g_report.count, 0);
    EXPECT_EQ(KCSetAssertHook(nullptr), &Record);
    EXPECT_EQ(KCSetAssertHook(nullptr), nullptr) << "null puts the default back";
}

#ifdef NDEBUG
// A release build reports through the hook and goes on.
TEST(Assert, ABrokenOneIsReportedThroughTheHookAndTheProgramGoesOn) {
    g_report = {};
    KCSetAssertHook(&Record);
    const int* wiring = nullptr;
    // The macro must stay on the very next line, as the expected number is this line plus one.
    const int line = __LINE__ + 1;
    const bool held = VANTOR_ASSERT(wiring, "the bus is wired");
    KCSetAssertHook(nullptr);
    EXPECT_FALSE(held);
    EXPECT_EQ(g_report.count, 1);
    EXPECT_EQ(g_report.condition, "wiring");
    EXPECT_EQ(g_report.what, "the bus is wired");
    EXPECT_NE(g_report.file.find("assert.cpp"), std::string::npos);
    EXPECT_EQ(g_report.line, line);

    // With no hook set the default report goes to stderr, which is captured here.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VANTOR_ASSERT(1 + 1 == 3, "arithmetic"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("assertion failed: 1 + 1 == 3 (arithmetic)"), std::string::npos) << err;
}
#else
// A debug build reports, then stops.
TEST(AssertDeathTest, ABrokenOneStopsADebugBuildAfterTheDefaultReport) {
    EXPECT_DEATH(VANTOR_ASSERT(1 + 1 == 3, "arithmetic"), "assertion failed: 1 \\+ 1 == 3 \\(arithmetic\\)");
}
#endif
