// The resource manager used by a loading thread while the main thread draws:
// both look up, load, release and collect the same and different documents,
// textures and sounds at once, and the sound thread streams what plays.
// Under ThreadSanitizer (-DVANTOR_TSAN=ON) this is the proof of the thread
// rule; in the other builds it checks that nothing is lost or freed in use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Values.h"
#include "engine/platform/Render.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "engine/resources/Repository.h"
#include "tests/platform/sound_support.h"
#include "tests/resources/ResourceTestSupport.h"

using restest::WriteResource;

namespace {

// What one thread holds: the data it acquired, each with one reference.
struct Holdings {
    std::vector<std::pair<std::string, pugi::xml_document*>> documents;
    std::vector<std::pair<int, KCTexture*>> textures;
    std::vector<KCSound*> sounds;
};

class ResourceThreads : public restest::ManagerTest {
protected:
    static void SetUpTestSuite() { UseSoundDriver("null"); }

    void SetUp() override {
        restest::ManagerTest::SetUp();
        ASSERT_EQ(m_render.Init(nullptr, 0.1f, 0.0f), 1);
        ASSERT_EQ(m_sound.Init(), 1) << "the null device did not open";
        // Shared names in the main repository, each thread's own names in a
        // repository of its own.
        for (int i = 0; i < kShared; ++i) {
            WriteResource("doc" + std::to_string(i) + ".xml", "<doc" + std::to_string(i) + "/>");
            WriteResource("tex" + std::to_string(i) + ".bmp", restest::TinyBmp(uint8_t(i * 10)));
        }
        const std::vector<unsigned char> tone = EncodeTone(Tone(1, 22050, 6000));
        WriteResource("tone.ogg", std::string(tone.begin(), tone.end()));
        for (const char* side : {"main", "loader"})
            for (int i = 0; i < kShared; ++i)
                WriteResource(std::string(side) + "/own" + std::to_string(i) + ".xml", "<own/>");
        ASSERT_EQ(KCResourceManager::Mount(""), 1);
        ASSERT_EQ(KCResourceManager::Mount("main"), 1);
        ASSERT_EQ(KCResourceManager::Mount("loader"), 1);
        m_texturesBefore = m_render.TextureCount();
    }

    // One step of random work; the thread's holdings change with it.
    void Step(std::mt19937& random, Holdings& held, const std::string& side) {
        KCResourceManager& manager = rm();
        const int pick = int(random() % kShared);
        switch (random() % 9) {
        case 0:
        case 1: {
            const std::string name = random() % 2 ? "doc" + std::to_string(pick) + ".xml"
                                                  : side + " own" + std::to_string(pick) + ".xml";
            pugi::xml_document* doc = manager.AcquireDocument(name);
            ASSERT_NE(doc, nullptr) << name;
            held.documents.emplace_back(name, doc);
            break;
        }
        case 2: {
            KCTexture* texture = manager.AcquireTexture("tex" + std::to_string(pick) + ".bmp");
            ASSERT_NE(texture, nullptr);
            held.textures.emplace_back(pick, texture);
            break;
        }
        case 3: {
            KCSound* sound = manager.AcquireSound("tone.ogg", 1, random() % 2 == 0);
            ASSERT_NE(sound, nullptr);
            if (random() % 2) sound->Play();
            held.sounds.push_back(sound);
            break;
        }
        case 4:
        case 5:
            ReleaseOne(random, held);
            break;
        case 6:
            manager.CollectGarbage();
            break;
        case 7: {
            // A look at a record's fields holds the lock, as the rule asks.
            std::lock_guard<KCResourceManager::Mutex> lock(KCResourceManager::Lock());
            if (KCResourceFile* file = manager.Get("doc" + std::to_string(pick) + ".xml")) {
                EXPECT_GE(file->size, 0);
            }
            break;
        }
        default:
            if (!held.documents.empty()) {
                EXPECT_NE(manager.FindByData(held.documents.back().second), nullptr);
            }
            break;
        }
        CheckHoldings(held);
    }

    // Everything held is still whole: the other thread's collections and
    // releases never free what this one holds a reference on.
    static void CheckHoldings(const Holdings& held) {
        if (!held.documents.empty()) {
            const auto& last = held.documents.back();
            const std::string root = last.second->document_element().name();
            EXPECT_EQ(root.substr(0, 3), last.first.substr(0, 3) == "doc" ? "doc" : "own") << last.first;
        }
        if (!held.textures.empty()) {
            const auto& last = held.textures.back();
            EXPECT_EQ(last.second->width, 2);
            EXPECT_EQ(last.second->GetPixel(0, 0) & 0xFFu, uint32_t(last.first * 10));
        }
        if (!held.sounds.empty()) {
            EXPECT_EQ(held.sounds.back()->Rate(), 22050);
        }
    }

