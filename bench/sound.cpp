// Processor time of the sound streaming thread while 16 chunked sounds play
// on OpenAL Soft's null device (real time, no output), measured with the
// thread's own CPU clock over a few seconds of wall time. The counter
// stream_cpu_percent is the share of one core; the target is below 2.
// x_decoding sets the thread's time against decoding, on this thread, the
// same chunks the thread decoded in its window: what streaming costs over
// the decoding no streaming can avoid (the goal is at most 1.15).
// Arguments: channels, rate, mode (0 chunked, 1 whole buffer: no decoding
// while playing, 2 loaded but not playing).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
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

std::vector<unsigned char> Tone(int channels, int rate, double seconds) {
    KCToneSettings tone;
    tone.channels = channels;
    tone.rate = rate;
    tone.frames = std::lround(rate * seconds);
    return EncodeTone(tone);
}

// Processor seconds this thread takes to decode the first `chunks` chunks
// of 16 streams over the image, in chunk-sized reads as the sounds do.
double DecodeSeconds(std::vector<unsigned char>& image, int chunks) {
    std::vector<char> pcm(KCSound::kChunkBytes);
    const ov_callbacks callbacks = {
        MemoryStreamRead,
        [](void* s, ogg_int64_t offset, int whence) { return MemoryStreamSeek(s, offset, whence); },
        nullptr, MemoryStreamTell};
    std::vector<KCMemoryStream> streams(KCSound::kMaxSources);
    std::vector<OggVorbis_File> files(KCSound::kMaxSources);
    for (std::size_t i = 0; i < files.size(); ++i) {
        streams[i] = KCMemoryStream{image.data(), static_cast<std::int64_t>(image.size()), 0};
        ov_open_callbacks(&streams[i], &files[i], nullptr, 0, callbacks);
    }
    clockid_t self;
    pthread_getcpuclockid(pthread_self(), &self);
    const double start = ThreadSeconds(self);
    for (OggVorbis_File& file : files)
        for (int chunk = 0; chunk < chunks; ++chunk) {
            int total = 0, link = 0;
            while (total < KCSound::kChunkBytes) {
                const long got = ov_read(&file, pcm.data() + total, KCSound::kChunkBytes - total, 0, 2, 1, &link);
                if (got <= 0) break;
                total += static_cast<int>(got);
            }
        }
    const double spent = ThreadSeconds(self) - start;
    for (OggVorbis_File& file : files) ov_clear(&file);
    return spent;
}


void StreamingThreadCpu(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    const int channels = static_cast<int>(state.range(0));
    const int rate = static_cast<int>(state.range(1));
    const bool wholeBuffer = state.range(2) != 0;
    const bool idle = state.range(2) == 2;
    const double seconds = 3.0;
    // A chunked sound's refills come one chunk's playing time apart. The
    // window starts half a chunk after the plays and spans whole chunks, so
    // the thread decodes exactly `chunks` chunks of each stream inside it.
    const double chunkSeconds = static_cast<double>(KCSound::kChunkBytes) / (channels * 2.0 * rate);
    const int chunks = std::max(1, static_cast<int>(std::lround(seconds / chunkSeconds)));
    const double window = wholeBuffer ? seconds : chunks * chunkSeconds;
    const double lead = wholeBuffer ? 0.0 : 0.5 * chunkSeconds;
    // Long enough that every stream still has chunks to decode after the window.
    std::vector<unsigned char> image = Tone(channels, rate, lead + window + 4 * chunkSeconds + 1.0);
    double percent = 0.0, cpu = 0.0;
    for (auto _ : state) {
        KCSoundSystem system;
        if (system.Init() != 1) {
            state.SkipWithError("no null device");
            return;
        }
        // One image serves every sound: each has its own decoder over it.
        std::vector<KCSound*> sounds;
        for (int i = 0; i < KCSound::kMaxSources; ++i)
            sounds.push_back(system.CreateSound(image.data(), static_cast<int>(image.size()), 1, wholeBuffer));
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
        g_clockReady = false;
        // The thread takes its system from its argument, as the engine starts it.
        KCThread* thread = KCThread::Start(MeasuredSoundThread, &system);
        while (!g_clockReady) std::this_thread::yield();
        if (!idle)
            for (KCSound* sound : sounds) sound->Play();
        const auto played = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(played + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(lead)));

        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds(g_streamClock);
        std::this_thread::sleep_until(wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(window)));
        cpu = ThreadSeconds(g_streamClock) - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        percent = 100.0 * cpu / wall;

        int playing = 0;
        for (KCSound* sound : sounds) playing += sound->IsPlaying() ? 1 : 0;
        state.counters["still_playing"] = playing;
        thread->Stop(-113);
        KCThread::Remove(thread);
        // A figure measured over streams that ended (or never started) is
        // an empty thread's, not streaming's.
        if (!idle && playing != KCSound::kMaxSources) {
            state.SkipWithError("the streams stopped before they were measured");
            return;
        }
    }
    state.counters["stream_cpu_percent"] = percent;
    if (!wholeBuffer) {
        // Measured right after, so the machine's load is alike.
        const double decoding = DecodeSeconds(image, chunks);
        state.counters["decode_cpu_percent"] = 100.0 * decoding / window;
        state.counters["x_decoding"] = decoding > 0 ? cpu / decoding : 0.0;
    }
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
// on this thread in chunk-sized reads, as a share of 3 s of one core.
static void DecodeOnlyCpu(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0)), rate = static_cast<int>(state.range(1));
    std::vector<unsigned char> image = Tone(channels, rate, 3.0);
    const int chunks = static_cast<int>(std::ceil(3.0 * rate * channels * 2 / KCSound::kChunkBytes));
    double percent = 0.0;
    for (auto _ : state) percent = 100.0 * DecodeSeconds(image, chunks) / 3.0;
    state.counters["decode_cpu_percent"] = percent;
}

BENCHMARK(DecodeOnlyCpu)->Args({2, 44100})->Args({1, 22050})->Iterations(3)->Unit(benchmark::kMillisecond);
