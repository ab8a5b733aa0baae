// The fatal loading error: its box text (headless: on standard error) and
// the immediate exit with -1, in a child process.
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/runtime/FatalError.h"

TEST(FatalLoadError, ShowsTheFileAndEndsWithMinusOne) {
    setenv("VANTOR_HEADLESS", "1", 1);
    EXPECT_EXIT(FatalLoadError("data/windows.xml"), ::testing::ExitedWithCode(255),
                "data/windows.xml: Ошибка загрузки \"data/windows.xml\"\\.\nФайл не найден или ошибка синтаксиса\\. "
                "Например: не закрыт какой-либо узел");
}
