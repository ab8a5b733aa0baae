// Sound banks and the music playlist on the null device: the bank XML,
// effects by name, gains, the playlist's order and wrap-around, and loading
// and freeing the sounds through the resource manager.
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>

#include "engine/core/Hooks.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "tests/platform/sound_support.h"

namespace {

// Checks how a bank of sounds is read from XML, played by name, stepped through as a playlist and
// loaded from files. A test fills the bank from a parsed document, gives its entries sounds either
// by attaching generated tones or by loading through a resource manager, and then inspects the
// groups. Playlist time comes from the frame step in the global engine hooks: a test stores a step
// there and calls the bank's Update, so no real clock decides when the list is looked at. The
// tracks themselves do have to play to their end, which the tests wait for.
class SoundBankTest : public SoundFixture {
protected:
    void TearDown() override {
        // The frame step is global and outlives the fixture, so a step left by Tick would
        // otherwise reach the next test.
        g_EngineHooks.frameStep.store(0.0f);
        SoundFixture::TearDown();
    }

    void LoadBank(const char* xml) {
        // ASSERT leaves only this helper, so after a parse error the calling test runs on with the
        // bank not loaded.
        ASSERT_TRUE(m_document.load_string(xml));
        m_bank.Load(m_document.child("sound"));
    }
    // Gives an entry a short generated sound (no resource behind it).
    KCSound* Attach(const char* group, const char* entry, long frames = 2205) {
        // Group and entry must both be in the loaded bank, since both pointers are dereferenced.
        // The default 2205 frames at 22050 per second last a tenth of a second, which keeps
        // waiting for a track's end short.
        KCSoundEntry* found = m_bank.FindGroup(group)->Find(entry);
        EXPECT_NE(nullptr, found);
        found->sound = MakeSound(Tone(1, 22050, frames), true);
        return found->sound;
    }
    // One look at the playlists: a frame step as long as the check period.
    void Tick() {
        // The step has to be stored before Update reads it, and it stays in force for later Update
        // calls until another is stored.
        g_EngineHooks.frameStep.store(m_bank.checkPeriod);
        m_bank.Update();
    }
    void WaitForEnd(KCSound* sound) {
        // Waiting does not move the playlist: the ended track stays current until the next look.
        ASSERT_TRUE(PumpUntil([&] { return !sound->IsMarkedPlaying(); }));
    }

