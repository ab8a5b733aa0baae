// The game object's construction, set-up on the loader thread, screen
// preparation, saving and teardown.
#include "game/app/Game.h"

#include <cstdio>

#include "engine/runtime/FatalError.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/MessageBox.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/GameControls.h"
#include "game/app/Leaderboards.h"
#include "game/app/LoadingScreen.h"
#include "game/app/ShopServices.h"
#include "game/app/Store.h"
#include "game/app/Trophies.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"

namespace {

// Runs inside the constructor's initialiser list, so host is a game still being built and can only
// be stored at this point, not called. The fonts, strings and sounds are plain pointers read out
// of the context now; a service put in their place later would not reach the level.
gcGameplayServices MakeServices(gcApplication& app, KCGameContext& context, gcGameplayHost* host) {
    gcGameplayServices services;
    services.bus = &context.eventBus;
    services.gameplayFiles = &app.gameplaySettings;
    // In-app mode follows from the edition naming an "inapp" file, the same test by which Setup
    // decides to load the purchase layer.
    services.inAppMode = !app.editionSettings.GetString("inapp").empty();
    services.fonts = context.fontRegistry.get();
    services.strings = context.stringTable.get();
    services.sounds = context.soundBank.get();
    services.host = host;
    return services;
}

// A manager already in the context is used again. The click sound is bound only when the manager
// is made, so a second game does not bind it twice.
KCWindowManager& InstallWindowManager(KCGameContext& context, const WindowCreatorMap& windowTypes) {
    if (!context.windowManager) {
        context.windowManager = KCMakeService<KCWindowManager>(context.stringTable.get());
        context.windowManager->clickSound.Bind<&gcApplication::PlayClickSound>(&gcApplication::Instance());
    }
    // Outside the test above on purpose: the destructor of an earlier game takes the map away, so
    // a manager that is used again needs it set anew.
    context.windowManager->SetCreatorMap(&windowTypes);
    return *context.windowManager;
}

// Takes the named document, hands it to read and drops it; a missing or
// broken document is the fatal loading error.
void ReadRequired(const std::string& name, const std::function<void(const pugi::xml_document&)>& read) {
    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) FatalLoadError(name);
    read(*doc);
}

}  // namespace

// The members are built in the order Game.h declares them, and m_windows must come before m_fade,
// which dereferences it. Packs and tutorial are still null here; Setup loads them only if SetPacks
// and SetTutorial were called before it.
gcGame::gcGame(gcApplication& app, KCGameContext& context, const WindowCreatorMap& windowTypes)
    : m_app(app),
      m_context(context),
      m_windows(&InstallWindowManager(context, windowTypes)),
      m_players(&InstallPlayerManager(context)),
      m_store(&KCIgpStore::Instance()),
      m_ads(&KCAdRegistry::Instance()),
      m_gameplay(MakeServices(app, context, this)),
      m_fade(*m_windows) {
    gcInstallShopServices(context);
    context.game = this;
    RegisterHandler<&gcGame::OnCursorModeChanged>(gcEventId::CursorModeChanged, this);
    RegisterHandler<&gcGame::OnDisplayModeChanged>(gcEventId::DisplayModeChanged, this);
    RegisterHandler<&gcGame::OnMusicVolumeChanged>(gcEventId::MusicVolumeChanged, this);
    RegisterHandler<&gcGame::OnSoundsVolumeChanged>(gcEventId::SoundsVolumeChanged, this);
    context.eventBus.AddListener(this);
    // Each file's save takes the state as it is when the save starts.
    m_saves.Add(KCPlayerManager::kFileName, [this] {
        // Counted here and not in the "game.xml" save below, so saving both files raises the count
        // by one. It rises even if the write then fails.
        ++m_saveCount;
        // Pack progress has to reach the current player before the manager writes the profiles on
        // the next line; the other way round it would miss this file.
        if (m_packs && CurrentPlayer()) m_packs->SaveProgress(CurrentPlayer());
        return m_players->Save(m_app.UserFolder());
    });
    m_saves.Add("game.xml", [this] { return m_app.SaveUserSettings(); });
}

// The store, the ad registry and the player manager are not owned and may live on, so each pointer
// back to this object has to go.
gcGame::~gcGame() {
    // The map was handed for the game's life; the manager may outlive it.
    m_windows->SetCreatorMap(nullptr);
    // The comparison with this matters: if another game has taken over the delegate in the
    // meantime, its registration must stay. The same holds for the three lines below.
    if (m_players && m_players->delegate == this) m_players->delegate = nullptr;
    if (m_store && m_store->delegate == this) m_store->delegate = nullptr;
    if (m_ads && m_ads->delegate == this) m_ads->delegate = nullptr;
    if (m_context.game == this) m_context.game = nullptr;
    // The player belongs to the manager and may outlive the game, so its statistic must not keep
    // an owner.
    if (CurrentPlayer()) CurrentPlayer()->statistic.SetOwner(nullptr, nullptr);
}

