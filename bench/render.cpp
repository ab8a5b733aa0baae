// Processor cost of batching: DrawBatch of 10,000 quads plus Flush, on the
// recording device in counting mode, with one texture and with 8 textures
// alternating (a device draw per quad).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"

namespace {

// Builds a renderer over a draw-counting device, fills a quad array once, then times passes that
// submit every quad through DrawBatch and end with one Flush. Both benchmarks share RunQuads and
// differ only in how many textures it cycles through. Setup, BeginFrame and EndFrame stay outside
// the timed loop.
constexpr int kQuads = 10000;
constexpr uint32_t kState =
    KCRenderState::AlphaBlend | KCRenderState::Textured | (KCRenderState::Triangles << 12) | KCRenderState::CameraB;
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

void RunQuads(benchmark::State& state, int textureCount) {
    KCRender render;
    auto device = std::make_unique<KCRecordingDevice>(false);
    // Ownership moves to the renderer below, so this raw pointer is kept to read the counters and
    // must not outlive render.
    KCRecordingDevice* dev = device.get();
    render.UseDevice(std::move(device));
    if (render.Init(nullptr, 0.1f, 0.0f) != 1) {
        state.SkipWithError("renderer did not start");
        return;
    }
    std::vector<KCTexture*> textures;
    for (int i = 0; i < textureCount; ++i) textures.push_back(render.CreateTexture(4, 4));
    std::vector<KEL::KS_VERTEX> quads(static_cast<size_t>(kQuads) * 4u);
    for (int q = 0; q < kQuads; ++q)
        for (int i = 0; i < 4; ++i) {
            KEL::KS_VERTEX& v = quads[static_cast<size_t>(q) * 4u + static_cast<size_t>(i)];
            // Corners run round an 8 by 8 square, matching kIndices. Quad 1234 starts at (234, 1),
            // with its other corners at (242, 1), (242, 9) and (234, 9).
            v.x = static_cast<float>(q % 1000 + (i == 1 || i == 2) * 8);
            v.y = static_cast<float>(q / 1000 + (i >= 2) * 8);
        }
    render.ModelMatrix() = KEL::KS_MATRIX::Translation(3.0f, 4.0f, 0.0f);
    render.BeginFrame();
    for (auto _ : state) {
        for (int q = 0; q < kQuads; ++q)
            render.DrawBatch(&quads[static_cast<size_t>(q) * 4u], textures[static_cast<size_t>(q % textureCount)],
                             kState, 4, kIndices, 6);
        render.Flush();
    }
    render.EndFrame();
    benchmark::DoNotOptimize(dev->primitiveTotal);
    // Shown as a time per quad ("18ns").
    state.counters["per_quad"] =
        benchmark::Counter(kQuads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The device counts draws across all passes, hence the division by the iteration count.
    state.counters["draws_per_pass"] =
        benchmark::Counter(static_cast<double>(dev->drawCount) / static_cast<double>(state.iterations()));
}

void BM_QuadsOneTexture(benchmark::State& state) { RunQuads(state, 1); }
void BM_QuadsEightTextures(benchmark::State& state) { RunQuads(state, 8); }

BENCHMARK(BM_QuadsOneTexture);
BENCHMARK(BM_QuadsEightTextures);

}  // namespace
