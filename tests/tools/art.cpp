// The pictures tools/art draws, as shipped: the hearts of the lives bar and
// the shop are edged by one pixel of partial cover everywhere along their
// outline (the notch, the sides and the tip included), never by a wider
// translucent smear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/platform/render/Image.h"

namespace {

TEST(ShippedArt, HeartsHaveCleanOneBandEdges) {
    for (const char* name : {"level_heart.png", "level_item_life.png"}) {
        SCOPED_TRACE(name);
        KCImage img;
        ASSERT_TRUE(DecodeImageFile(std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/screens/level/" + name, img));
        auto alpha = [&img](int x, int y) -> int { return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3]; };
        // A partly covered pixel on a clean edge has the shape's inside and
        // its outside among its neighbours.
        int partial = 0, smeared = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int a = alpha(x, y);
                if (a <= 5 || a >= 250) continue;
                ++partial;
                int lo = 255, hi = 0;
                for (int j = std::max(0, y - 1); j <= std::min(img.height - 1, y + 1); ++j)
                    for (int i = std::max(0, x - 1); i <= std::min(img.width - 1, x + 1); ++i)
                        lo = std::min(lo, alpha(i, j)), hi = std::max(hi, alpha(i, j));
                smeared += !(lo <= 5 && hi >= 250);
            }
        EXPECT_GT(partial, 20) << "the edge is smoothed";
        EXPECT_LE(smeared, 4) << "of " << partial << " edge pixels";
    }
}

}  // namespace