// An empty answer means that the edition leaves the key out. Setup then skips "inapp", "ad" and
// "leaderboard", but treats empty "scenes" as fatal.
const std::string& gcGame::Edition(const std::string& key) const { return m_app.editionSettings.GetString(key); }

bool gcGame::IsMobile() const { return m_app.IsMobilePlatform(); }

// Answers false each time, so that Setup can record the reason and leave in one return statement.
bool gcGame::FailSetup(const std::string& why) {
    m_setupFailed = true;
    m_setupError = why;
    // The box belongs to the main thread; headless it is a line on standard error.
    gcRunOnMainThread([why] { ShowMessageBox("Loading failed", why + "\nThe game cannot start."); });
    return false;
}

// Failure takes two ways: a required document that is missing goes to FatalLoadError, while the
// other loaders leave through FailSetup. The order matters, as the profiles need the template and
// the shop, and the level controls need the windows.
bool gcGame::Setup() {
    m_setupDone = false;
    m_setupFailed = false;
    ReadRequired(Edition("player"), [this](const pugi::xml_document& doc) { m_template.LoadXml(doc.document_element()); });

    if (m_packs) {
        if (!m_packs->Load(Edition("pack_item"))) return FailSetup("The packs could not be read.");
    } else {
        ErrorLine("game: no pack catalogue installed; the game runs without packs");
    }

    ReadRequired(kSoundFile, [this](const pugi::xml_document& doc) {
        KCSoundBank& bank = *m_context.soundBank;
        const pugi::xml_node root = doc.document_element();
        // The list may be the root element itself or a child of it. With neither, pugixml hands
        // over an empty node instead of failing.
        bank.Load(std::string(root.name()) == "sound" ? root : root.child("sound"));
        for (const char* group : {"music", "sounds"})
            if (KCSoundGroup* g = bank.FindGroup(group)) g->LoadSounds();
    });

    if (!m_context.trophies->Load(Edition("trophies")))
        return FailSetup("The trophies file \"" + Edition("trophies") + "\" could not be read.");
    if (!m_context.fontRegistry->Load(kFontsFile))
        return FailSetup(std::string("The fonts file \"") + kFontsFile + "\" could not be read.");

    // The shop's largest counts bound the item counts the profiles read.
    if (!LoadStoreFile(m_context.shopItems, Edition("store"))) FatalLoadError(Edition("store"));
    // Delegate, template and bounds are all set before Load, so that they are in place while the
    // profiles are read.
    m_players->delegate = this;
    m_players->profileTemplate = &m_template;
    m_players->largestSold = LargestValuesSold(m_context.shopItems);
    m_players->Load(m_app.UserFolder());

    if (!Edition("inapp").empty()) {
        ReadRequired(Edition("inapp"), [this](const pugi::xml_document& doc) {
            m_store->Load(doc.document_element(), IgpDefaultAppKey(m_app.gameSettings), nullptr);
        });
        m_store->delegate = this;
    }
    if (!Edition("ad").empty()) {
        ReadRequired(Edition("ad"), [this](const pugi::xml_document& doc) {
            // Set before Load, so the game already listens if something is reported during it.
            m_ads->delegate = this;
            const pugi::xml_node root = doc.document_element();
            m_ads->Load(std::string(root.name()) == "ad" ? root : root.child("ad"));
        });
        // Has to follow the load, since ShowBanner looks its provider up in the registry.
        ShowBanner();
    }
    if (m_tutorial) m_tutorial->Build(Edition("tutorial_postfix"));

    if (!Edition("leaderboard").empty()) m_context.leaderboards->Load(Edition("leaderboard"));

    // On mobile the test stops before the load, so no cursor file is needed there; PrepareScreens
    // and Teardown leave the cursor alone by the same test.
    if (!IsMobile() && !m_cursor.Load(kCursorFile))
        return FailSetup(std::string("The cursor file \"") + kCursorFile + "\" could not be read.");
    // Without screens the game would start to an empty window.
    if (Edition("scenes").empty()) FatalLoadError("edition.scenes");
    if (!m_windows->LoadScenes(Edition("scenes")))
        return FailSetup("The screens of \"" + Edition("scenes") + "\" could not be made.");
    if (!LoadPurchaseOverlay())
        return FailSetup(std::string("The purchase overlay of \"") + kDataFile + "\" could not be read.");

    m_gameplay.LoadSettings();
    // Made once and kept if Setup runs again. It comes after LoadScenes because the controls are
    // given the window manager.
    if (!m_controlSet) m_controlSet = gcMakeLevelControls(m_gameplay, m_context, *m_windows);
    m_gameplay.LoadEffects();
    // This opens saving. Until here, and after any early return above, the save methods do
    // nothing.
    m_setupDone = true;
    return true;
}

