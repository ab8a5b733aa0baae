// Processor time of the sound streaming thread while 16 chunked sounds play
// on OpenAL Soft's null device (real time, no output), measured with the
// thread's own CPU clock over a few seconds of wall time. The counter
// stream_cpu_percent is the share of one core; the target is below 2.
// Arguments: channels, rate, mode (0 chunked, 1 whole buffer: no decoding
// while playing, 2 loaded but not playing).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/core/Hooks.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "tools/tonegen/ToneEncoder.h"

namespace {

std::atomic<bool> g_clockReady{false};
clockid_t g_streamClock;

// Runs the engine's sound thread body after noting its CPU clock.
int MeasuredSoundThread(void* arg) {
    pthread_getcpuclockid(pthread_self(), &g_streamClock);
    g_clockReady = true;
    return SoundThreadProc(arg);
}

double ThreadSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

void StreamingThreadCpu(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const int channels = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const bool wholeBuffer = state.range(2) != 0;
    const bool idle = state.range(2) == 2;
    const int seconds = 3;
    KCToneSpec spec;
    spec.channels = channels;
    spec.rate = rate;
    spec.frames = static_cast<long>(rate) * (seconds + 2);
    // One image serves every sound: each has its own decoder over it.
    std::vector<unsigned char> image = EncodeTone(spec);
    double percent = 0.0;
    for (auto _ : state) {
        KCSoundSystem system;
        if (system.Init() != 1) {
            state.SkipWithError("no null device");
            return;
        }
        std::vector<KCSound*> sounds;
        for (int i = 0; i < KCSound::kMaxSources; ++i)
            sounds.push_back(system.CreateSound(image.data(), static_cast<int>(image.size()), 1, wholeBuffer));
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
        g_clockReady = false;
        KCThread* thread = KCThread::Start(MeasuredSoundThread, nullptr);
        while (!g_clockReady) std::this_thread::yield();
        if (!idle)
            for (KCSound* sound : sounds) sound->Play();

        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds(g_streamClock);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = ThreadSeconds(g_streamClock) - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        percent = 100.0 * cpu / wall;

        int playing = 0;
        for (KCSound* sound : sounds) playing += sound->IsPlaying() ? 1 : 0;
        state.counters["still_playing"] = playing;
        thread->Stop(-113);
        KCThread::Remove(thread);
    }
    state.counters["stream_cpu_percent"] = percent;
}

}  // namespace

BENCHMARK(StreamingThreadCpu)
    ->Args({2, 44100, 0})
    ->Args({1, 22050, 0})
    // Whole-buffer sounds: the thread's passes without any decoding.
    ->Args({2, 44100, 1})
    // Loaded but silent: the floor of 100 passes a second.
    ->Args({2, 44100, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
