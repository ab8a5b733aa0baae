// An Ogg Vorbis file cut short inside its three header packets is reported
// as cut, not as something that is no Ogg Vorbis stream at all. The fixture
// was written by oggenc (vorbis-tools) from a quarter second of 440 Hz made
// by sox: a 58-byte first page, the comment and set-up packets on a second
// page ending at byte 3381, then one page of audio.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/sound/OggProbe.h"
#include "tests/platform/sound_support.h"

namespace {

std::vector<unsigned char> ReadFixture(const char* name) {
    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/tests/platform/fixtures/" + name, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What CreateSound writes to standard error for these bytes; the sound it
// made (if any) is destroyed again.
std::string OpenMessage(KCSoundSystem& system, std::vector<unsigned char> bytes, bool* opened) {
    testing::internal::CaptureStderr();
    KCSound* sound = system.CreateSound(bytes.data(), static_cast<int>(bytes.size()), 1, false);
    const std::string message = testing::internal::GetCapturedStderr();
    *opened = sound != nullptr;
    if (sound) system.DestroySound(sound);
    return message;
}

TEST(SoundOggHeaders, CutsInsideTheHeadersAreReportedAsCut) {
    const std::vector<unsigned char> file = ReadFixture("oggenc_tone.ogg");
    ASSERT_EQ(file.size(), 3712u) << "fixture missing or changed";
    KCSoundSystem system;  // no device needed: opening fails before any playback

    struct Case {
        std::size_t length;
        KCOggHeaders probe;
        const char* where;
    } cases[] = {
        {20, KCOggHeaders::Cut, "inside the first page header"},
        {27, KCOggHeaders::Cut, "before the first segment table"},
        {40, KCOggHeaders::Cut, "inside the identification packet"},
        {58, KCOggHeaders::Cut, "after the first page"},
        {70, KCOggHeaders::Cut, "inside the second page header"},
        {1000, KCOggHeaders::Cut, "inside the comment or set-up packet"},
        {3380, KCOggHeaders::Cut, "one byte short of the set-up packet"},
        {3381, KCOggHeaders::Complete, "at the end of the headers"},
        {file.size(), KCOggHeaders::Complete, "whole"},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> cut(file.begin(), file.begin() + std::ptrdiff_t(c.length));
        EXPECT_EQ(ProbeOggHeaders(cut.data(), cut.size()), c.probe) << c.where;
        if (c.probe != KCOggHeaders::Cut) continue;
        bool opened = true;
        const std::string message = OpenMessage(system, cut, &opened);
        EXPECT_FALSE(opened) << c.where;
        EXPECT_NE(message.find("cut inside its headers"), std::string::npos) << c.where << ": " << message;
        EXPECT_EQ(message.find("not an Ogg Vorbis stream"), std::string::npos) << c.where;
    }
    bool opened = false;
    OpenMessage(system, file, &opened);
    EXPECT_TRUE(opened) << "the whole file plays";
}

TEST(SoundOggHeaders, OtherBytesAreNoOggVorbisStream) {
    std::vector<unsigned char> file = ReadFixture("oggenc_tone.ogg");
    ASSERT_GT(file.size(), 64u);
    std::vector<unsigned char> otherCodec = file;
    otherCodec[28 + 1] = 'X';  // "vorbis" of the identification packet
    const std::string text = "RIFF....WAVEfmt not an ogg at all";
    const std::vector<std::vector<unsigned char>> images = {
        otherCodec,
        std::vector<unsigned char>(text.begin(), text.end()),
        std::vector<unsigned char>(file.begin(), file.begin() + 3),
    };
    KCSoundSystem system;
    for (const auto& image : images) {
        EXPECT_EQ(ProbeOggHeaders(image.data(), image.size()), KCOggHeaders::NotVorbis);
        bool opened = true;
        const std::string message = OpenMessage(system, image, &opened);
        EXPECT_FALSE(opened);
        EXPECT_NE(message.find("not an Ogg Vorbis stream"), std::string::npos) << message;
    }
    EXPECT_EQ(ProbeOggHeaders(nullptr, 0), KCOggHeaders::NotVorbis);
}

}  // namespace
