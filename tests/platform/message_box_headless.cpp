// A box answered headless is written to standard error: its own line breaks
// stay, and every other control character a quoted name may bring is
// escaped, so no box can drive the terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/platform/MessageBox.h"

TEST(MessageBoxHeadless, KeepsItsLinesAndEscapesEveryOtherControl) {
    setenv("VANTOR_HEADLESS", "1", 1);
    testing::internal::CaptureStderr();
    ShowMessageBox("Saved \x1b[2Jfiles", "Your profiles in \"/home/\x1b]0;x\x07/p.xml\"\ncould not be read.\n\nGo on.");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Saved \\x1b[2Jfiles: Your profiles in \"/home/\\x1b]0;x\\x07/p.xml\"\ncould not be read.\n\nGo on.\n");
}
