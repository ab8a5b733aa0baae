// The sound thread against play, stop, gain changes, creation and
// destruction on the main thread (run it under ThreadSanitizer too).
#include "engine/core/Hooks.h"
#include "engine/platform/Thread.h"
#include "tests/platform/sound_support.h"

namespace {

using SoundThread = SoundFixture;

TEST_F(SoundThread, MainThreadWorkRacesTheStreamingThreadSafely) {
    std::vector<KCSound*> sounds;
    for (int i = 0; i < 12; ++i) {
        // Short chunked and whole-buffer sounds, so some end on the thread.
        sounds.push_back(MakeSound(Tone(1 + i % 2, i % 3 ? 22050 : 44100, 3000 + 2000 * i), i % 2 == 0));
        ASSERT_NE(nullptr, sounds.back());
    }
    KCThread* thread = KCThread::Start(SoundThreadProc, m_system.get());
    for (int round = 0; round < 60; ++round) {
        g_EngineHooks.frameStep.store(0.005f + 0.0001f * round);
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            KCSound* sound = sounds[i];
            switch ((round + i) % 5) {
            case 0: sound->Play(); break;
            case 1: sound->SetGain(0.5f); break;
            case 2: sound->IsPlaying(); break;
            case 3: if (round % 3 == 0) sound->Stop(); break;
            default: sound->IsMarkedPlaying(); break;
            }
        }
        if (round % 10 == 9) {
            // Replace a sound that may be playing right now.
            const std::size_t at = static_cast<std::size_t>(round) % sounds.size();
            EXPECT_EQ(1, m_system->DestroySound(sounds[at]));
            sounds[at] = MakeSound(Tone(2, 22050, 20000), false);
            ASSERT_NE(nullptr, sounds[at]);
            sounds[at]->Play();
        }
        EXPECT_LE(KCSound::SourcesInUse(), KCSound::kMaxSources);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(thread->Stop(-113));
    EXPECT_EQ(-113, thread->ExitCode());
    KCThread::Remove(thread);

    // Every source in use belongs to a sound that holds one.
    int holding = 0;
    for (KCSound* sound : sounds) holding += sound->HasSource() ? 1 : 0;
    EXPECT_EQ(holding, KCSound::SourcesInUse());
    for (KCSound* sound : sounds) sound->Stop();
    EXPECT_EQ(0, KCSound::SourcesInUse());
}

}  // namespace
