// One frame of the time-driven objects: a task list of 10,000 move tweens
// ticked once (target under 0.5 ms), and an emitter of 4,000 particles
// updated and drawn as point sprites on the recording device (target under
// 0.5 ms). Nothing finishes during the measurement, so every iteration does
// the same work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Hooks.h"
#include "engine/graphics/Particles.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/Tweens.h"

namespace {

void BM_TickTenThousandTweens(benchmark::State& state) {
    std::vector<KEL::KS_TRANSFORM3> targets(10000);
    KEL::KCBotList list;
    for (auto& t : targets) list.Add(new KEL::KC_BOT_MOVE(1.0e9f, 0.0f, &t, 100.0f, 50.0f, 0.0f));
    g_EngineHooks.frameStep.store(1.0f / 60.0f);
    for (auto _ : state) {
        list.Tick();
        benchmark::DoNotOptimize(targets.back().position.x);
    }
    g_EngineHooks.frameStep.store(0.0f);
    state.counters["tasks"] = static_cast<double>(list.Size());
}
BENCHMARK(BM_TickTenThousandTweens)->Unit(benchmark::kMicrosecond);

void BM_ParticlesUpdateAndDraw(benchmark::State& state) {
    KCRender render;
    auto device = std::make_unique<KCRecordingDevice>(false);  // counts only
    KCRecordingDevice* dev = device.get();
    render.UseDevice(std::move(device));
    if (render.Init(nullptr, 0.1f, 0.0f) != 1) {
        state.SkipWithError("renderer did not start");
        return;
    }
    render.BeginFrame();

    KC_PARTICLE_SYSTEM_EX ps(render.GetDefaultTexture());
    ps.maxCount = 4000;
    ps.spreadAngle = 1.0f;
    ps.startSize = 8.0f;
    ps.endSize = 2.0f;
    ps.radial = 3.0f;
    ps.tangent = 2.0f;
    ps.templateParticle.lifetime = 1.0e9f;  // nobody dies while measured
    ps.SetAreaCircle(512.0f, 384.0f, 50.0f);
    ps.emitting = true;
    for (int i = 0; i < 4000; ++i) {
        ps.timeSinceEmission = ps.emissionInterval;
        ps.Emit();
    }
    for (auto _ : state) {
        ps.UpdateBy(1.0f / 60.0f);
        ps.Draw();
    }
    render.EndFrame();
    state.counters["particles"] = ps.count;
    state.counters["points/iter"] = static_cast<double>(dev->vertexTotal) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParticlesUpdateAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