    pugi::xml_document m_document;
    KCSoundBank m_bank;
};

TEST_F(SoundBankTest, LoadReadsGroupsAndEntries) {
    EXPECT_EQ(nullptr, m_bank.FindGroup("sounds"));
    LoadBank(R"(<sound>
        <group name="sounds">
          <s name="click" path="data/share/main/other click.ogg" streamed="Yes" cnt_buffers="3" looped="t"/>
          <s name="pop" path="pop.ogg" streamed="0" cnt_buffers="x"/>
          <s name="pop" path="pop2.ogg"/>
          <!-- a comment is no entry -->
        </group>
        <group name="music"><t name="b" path="b.ogg"/></group>
        <group name="music"><t name="a" path="a.ogg"/></group>
        <group name="extra"/>
      </sound>)");
    // Four group elements, but two are named "music", which leaves three.
    EXPECT_EQ(3u, m_bank.groups.size());
    KCSoundGroup* sounds = m_bank.FindGroup("sounds");
    ASSERT_NE(nullptr, sounds);
    EXPECT_EQ(2u, sounds->entries.size());
    EXPECT_FLOAT_EQ(1.0f, sounds->gain);
    EXPECT_FALSE(sounds->playing);
    const KCSoundEntry* click = sounds->Find("click");
    ASSERT_NE(nullptr, click);
    EXPECT_EQ("data/share/main/other click.ogg", click->path);
    EXPECT_TRUE(click->streamed);
    EXPECT_TRUE(click->looped);
    EXPECT_EQ(3, click->bufferCount);
    EXPECT_EQ(nullptr, click->sound);
    const KCSoundEntry* pop = sounds->Find("pop");
    ASSERT_NE(nullptr, pop);
    EXPECT_EQ("pop2.ogg", pop->path);  // the second of a name replaces the first
    EXPECT_FALSE(pop->streamed);
    // The count "x" is not a number and reads as 0.
    EXPECT_EQ(0, pop->bufferCount);
    ASSERT_NE(nullptr, m_bank.FindGroup("music"));
    // The later "music" group replaces the earlier one whole; their entries are not merged.
    EXPECT_EQ(nullptr, m_bank.FindGroup("music")->Find("b"));
    EXPECT_NE(nullptr, m_bank.FindGroup("music")->Find("a"));
    EXPECT_EQ(1, m_bank.Clear());
    EXPECT_EQ(nullptr, m_bank.FindGroup("sounds"));
}

TEST_F(SoundBankTest, PlaySoundByNameAndGain) {
    EXPECT_EQ(-1, m_bank.PlaySound("click"));  // no group "sounds"
    LoadBank(R"(<sound><g name="sounds"><s name="click" path="c.ogg"/><s name="none" path="n.ogg"/></g></sound>)");
    KCSound* click = Attach("sounds", "click", 22050);
    EXPECT_EQ(-1, m_bank.PlaySound("missing"));
    EXPECT_EQ(-1, m_bank.PlaySound("none"));  // entry without a sound
    EXPECT_EQ(0, KCSound::SourcesInUse());

    KCSoundGroup* sounds = m_bank.FindGroup("sounds");
    sounds->SetGain(0.0f);
    // A result of 1 means the entry was found with a sound, not that anything is heard: at gain 0
    // nothing starts and no source is taken.
    EXPECT_EQ(1, m_bank.PlaySound("click"));
    EXPECT_FALSE(click->IsMarkedPlaying());
    EXPECT_EQ(0, KCSound::SourcesInUse());

    sounds->SetGain(0.5f);
    EXPECT_EQ(1, m_bank.PlaySound("click"));
    EXPECT_TRUE(click->IsPlaying());
    EXPECT_FLOAT_EQ(0.5f, click->Gain());
    // Playing it again restarts it from its beginning.
    ASSERT_TRUE(PumpUntil([&] { return click->SampleOffset() > 2000; }));
    // The offset is above 2000 here, so a smaller one after the second call can only come from a
    // restart. The source count stays at 1 because the sound does not take a second source.
    const int before = click->SampleOffset();
    EXPECT_EQ(1, m_bank.PlaySound("click"));
    EXPECT_LT(click->SampleOffset(), before);
    EXPECT_EQ(1, KCSound::SourcesInUse());
}

TEST_F(SoundBankTest, PlaylistRunsInNameOrderAndWraps) {
    // The entries are written b, a, c so that playing a, b, c shows the order comes from the
    // names, not from the document.
    LoadBank(R"(<sound><g name="music"><t name="b" path="b.ogg"/><t name="a" path="a.ogg"/>
                <t name="c" path="c.ogg"/></g><g name="empty"/></sound>)");
    EXPECT_EQ(-1, m_bank.FindGroup("empty")->PlayFirst());
    KCSoundGroup* music = m_bank.FindGroup("music");
    KCSound* a = Attach("music", "a");
    KCSound* b = Attach("music", "b");
    KCSound* c = Attach("music", "c");
    m_bank.musicTickEnabled = true;
    m_bank.checkPeriod = 2.5f;

    ASSERT_EQ(1, music->PlayFirst());
    EXPECT_TRUE(music->playing);
    EXPECT_EQ("a", music->Current()->name);
    EXPECT_TRUE(a->IsMarkedPlaying());

    // Looks while the track plays change nothing; nor does a step below the period.
    Tick();
    EXPECT_EQ("a", music->Current()->name);
    WaitForEnd(a);
    // With a period of 2.5, steps of 1 add up to 1 and 2, both too little, and only the third
    // Update reaches 3 and looks at the ended track.
    g_EngineHooks.frameStep.store(1.0f);
    m_bank.Update();
    m_bank.Update();
    EXPECT_EQ("a", music->Current()->name);
    m_bank.Update();  // 3 s since the last look
    EXPECT_EQ("b", music->Current()->name);
    EXPECT_TRUE(b->IsMarkedPlaying());
    // The sum restarts from zero; the 0.5 beyond the period is not carried over.
    EXPECT_FLOAT_EQ(0.0f, m_bank.accumulatedTime);

    WaitForEnd(b);
    Tick();
    EXPECT_EQ("c", music->Current()->name);
    EXPECT_TRUE(c->IsMarkedPlaying());
    WaitForEnd(c);
    Tick();
    EXPECT_EQ("a", music->Current()->name);
    EXPECT_TRUE(a->IsMarkedPlaying());

    // At gain 0 the list still moves on once a track ended, but starts nothing.
    WaitForEnd(a);
    music->SetGain(0.0f);
    Tick();
    EXPECT_EQ("b", music->Current()->name);
    EXPECT_FALSE(b->IsMarkedPlaying());
    // The entry b was never started, so this look finds it not playing and moves on at once. At
    // gain 0 the list thus advances one entry per look.
    Tick();
    EXPECT_EQ("c", music->Current()->name);

    // Without the music tick nothing moves.
    m_bank.musicTickEnabled = false;
    // The entry c is not playing either, so with the tick enabled this look would wrap to a.
    Tick();
    EXPECT_EQ("c", music->Current()->name);
}

TEST_F(SoundBankTest, SetGainChangesAPlayingTrack) {
    LoadBank(R"(<sound><g name="music"><t name="a" path="a.ogg"/><t name="b" path="b.ogg"/></g></sound>)");
    KCSoundGroup* music = m_bank.FindGroup("music");
    KCSound* a = Attach("music", "a", 22050);
    Attach("music", "b");
    music->SetGain(0.8f);
    ASSERT_EQ(1, music->PlayFirst());
    EXPECT_FLOAT_EQ(0.8f, a->Gain());
    // The new gain reaches the current track at once, without a restart or an Update.
    music->SetGain(0.25f);
    EXPECT_FLOAT_EQ(0.25f, music->gain);
    EXPECT_FLOAT_EQ(0.25f, a->Gain());
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(SoundBankTest, SoundsLoadAndFreeThroughTheResourceManager) {
    const std::string resources = std::filesystem::current_path().string() + "/Resources/";
    std::filesystem::create_directories(resources);
    auto write = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream out(resources + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("tone.ogg", EncodeTone(Tone(2, 44100, 44100)));
    write("beep.ogg", EncodeTone(Tone(1, 22050, 2000)));
    write("broken.ogg", std::vector<unsigned char>(300, 'z'));
    std::filesystem::create_directories(resources + "sfx");
    write("sfx/notes.ogg", std::vector<unsigned char>(300, 'n'));

    KCResourceManager manager;
    g_pResourceManager = &manager;
    ASSERT_EQ(1, KCResourceManager::Mount(""));
    // Files of a mounted subfolder are named by folder, a space and file name: sfx/notes.ogg
    // becomes "sfx notes.ogg", as the bank's path spells it.
    ASSERT_EQ(1, KCResourceManager::Mount("sfx"));
    LoadBank(R"(<sound><g name="sounds">
        <s name="beep" path="beep.ogg" streamed="true"/>
        <s name="tone" path="tone.ogg"/>
        <s name="same" path="tone.ogg"/>
        <s name="broken" path="broken.ogg"/>
        <s name="gone" path="gone.ogg"/>
        <s name="notes" path="sfx notes.ogg"/></g></sound>)");
    KCSoundGroup* sounds = m_bank.FindGroup("sounds");
    testing::internal::CaptureStderr();
    // The result is 1 although three of the six entries fail; those just keep a null sound.
    EXPECT_EQ(1, sounds->LoadSounds());
    // A file that is no Ogg Vorbis stream is named by its resource name.
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("sound \"broken.ogg\": not an Ogg Vorbis stream"), std::string::npos) << reported;
    EXPECT_NE(reported.find("sound \"sfx notes.ogg\": not an Ogg Vorbis stream"), std::string::npos) << reported;
    EXPECT_EQ(nullptr, sounds->Find("notes")->sound);
    KCSound* tone = sounds->Find("tone")->sound;
    ASSERT_NE(nullptr, tone);
    ASSERT_NE(nullptr, sounds->Find("beep")->sound);
    // An entry marked streamed="true" can still be held as a whole buffer, so the attribute must
    // not be taken to mean chunked playback.
    EXPECT_TRUE(sounds->Find("beep")->sound->IsWholeBuffer());
    EXPECT_FALSE(tone->IsWholeBuffer());
    EXPECT_EQ(tone, sounds->Find("same")->sound);  // one resource, one sound
    EXPECT_EQ(nullptr, sounds->Find("broken")->sound);
    EXPECT_EQ(nullptr, sounds->Find("gone")->sound);
    KCResourceFile* file = manager.FindByData(tone);
    ASSERT_NE(nullptr, file);
    // The entries "tone" and "same" each hold one use of the shared resource.
    EXPECT_EQ(2, file->useCount);
    EXPECT_EQ(2, m_system->SoundCount());

    // Freeing the resource of a playing chunked sound stops it first and
    // gives its source back; the streaming pass never sees it again.
    EXPECT_EQ(1, m_bank.PlaySound("tone"));
    EXPECT_EQ(1, m_bank.PlaySound("beep"));
    EXPECT_EQ(2, KCSound::SourcesInUse());
    m_system->UpdateAll();
    EXPECT_EQ(1, sounds->ReleaseSounds());
    EXPECT_EQ(nullptr, sounds->Find("tone")->sound);
    EXPECT_EQ(0, file->useCount);
    // Releasing only drops the use counts to 0; the sounds are gone after the collection. That is
    // why the count is read through file before this call.
    manager.CollectGarbage();
    EXPECT_EQ(0, m_system->SoundCount());
    EXPECT_EQ(0, KCSound::SourcesInUse());
    m_system->UpdateAll();
    sounds->Clear();
    EXPECT_TRUE(sounds->entries.empty());
    g_pResourceManager = nullptr;
}

// The game's own bank: every sound it names opens, and nothing is reported.
TEST_F(SoundBankTest, EverySoundOfTheShippedBankOpens) {
    namespace fs = std::filesystem;
    // Clears files left by earlier tests, such as the deliberately broken ones, so that only the
    // shipped files are mounted. Working on a copy leaves the source tree untouched.
    fs::remove_all("Resources");
    fs::copy(fs::path(VANTOR_SOURCE_DIR) / "Resources", "Resources", fs::copy_options::recursive);
    const pugi::xml_parse_result parsed = m_document.load_file("Resources/data/share/main/other/sound.xml");
    ASSERT_TRUE(parsed) << parsed.description();
    KCResourceManager manager;
    g_pResourceManager = &manager;
    ASSERT_EQ(1, KCResourceManager::Mount(""));
    ASSERT_EQ(1, KCResourceManager::Mount("data/share/main/sound"));
    m_bank.Load(m_document.child("sound"));
    testing::internal::CaptureStderr();
    int entries = 0;
    for (const char* name : {"sounds", "music"}) {
        KCSoundGroup* group = m_bank.FindGroup(name);
        ASSERT_NE(nullptr, group) << name;
        EXPECT_EQ(1, group->LoadSounds());
        for (const auto& entry : group->entries) {
            ++entries;
            EXPECT_NE(nullptr, entry.second->sound) << name << " " << entry.first;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Without a lower bound, a bank with empty groups would pass the loop above with nothing
    // checked.
    EXPECT_GT(entries, 5);
    // The uses are given up first, then the unused sounds collected, and only then is the global
    // pointer cleared, before the local manager is destroyed.
    for (const char* name : {"sounds", "music"}) m_bank.FindGroup(name)->ReleaseSounds();
    manager.CollectGarbage();
    g_pResourceManager = nullptr;
}

}  // namespace
