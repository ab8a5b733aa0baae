// The decoder's memory callbacks and the silent path without a device.
#include "tests/platform/sound_support.h"

#include "engine/platform/Thread.h"

namespace {

TEST(SoundMemoryStream, SeekStaysInsideTheImage) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        std::int64_t start, offset;
        int whence, result;
        std::int64_t position;
    };
    const Case cases[] = {
        {3, 0, 0, 0, 0},    {3, 10, 0, 0, 10},  {3, 11, 0, -1, 3}, {3, -1, 0, -1, 3},
        {3, 4, 1, 0, 7},    {3, -3, 1, 0, 0},   {3, -4, 1, -1, 3}, {3, 8, 1, -1, 3},
        {3, 0, 2, 0, 10},   {3, -4, 2, 0, 6},   {3, -10, 2, 0, 0}, {3, -11, 2, -1, 3},
        {3, 1, 2, -1, 3},   {3, 0, 3, -1, 3},   {3, INT64_MAX, 1, -1, 3},
    };
    for (const Case& c : cases) {
        KCMemoryStream stream{bytes, 10, c.start};
        EXPECT_EQ(c.result, MemoryStreamSeek(&stream, c.offset, c.whence))
            << c.offset << " whence " << c.whence;
        EXPECT_EQ(c.position, MemoryStreamTell(&stream)) << c.offset << " whence " << c.whence;
    }
}

TEST(SoundMemoryStream, ReadStopsAtTheEnd) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    KCMemoryStream stream{bytes, 10, 0};
    unsigned char out[16] = {};
    EXPECT_EQ(4u, MemoryStreamRead(out, 1, 4, &stream));
    EXPECT_EQ(3, out[3]);
    // Whole items only: 6 bytes left hold one 4-byte item.
    EXPECT_EQ(1u, MemoryStreamRead(out, 4, 3, &stream));
    EXPECT_EQ(7, out[3]);
    EXPECT_EQ(2u, MemoryStreamRead(out, 1, 16, &stream));
    EXPECT_EQ(9, out[1]);
    EXPECT_EQ(0u, MemoryStreamRead(out, 1, 16, &stream));
    EXPECT_EQ(10, MemoryStreamTell(&stream));
    // A count whose byte size does not fit a size_t reads what is left.
    stream.position = 8;
    EXPECT_EQ(1u, MemoryStreamRead(out, 2, SIZE_MAX, &stream));
}

// ALSOFT_DRIVERS=none: no device, sounds are made but stay silent, and the
// sound thread runs and stops with its exit code.
TEST(SoundNoDevice, SoundsStaySilentAndTheThreadStops) {
    UseSoundDriver("none");
    KCSoundSystem system;
    EXPECT_EQ(&system, g_pSoundSystem);
    EXPECT_EQ(-1, system.Init());
    EXPECT_FALSE(system.HasDevice());

    std::vector<unsigned char> image = EncodeTone(Tone(1, 22050, 2000));
    KCSound* sound = system.CreateSound(image.data(), static_cast<int>(image.size()), 1, false);
    ASSERT_NE(nullptr, sound);
    EXPECT_EQ(1, system.SoundCount());
    KCThread* thread = KCThread::Start(SoundThreadProc, &system);
    sound->Play();
    EXPECT_FALSE(sound->IsMarkedPlaying());
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->SetGain(0.5f));
    sound->Stop();
    ASSERT_TRUE(thread->Stop(-113));
    EXPECT_EQ(-113, thread->ExitCode());
    KCThread::Remove(thread);
    EXPECT_EQ(image.data(), sound->TakeData());
    EXPECT_EQ(1, system.DestroySound(sound));
    EXPECT_EQ(0, system.SoundCount());
}

}  // namespace
