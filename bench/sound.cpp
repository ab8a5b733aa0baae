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
#include "engine/platform/sound/MemoryStream.h"
#include "tools/tonegen/ToneEncoder.h"

#include <vorbis/vorbisfile.h>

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
    KCToneSettings tone;
    tone.channels = channels;
    tone.rate = rate;
    tone.frames = static_cast<long>(rate) * (seconds + 2);
    // One image serves every sound: each has its own decoder over it.
    std::vector<unsigned char> image = EncodeTone(tone);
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

// The decoding alone, for comparison: 16 streams of the same 3 s decoded
// on this thread in 48000-byte reads, as a share of 3 s of one core.
static void DecodeOnlyCpu(benchmark::State& state) {
    KCToneSettings tone;
    tone.channels = static_cast<int>(state.range(0));
    tone.rate = static_cast<int>(state.range(1));
    tone.frames = static_cast<long>(tone.rate) * 3;
    std::vector<unsigned char> image = EncodeTone(tone);
    std::vector<char> pcm(KCSound::kChunkBytes);
    const ov_callbacks callbacks = {
        MemoryStreamRead,
        [](void* s, ogg_int64_t offset, int whence) { return MemoryStreamSeek(s, offset, whence); },
        nullptr, MemoryStreamTell};
    std::vector<KCMemoryStream> streams(KCSound::kMaxSources);
    std::vector<OggVorbis_File> files(KCSound::kMaxSources);
    double percent = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < files.size(); ++i) {
            streams[i] = KCMemoryStream{image.data(), static_cast<std::int64_t>(image.size()), 0};
            ov_open_callbacks(&streams[i], &files[i], nullptr, 0, callbacks);
        }
        clockid_t self;
        pthread_getcpuclockid(pthread_self(), &self);
        state.ResumeTiming();
        const double start = ThreadSeconds(self);
        for (OggVorbis_File& file : files) {
            int link = 0;
            while (ov_read(&file, pcm.data(), static_cast<int>(pcm.size()), 0, 2, 1, &link) > 0) {
            }
        }
        percent = 100.0 * (ThreadSeconds(self) - start) / 3.0;
        state.PauseTiming();
        for (OggVorbis_File& file : files) ov_clear(&file);
        state.ResumeTiming();
    }
    state.counters["decode_cpu_percent"] = percent;
}

BENCHMARK(DecodeOnlyCpu)->Args({2, 44100})->Args({1, 22050})->Iterations(3)->Unit(benchmark::kMillisecond);
