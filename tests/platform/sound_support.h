#pragma once
// Shared pieces of the sound tests: choosing OpenAL Soft's output before the
// first device is opened, generated Ogg fixtures kept alive for the sounds
// made over them, and a pump that runs the sound thread's pass by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/platform/Sound.h"
#include "tools/tonegen/ToneEncoder.h"

// OpenAL Soft reads its driver list once, at its first call in the process.
inline void UseSoundDriver(const char* driver) { setenv("ALSOFT_DRIVERS", driver, 1); }

inline KCToneSettings Tone(int channels, int rate, long frames, double frequency = 440.0) {
    KCToneSettings tone;
    tone.channels = channels;
    tone.rate = rate;
    tone.frames = frames;
    tone.frequency = frequency;
    return tone;
}

// Generous: the devices play in real time, and a sanitizer build runs the
// mixer several times slower. Only a failing test waits this long.
constexpr std::chrono::milliseconds kSoundDeadline{20000};

// Polls done() until it holds or the real-time limit passes: true when it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kSoundDeadline,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(2)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll);
    }
}

// A sound system on the null device (the test's driver choice is made by
// the fixture's SetUpTestSuite) with helpers to make sounds and pump them.
class SoundFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseSoundDriver("null"); }

    void SetUp() override {
        m_system = std::make_unique<KCSoundSystem>();
        ASSERT_EQ(1, m_system->Init()) << "the null device did not open";
    }
    void TearDown() override {
        m_system.reset();
        EXPECT_EQ(0, KCSound::SourcesInUse());
    }

    // The image is kept by the fixture for as long as the sound lives.
    KCSound* MakeSound(const KCToneSettings& tone, bool wholeBuffer) {
        m_images.push_back(EncodeTone(tone));
        std::vector<unsigned char>& image = m_images.back();
        EXPECT_FALSE(image.empty());
        return m_system->CreateSound(image.data(), static_cast<int>(image.size()), 1, wholeBuffer);
    }

    // Runs the sound thread's pass about every 10 ms until done() holds or
    // the real-time limit passes (only reached when the test fails).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kSoundDeadline) {
        return WaitUntil([&] {
            m_system->UpdateAll();
            return done();
        }, limit, std::chrono::milliseconds(10));
    }
    // Runs passes for a span of real time.
    void PumpFor(int ms) {
        PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    }

    std::unique_ptr<KCSoundSystem> m_system;
    std::deque<std::vector<unsigned char>> m_images;
};
