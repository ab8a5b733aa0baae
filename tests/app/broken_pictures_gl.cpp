// The whole game with pictures it cannot show: a menu button whose PNG data
// are damaged and a font whose page is missing. The game goes on without
// them, and standard error names each once, with the reason, however often
// the screens that use them come and go (a hidden screen's pictures are
// dropped and decoded anew when it returns).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace fs = std::filesystem;

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class BrokenPictures : public KCGameFixture {};

TEST_F(BrokenPictures, EachIsNamedOnceAndTheGameGoesOn) {
    const fs::path button = "Resources/data/share/screens/menu/menu_button.png";
    std::string png;
    {
        std::ifstream in(button, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    for (std::size_t i = idat + 4; i < idat + 12; ++i) png[i] = char(png[i] ^ 0x5A);  // the zlib header
    std::ofstream(button, std::ios::binary | std::ios::trunc) << png;
    ASSERT_TRUE(fs::remove("Resources/data/share/font/font_small.png"));

    bool atTitle = false, back = true;
    testing::internal::CaptureStderr();
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        atTitle = ToTitle(d);
        for (int i = 0; i < 2; ++i) {
            // Hidden and closed, the screen lets its pictures go; opened
            // again, it loads them anew.
            HideNow(d, "Title");
            d.OnMain([] { KCGameDriver::Windows()->Close("Title"); });
            back = back && Show(d, "Title", ("title_again_" + std::to_string(i)).c_str(), 10);
        }
        d.Close();
    });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 100500);
    EXPECT_TRUE(atTitle);
    EXPECT_TRUE(back);
    EXPECT_EQ(Count(err, "picture \"data/share/screens/menu menu_button.png\": image data is damaged ("), 1) << err;
    // The font registry names the page by its folder, labels of the level
    // screens by its name alone.
    EXPECT_EQ(Count(err, "picture \"data/share/font font_small.png\": not found;"), 1) << err;
    EXPECT_EQ(Count(err, "picture \"font_small.png\": not found;"), 1) << err;
    EXPECT_EQ(Count(err, "picture \""), 3) << err;  // the shipped pictures show
}

}  // namespace
