// Laying out and drawing a 100-character text with a bitmap font on the
// recording device in counting mode: layout alone, and layout plus queueing
// and flushing the batch. The font has the glyphs of printable ASCII and
// Cyrillic with a few kerning pairs, as the game's generated fonts do.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "engine/graphics/BitmapFont.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"

namespace {

// Writes a font description whose glyphs sit on a grid of 32 columns, in cells 16 wide and 28
// high. With 95 ASCII and 64 Cyrillic glyphs the last index is 158, in the row at y = 112, well
// inside the 512 x 512 texture.
std::string FontXml() {
    std::ostringstream xml;
    xml << "<font><info face='Bench'/><common lineHeight='28' base='22' scaleW='512' scaleH='512'/><chars>";
    // The index i sets the place and the advance: 'A' is code 65 with index 33, so x = 16, y = 28
    // and the advance is 10 + 3 = 13.
    auto glyph = [&xml](int id, int i) {
        xml << "<char id='" << id << "' x='" << (i % 32) * 16 << "' y='" << (i / 32) * 28
            << "' width='14' height='24' xoffset='1' yoffset='2' xadvance='" << 10 + i % 5 << "'/>";
    };
    // One index runs through both loops, so no two glyphs share a grid cell.
    int i = 0;
    for (int c = 32; c < 127; ++c) glyph(c, i++);
    for (int c = 0x410; c < 0x450; ++c) glyph(c, i++);
    xml << "</chars><kernings>";
    for (const char* pair : {"AV", "VA", "To", "Ty", "LT", "AT"})
        xml << "<kerning first='" << int(pair[0]) << "' second='" << int(pair[1]) << "' amount='-2'/>";
    xml << "</kernings></font>";
    return xml.str();
}

struct Setup {
    KCRender render;
    KCRecordingDevice* device = nullptr;
    pugi::xml_document doc;
    KCBitmapFont font;
    std::u16string text;

    // Must return true before the font or text is used. It stops at the first step that fails, and
    // both benchmarks then report an error.
    bool Start() {
        auto dev = std::make_unique<KCRecordingDevice>(false);
        device = dev.get();
        render.UseDevice(std::move(dev));
        if (render.Init(nullptr, 0.1f, 0.0f) != 1) return false;
        if (!doc.load_string(FontXml().c_str())) return false;
        if (!font.Load(&doc, render.CreateTexture(512, 512), 600)) return false;
        // The sample has 40 characters, so the loop stops at 120 and the text is cut to 100. It
        // contains the kerned pairs AV, VA, AT and Ty.
        const std::u16string sample = u"AVATAR Tyler: \u041F\u0440\u0438\u0432\u0435\u0442, world! 0123456789 ";
        while (text.size() < 100) text += sample;
        text.resize(100);
        return true;
    }
};

void BM_TextLayout(benchmark::State& state) {
    Setup s;
    if (!s.Start()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(s.font.Layout(s.text.data(), s.text.size()));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
}
BENCHMARK(BM_TextLayout);

void BM_TextDraw(benchmark::State& state) {
    Setup s;
    if (!s.Start()) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        s.font.DrawText(512, 384, s.text);
        // Flushing in each pass sends the queued text to the device, so the batch does not grow
        // from one pass to the next and the draws can be counted per text.
        s.render.Flush();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.text.size()));
    state.counters["device_draws_per_text"] =
        benchmark::Counter(static_cast<double>(s.device->drawCount) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TextDraw);

}  // namespace