// A window in mid-animation is only marked with closeRequested and keeps its resources, unless the
// caller insists. Windows that were not prepared are left alone.
void gcGame::ReleaseWindowNow(KCWindow& window, bool evenWhenAnimating) {
    if (!window.prepared) return;
    if (window.animating && !evenWhenAnimating) {
        window.closeRequested = true;
        return;
    }
    window.Release();
}

// Old windows are released and the garbage collected before anything is prepared, so the new
// screens do not load on top of resources nobody uses any more. Names without a window are
// skipped.
bool gcGame::PrepareScreens() {
    for (auto& window : m_windows->windows) ReleaseWindowNow(*window, false);
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
    if (!IsMobile()) {
        if (KEL::G_SPRITE* sprite = m_cursor.Sprite()) sprite->LoadResources();
        for (const char* name : {gcWindowName::Title, gcWindowName::TitleTop})
            if (KCWindow* w = FindWindow(name)) w->Prepare();
    }
    for (const char* name : {gcWindowName::Options, gcWindowName::ConfirmExit, gcWindowName::Players, gcWindowName::Packs,
                             gcWindowName::Sidebar, gcWindowName::Trophy, gcWindowName::Levels})
        if (KCWindow* w = FindWindow(name)) w->Prepare();
    return true;
}

void gcGame::SaveAll() { SaveAllFiles(); }

std::vector<std::string> gcGame::SaveAllFiles() {
    // Nothing was loaded that a save could keep: a failed or unfinished
    // set-up leaves every file as it found it.
    if (!m_setupDone) return {};
    return m_saves.SaveAllNow();
}

void gcGame::RequestSaveAll() {
    if (m_setupDone) m_saves.RequestAll();
}

// Writes the profiles only, at once and not through a request, because no later Update can be
// counted on. "game.xml" is left out.
void gcGame::SaveBeforeFatalError() {
    if (m_setupDone) m_saves.SaveNow(KCPlayerManager::kFileName);
}

// Call it after Teardown, whose closing save still asks the catalogue for the pack progress.
void gcGame::UnloadPacks() {
    if (m_packs) m_packs->Unload();
}

// The level goes first, then the windows, then the sounds, and the save comes last. After a failed
// set-up it can still run, as that save then writes nothing.
void gcGame::Teardown() {
    if (!IsMobile())
        if (KEL::G_SPRITE* sprite = m_cursor.Sprite()) sprite->ReleaseResources();
    m_gameplay.CloseLevel();
    m_gameplay.ReleaseResources();
    if (!IsMobile())
        for (const char* name : {gcWindowName::Title, gcWindowName::TitleTop}) m_windows->Close(name);
    for (const char* name : {gcWindowName::Options, gcWindowName::ConfirmExit, gcWindowName::Players, gcWindowName::Packs,
                             gcWindowName::Sidebar, gcWindowName::Trophy, gcWindowName::Levels})
        m_windows->Close(name);
    // Passing true releases windows that are still animating, where PrepareScreens would only mark
    // them.
    for (auto& window : m_windows->windows) ReleaseWindowNow(*window, true);
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
    m_context.fontRegistry->ReleaseResources();
    // The flag lets a second call pass over an overlay that has already been released.
    if (m_overlayLoaded) {
        m_overlayBackground.ReleaseResources();
        m_overlayAnimation.ReleaseResources();
        m_overlayLoaded = false;
    }
    // Both groups release their sounds before either is cleared, while the entries are still there
    // to be released.
    for (const char* name : {"music", "sounds"})
        if (KCSoundGroup* g = m_context.soundBank->FindGroup(name)) g->ReleaseSounds();
    for (const char* name : {"music", "sounds"})
        if (KCSoundGroup* g = m_context.soundBank->FindGroup(name)) g->Clear();
    SaveAll();
}

KCWindow* gcGame::FindWindow(const std::string& name) const { return m_windows->Find(name); }

// Reached from FindWindowAs when the window exists but the cast gives null; its caller then gets
// null as well.
void gcGame::ReportWrongType(const std::string& name) const {
    ErrorLine("game: window \"%s\" is not of the type the game needs; not used", EscapedForLine(name).c_str());
}

void gcGame::RefreshAllWindows() {
    for (auto& window : m_windows->windows) window->Refresh();
}

void gcGame::RefreshWindow(const std::string& name) {
    if (KCWindow* w = FindWindow(name)) w->Refresh();
}

// Changes only what is heard: the player's stored volumes stay as they are, so they can be applied
// again later. An unknown group is ignored.
void gcGame::SetGain(const std::string& group, float gain) {
    if (KCSoundGroup* g = m_context.soundBank->FindGroup(group)) g->SetGain(gain);
}
