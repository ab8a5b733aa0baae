// Sounds on OpenAL Soft's null device (it plays in real time and writes
// nothing): formats, the play and stop rules, the source pool, chunked
// streaming to the end, and broken images.
#include <cstdio>

#include "engine/core/Hooks.h"
#include "tests/platform/sound_support.h"

namespace {

// OpenAL's kMono16 and kStereo16.
constexpr int kMono16 = 0x1101;
constexpr int kStereo16 = 0x1103;

using SoundPlayback = SoundFixture;

TEST_F(SoundPlayback, FormatRateAndBufferSizeFollowTheStream) {
    struct Case {
        int channels, rate;
        bool wholeBuffer;
        int format, bufferSize;
    };
    const Case cases[] = {
        {1, 22050, true, kMono16, 4000 * 4},
        {1, 44100, false, kMono16, KCSound::kChunkBytes},
        {2, 22050, false, kStereo16, KCSound::kChunkBytes},
        {2, 44100, true, kStereo16, 4000 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch " << c.rate << " Hz whole " << c.wholeBuffer);
        KCSound* sound = MakeSound(Tone(c.channels, c.rate, 4000), c.wholeBuffer);
        ASSERT_NE(nullptr, sound);
        EXPECT_EQ(c.format, sound->Format());
        EXPECT_EQ(c.channels, sound->Channels());
        EXPECT_EQ(c.rate, sound->Rate());
        EXPECT_EQ(c.bufferSize, sound->BufferSize());
        EXPECT_FALSE(sound->IsMarkedPlaying());
        sound->Play();
        EXPECT_TRUE(sound->IsPlaying());
        EXPECT_EQ(1, m_system->DestroySound(sound));
        EXPECT_EQ(0, KCSound::SourcesInUse());
    }
}

TEST_F(SoundPlayback, PlayingAgainDoesNotRestartButStopThenPlayDoes) {
    // One second of whole-buffer mono and a chunked stereo sound of three fills.
    KCSound* whole = MakeSound(Tone(1, 22050, 22050), true);
    ASSERT_NE(nullptr, whole);
    whole->Play();
    ASSERT_TRUE(PumpUntil([&] { return whole->SampleOffset() > 2000; }));
    const int before = whole->SampleOffset();
    whole->Play();
    EXPECT_GE(whole->SampleOffset(), before);
    whole->Stop();
    EXPECT_FALSE(whole->HasSource());
    EXPECT_FALSE(whole->IsMarkedPlaying());
    whole->Play();
    EXPECT_LT(whole->SampleOffset(), before);
    whole->Stop();

    KCSound* chunked = MakeSound(Tone(2, 44100, 25000), false);
    ASSERT_NE(nullptr, chunked);
    chunked->Play();
    ASSERT_TRUE(PumpUntil([&] { return chunked->RecentFills().size() >= 3; }));
    // The decoder stands at the end now; a stop rewinds it.
    chunked->Stop();
    chunked->Play();
    EXPECT_EQ((std::vector<int>{48000, 48000}), chunked->RecentFills());
    EXPECT_TRUE(chunked->IsPlaying());
}

TEST_F(SoundPlayback, SeventeenthSoundWaitsForAFreeSource) {
    std::vector<KCSound*> sounds;
    for (int i = 0; i < KCSound::kMaxSources + 1; ++i) {
        sounds.push_back(MakeSound(Tone(1, 22050, 22050), i % 2 == 0));
        ASSERT_NE(nullptr, sounds.back());
    }
    KCSound* unplayed = MakeSound(Tone(1, 22050, 1000), true);
    for (int i = 0; i < KCSound::kMaxSources; ++i) sounds[i]->Play();
    EXPECT_EQ(KCSound::kMaxSources, KCSound::SourcesInUse());

    KCSound* seventeenth = sounds.back();
    seventeenth->Play();
    EXPECT_FALSE(seventeenth->HasSource());
    EXPECT_FALSE(seventeenth->IsMarkedPlaying());
    EXPECT_FALSE(seventeenth->IsPlaying());

    sounds[3]->Stop();
    EXPECT_EQ(KCSound::kMaxSources - 1, KCSound::SourcesInUse());
    seventeenth->Play();
    EXPECT_TRUE(seventeenth->IsPlaying());

    // Destroying a playing sound gives its source back; one never played
    // leaves the count alone.
    EXPECT_EQ(1, m_system->DestroySound(sounds[0]));
    EXPECT_EQ(KCSound::kMaxSources - 1, KCSound::SourcesInUse());
    EXPECT_EQ(1, m_system->DestroySound(unplayed));
    EXPECT_EQ(KCSound::kMaxSources - 1, KCSound::SourcesInUse());
    EXPECT_EQ(-1, m_system->DestroySound(unplayed));
}

TEST_F(SoundPlayback, ChunkedSoundFillsThreeTimesPlaysOutAndFreesItsSource) {
    // 25000 stereo frames = 100000 bytes of PCM.
    KCSound* sound = MakeSound(Tone(2, 44100, 25000), false);
    ASSERT_NE(nullptr, sound);
    sound->Play();
    EXPECT_EQ((std::vector<int>{48000, 48000}), sound->RecentFills());
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(1, KCSound::SourcesInUse());

    // After the decoder ran out, the sound still plays what is queued: a
    // pass that finds the end while the source plays keeps the source.
    // (A pass that comes after the last 1000 frames played out may end it.)
    bool endSeenWhilePlaying = false;
    EXPECT_TRUE(WaitUntil([&] {
        const bool wasPlaying = sound->IsPlaying();
        const std::size_t fillsBefore = sound->RecentFills().size();
        m_system->UpdateAll();
        if (fillsBefore == 3 && sound->RecentFills().size() == 4 && wasPlaying) {
            endSeenWhilePlaying = true;
            EXPECT_TRUE(sound->HasSource()) << "the last chunk was cut off";
        }
        return !sound->HasSource();
    }, kSoundDeadline, std::chrono::milliseconds(1)));
    if (!endSeenWhilePlaying) std::fprintf(stderr, "note: the end was found only after the last chunk\n");
    EXPECT_EQ((std::vector<int>{48000, 48000, 4000, 0}), sound->RecentFills());
    EXPECT_FALSE(sound->IsMarkedPlaying());
    EXPECT_EQ(0, KCSound::SourcesInUse());

    // Short streams that fit in one or two chunks end the same way.
    for (long frames : {3000L, 12000L, 13000L}) {
        KCSound* shortSound = MakeSound(Tone(2, 44100, frames), false);
        shortSound->Play();
        EXPECT_TRUE(shortSound->IsMarkedPlaying()) << frames;
        EXPECT_TRUE(PumpUntil([&] { return !shortSound->HasSource(); })) << frames;
    }
    EXPECT_EQ(0, KCSound::SourcesInUse());
}

TEST_F(SoundPlayback, ChunkedSourceThatRanDryRestartsWithFreshChunks) {
    // 48000 stereo frames: four full chunks; the first two play out in 0.55 s.
    KCSound* sound = MakeSound(Tone(2, 44100, 48000), false);
    ASSERT_NE(nullptr, sound);
    sound->Play();
    ASSERT_EQ((std::vector<int>{48000, 48000}), sound->RecentFills());
    // No pass runs: the queue runs dry and the source stops by itself.
    ASSERT_TRUE(WaitUntil([&] { return !sound->IsPlaying(); }));
    EXPECT_TRUE(sound->HasSource());
    EXPECT_TRUE(sound->IsMarkedPlaying());

    // The next pass refills both played-out buffers (a stale one would be
    // heard again) and starts the source again.
    m_system->UpdateAll();
    EXPECT_EQ((std::vector<int>{48000, 48000, 48000, 48000}), sound->RecentFills());
    EXPECT_TRUE(sound->IsPlaying());

    // It goes on to its end with nothing filled twice.
    ASSERT_TRUE(PumpUntil([&] { return !sound->HasSource(); }));
    EXPECT_EQ((std::vector<int>{48000, 48000, 48000, 48000, 0}), sound->RecentFills());
    EXPECT_EQ(0, KCSound::SourcesInUse());
}

TEST_F(SoundPlayback, WholeBufferSoundFreesItsSourceAfterPlayingOut) {
    KCSound* sound = MakeSound(Tone(1, 44100, 4410), true);  // 0.1 s
    ASSERT_NE(nullptr, sound);
    sound->Play();
    m_system->UpdateAll();
    EXPECT_TRUE(sound->HasSource());
    // The update right after the source reports its end frees the source.
    bool sawEnd = false;
    EXPECT_TRUE(WaitUntil([&] {
        sawEnd = sound->HasSource() && !sound->IsPlaying();
        m_system->UpdateAll();
        return sawEnd;
    }));
    EXPECT_FALSE(sound->HasSource());
    EXPECT_TRUE(sawEnd);
    EXPECT_FALSE(sound->IsMarkedPlaying());
    EXPECT_EQ(0, KCSound::SourcesInUse());
    // It plays again from the start.
    sound->Play();
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(SoundPlayback, PlayTimeCountsTheSamplesPlayed) {
    // The frame step has nothing to do with it, nor has the number of passes.
    g_EngineHooks.frameStep.store(1.0f);
    struct Case {
        long frames;
        int channels;
        bool wholeBuffer;
    } cases[] = {{25000, 2, false}, {30000, 1, false}, {4410, 1, true}};
    for (const Case& c : cases) {
        KCSound* sound = MakeSound(Tone(c.channels, 44100, c.frames), c.wholeBuffer);
        ASSERT_NE(nullptr, sound);
        EXPECT_EQ(0.0f, sound->PlayTime());
        sound->Play();
        float last = 0.0f;
        bool neverBackwards = true;
        ASSERT_TRUE(PumpUntil([&] {
            const float now = sound->PlayTime();
            neverBackwards = neverBackwards && now >= last;
            last = now;
            return !sound->HasSource();
        }));
        EXPECT_TRUE(neverBackwards) << c.frames;
        const float whole = static_cast<float>(c.frames) / 44100.0f;
        EXPECT_NEAR(whole, sound->PlayTime(), 1e-4f) << c.frames;
        // A second play adds its part; a stop keeps what was played.
        sound->Play();
        // On a loaded machine the short sound may play out before the first
        // look; it then counts whole, which the bounds below still accept.
        ASSERT_TRUE(WaitUntil([&] { return sound->SampleOffset() > 0 || !sound->IsPlaying(); }));
        sound->Stop();
        const float stopped = sound->PlayTime();
        EXPECT_GT(stopped, whole) << c.frames;
        EXPECT_LT(stopped, 2.0f * whole + 1e-4f) << c.frames;
        m_system->UpdateAll();
        EXPECT_EQ(stopped, sound->PlayTime()) << c.frames;
    }
}

TEST_F(SoundPlayback, BrokenImagesAreRefusedOrDecodeSafely) {
    // Long enough that the Vorbis headers (a few KB) are a small part of it.
    const std::vector<unsigned char> good = EncodeTone(Tone(2, 22050, 88200));
    const std::vector<unsigned char> surround = EncodeTone(Tone(3, 22050, 2000));
    ASSERT_FALSE(surround.empty());
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool refused;
    };
    // Damage in the middle: the headers and the last page stay whole.
    std::vector<unsigned char> damaged = good;
    for (std::size_t i = damaged.size() * 2 / 5; i < damaged.size() * 3 / 5; i += 7) damaged[i] ^= 0x5a;
    const Case cases[] = {
        {"empty", {}, true},
        {"not ogg", std::vector<unsigned char>(500, 'x'), true},
        {"headers cut", std::vector<unsigned char>(good.begin(), good.begin() + 60), true},
        {"three channels", surround, true},
        {"cut at three quarters", std::vector<unsigned char>(good.begin(), good.begin() + good.size() * 3 / 4), false},
        {"damaged in the middle", damaged, false},
    };
    for (const Case& c : cases) {
        for (bool wholeBuffer : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << " whole " << wholeBuffer);
            // Exactly sized copies, so that a read past the end shows under ASan.
            auto* bytes = new unsigned char[c.bytes.size() + 1];
            std::copy(c.bytes.begin(), c.bytes.end(), bytes);
            KCSound* sound = m_system->CreateSound(bytes, static_cast<int>(c.bytes.size()), 1, wholeBuffer);
            if (c.refused) {
                EXPECT_EQ(nullptr, sound);
            } else {
                // A whole-buffer sound decoded all of it at open; a chunked
                // one decodes while it plays and is destroyed while playing.
                ASSERT_NE(nullptr, sound);
                sound->Play();
                EXPECT_TRUE(sound->IsMarkedPlaying());
                PumpFor(100);
                EXPECT_EQ(1, m_system->DestroySound(sound));
            }
            delete[] bytes;
        }
    }
    EXPECT_EQ(0, KCSound::SourcesInUse());
}

}  // namespace
