#pragma once
// The composition root. The application entry makes one gcGameRoot for the
// run and hands it to the hooks: it holds the run's window types (the
// engine's and the game's) and the screens' services every game window is
// made with, and once the start has made the context it makes the game
// object over them, gives it the pack catalogue and the tutorial, fills the
// services (the game, the application and the game's screen host), and
// from then on answers every hook by forwarding to that game. Before the
// start made the game and after its teardown the hooks reach nothing.
#include <cstdint>
#include <memory>

#include "engine/windows/WindowManager.h"
#include "game/app/GameHooks.h"
#include "game/screens/ScreenServices.h"

class gcApplication;
class gcGame;
class gcGamePacks;
class gcGameScreenHost;

class gcGameRoot : public gcHookedGame {
public:
    explicit gcGameRoot(gcApplication& app);
    ~gcGameRoot() override;
    gcGameRoot(const gcGameRoot&) = delete;
    gcGameRoot& operator=(const gcGameRoot&) = delete;

    bool Create(KCGameContext& context) override;
    // The game releases and saves, the windows go, then the packs and the
    // game itself while the services it listens to still exist.
    void Teardown() override;
    std::vector<std::string> SaveForExit() override;
    bool Setup() override;
    bool PrepareScreens() override;
    void Update() override;
    void Render() override;
    void OnPointerDown(int32_t code) override;
    void OnPointerUp(int32_t code) override;
    void OnPointerMove() override;
    void ApplyStartCursor() override;
    void ShowPacks() override;
    void OnFocusLost() override;
    void OnFocusGained() override;

    gcGame* Game() const { return m_game.get(); }
    // What the game windows of the run reach; empty before the start made
    // the game.
    const gcScreenServices& Screens() const { return m_screens; }
    // The game's screen host, null before the start made the game.
    gcGameScreenHost* ScreenHost() const { return m_host.get(); }

private:
    gcApplication& m_app;
    gcScreenServices m_screens;
    WindowCreatorMap m_windowTypes;
    std::unique_ptr<gcGame> m_game;
    std::unique_ptr<gcGamePacks> m_packs;
    std::unique_ptr<gcGameScreenHost> m_host;
};

// The root that lives now (null outside a run) and its game object (null
// also before the start made it and after the teardown). For drivers and
// tests.
gcGameRoot* gcTheGameRoot();
gcGame* gcTheGame();