    void ReleaseOne(std::mt19937& random, Holdings& held) {
        KCResourceManager& manager = rm();
        switch (random() % 3) {
        case 0:
            if (!held.documents.empty()) {
                manager.ReleaseDocument(held.documents.back().second);
                held.documents.pop_back();
            }
            break;
        case 1:
            if (!held.textures.empty()) {
                manager.ReleaseTexture(held.textures.back().second);
                held.textures.pop_back();
            }
            break;
        default:
            if (!held.sounds.empty()) {
                manager.ReleaseByData(held.sounds.back());
                held.sounds.pop_back();
            }
            break;
        }
    }

    void ReleaseAllHeld(Holdings& held) {
        for (auto& doc : held.documents) rm().ReleaseDocument(doc.second);
        for (auto& texture : held.textures) rm().ReleaseTexture(texture.second);
        for (KCSound* sound : held.sounds) rm().ReleaseByData(sound);
        held = Holdings();
    }

    // The main thread's frame: draws with the newest texture it holds, which
    // uploads it, and lets the renderer delete what was released.
    void DrawFrame(const Holdings& held) {
        if (m_render.BeginFrame() != 1) return;
        if (!held.textures.empty()) {
            KEL::KS_VERTEX quad[4];
            quad[1].x = quad[2].x = 16.0f;
            quad[2].y = quad[3].y = 16.0f;
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            m_render.DrawBatch(quad, held.textures.back().second, KCRenderState(0), 4, indices, 6);
        }
        m_render.EndFrame();
    }

    static constexpr int kShared = 4;
    KCRender m_render;
    KCSoundSystem m_sound;
    size_t m_texturesBefore = 0;
};

TEST_F(ResourceThreads, LoaderAndMainThreadShareTheManager) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(3);
    KCThread* streaming = KCThread::Start(SoundThreadProc, &m_sound);
    std::atomic<long> loaderSteps{0};
    Holdings loaderHeld;
    std::thread loader([&] {
        std::mt19937 random(7);
        while (Clock::now() < end) {
            Step(random, loaderHeld, "loader");
            ++loaderSteps;
            if (loaderHeld.documents.size() + loaderHeld.textures.size() + loaderHeld.sounds.size() > 24)
                ReleaseAllHeld(loaderHeld);
        }
        ReleaseAllHeld(loaderHeld);
    });

    std::mt19937 random(11);
    Holdings mainHeld;
    long mainSteps = 0;
    while (Clock::now() < end) {
        Step(random, mainHeld, "main");
        if (++mainSteps % 8 == 0) DrawFrame(mainHeld);
        if (mainHeld.documents.size() + mainHeld.textures.size() + mainHeld.sounds.size() > 24)
            ReleaseAllHeld(mainHeld);
    }
    ReleaseAllHeld(mainHeld);
    loader.join();
    ASSERT_TRUE(streaming->Stop(-113));
    KCThread::Remove(streaming);
    EXPECT_GT(loaderSteps.load(), 100);
    EXPECT_GT(mainSteps, 100);

    // With every reference dropped, one collection frees it all.
    rm().CollectGarbage();
    DrawFrame(Holdings());
    for (const auto& entry : rm().mainRepository) {
        EXPECT_FALSE(entry.second->loaded) << entry.first;
        EXPECT_EQ(entry.second->useCount, 0) << entry.first;
    }
    for (KCRepository* repo : rm().repositories)
        for (const auto& entry : repo->entries) EXPECT_FALSE(entry.second->loaded) << entry.first;
    EXPECT_EQ(m_render.TextureCount(), m_texturesBefore);
    EXPECT_EQ(m_sound.SoundCount(), 0);
    EXPECT_EQ(KCSound::SourcesInUse(), 0);
}

// The engine frees every loaded resource while the renderer and the sound
// system still exist, references or not; the records stay and load again.
TEST_F(ResourceThreads, ReleaseAllFreesWhatIsStillHeld) {
    pugi::xml_document* doc = rm().AcquireDocument("doc0.xml");
    KCTexture* texture = rm().AcquireTexture("tex1.bmp");
    KCSound* sound = rm().AcquireSound("tone.ogg", 1, false);
    ASSERT_TRUE(doc && texture && sound);
    sound->Play();
    EXPECT_EQ(m_sound.SoundCount(), 1);
    EXPECT_EQ(rm().ReleaseAll(), 3);
    EXPECT_EQ(m_sound.SoundCount(), 0);
    EXPECT_EQ(KCSound::SourcesInUse(), 0);
    DrawFrame(Holdings());
    EXPECT_EQ(m_render.TextureCount(), m_texturesBefore);
    EXPECT_EQ(rm().FindByData(doc), nullptr);
    EXPECT_EQ(rm().Get("doc0.xml")->useCount, 0);
    EXPECT_NE(rm().AcquireDocument("doc0.xml"), nullptr) << "loaded again on the next use";
    EXPECT_EQ(rm().ReleaseAll(), 1);
    EXPECT_EQ(rm().ReleaseAll(), 0);
}

}  // namespace
