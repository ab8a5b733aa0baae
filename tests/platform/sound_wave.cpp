// Real output through OpenAL Soft's wave writer (16-bit mono at 22050 Hz,
// configured by a file named in ALSOFT_CONF): a generated tone played as a
// chunked sound by the sound thread comes out whole, at its frequency.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "engine/platform/Thread.h"
#include "tests/platform/sound_support.h"

namespace {

// The 16-bit samples of a mono WAV file's "data" chunk; empty when it is not one.
std::vector<int16_t> ReadWavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return samples;
    auto u32 = [&](std::size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    std::size_t at = 12;
    int channels = 0, bits = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        const std::size_t avail = bytes.size() - body;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            channels = bytes[body + 2] | bytes[body + 3] << 8;
            bits = bytes[body + 14] | bytes[body + 15] << 8;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (channels != 1 || bits != 16) return samples;
            const std::size_t n = (size < avail ? size : avail) / 2;
            for (std::size_t i = 0; i < n; ++i)
                samples.push_back(int16_t(bytes[body + 2 * i] | bytes[body + 2 * i + 1] << 8));
            return samples;
        }
        at = body + size + (size & 1);
    }
    return samples;
}

TEST(SoundWaveOutput, ChunkedToneComesOutWholeAtItsFrequency) {
    // Names relative to the test's own working folder, where the writer
    // resolves them too: OpenAL Soft's wave writer opens nothing for a file
    // name of 256 characters or more, which an absolute path below a deep
    // clone reaches.
    const std::string wav = "out.wav";
    const std::string conf = "alsoft.conf";
    {
        std::ofstream out(conf);
        out << "[general]\nchannels = mono\nsample-type = int16\nfrequency = 22050\n"
            << "[wave]\nfile = " << wav << "\n";
    }
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    UseSoundDriver("wave");

    // 36000 frames: a 24000-frame chunk and a last one of 12000 frames.
    const long frames = 36000;
    const double frequency = 440.0;
    std::vector<unsigned char> image = EncodeTone(Tone(1, 22050, frames, frequency));
    {
        KCSoundSystem system;
        ASSERT_EQ(1, system.Init()) << "the wave writer did not open";
        KCSound* sound = system.CreateSound(image.data(), static_cast<int>(image.size()), 1, false);
        ASSERT_NE(nullptr, sound);
        KCThread* thread = KCThread::Start(SoundThreadProc, &system);
        sound->Play();
        EXPECT_TRUE(WaitUntil([&] { return !sound->HasSource(); }));
        EXPECT_EQ((std::vector<int>{48000, 24000, 0}), sound->RecentFills());
        // The writer has mixed the whole tone and a tenth of a second of
        // silence after it (16-bit mono behind a 44-byte header).
        const std::uintmax_t wanted = 44 + 2 * std::uintmax_t(frames + 22050 / 10);
        EXPECT_TRUE(WaitUntil([&] {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(wav, ec);
            return !ec && size >= wanted;
        }));
        ASSERT_TRUE(thread->Stop(-113));
        KCThread::Remove(thread);
    }  // closing the device completes the file

    const std::vector<int16_t> samples = ReadWavSamples(wav);
    ASSERT_GT(samples.size(), std::size_t(frames));
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
    ASSERT_GT(peak, 2000) << "silent output";

    // The span that carries the tone.
    const int threshold = peak / 10;
    std::size_t first = 0, last = samples.size() - 1;
    while (first < last && std::abs(int(samples[first])) < threshold) ++first;
    while (last > first && std::abs(int(samples[last])) < threshold) --last;
    const long span = long(last - first + 1);
    EXPECT_NEAR(frames, span, 800) << "the tone was cut or stretched";

    // No gap inside it (a starved or skipped buffer), and the right pitch.
    int quietRun = 0, longestQuiet = 0, crossings = 0;
    for (std::size_t i = first; i <= last; ++i) {
        quietRun = std::abs(int(samples[i])) < threshold / 4 ? quietRun + 1 : 0;
        longestQuiet = std::max(longestQuiet, quietRun);
        if (i > first && (samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    EXPECT_LT(longestQuiet, 10);
    const double measured = crossings / 2.0 / (span / 22050.0);
    EXPECT_NEAR(frequency, measured, frequency * 0.03);
}

}  // namespace
