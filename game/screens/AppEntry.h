#pragma once
// The composition root. The application entry makes one gcGameRoot for the
// run and hands it to the hooks: it holds the run's window types (the
// engine's and the game's), and once the start has made the context it
// makes the game object over them, gives it the pack catalogue and the
// tutorial, and from then on answers every hook by forwarding to that game.
#include <cstdint>
#include <memory>

#include "engine/windows/WindowManager.h"
#include "game/app/GameHooks.h"

class gcApplication;
class gcGame;
class gcGamePacks;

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

private:
    gcApplication& m_app;
    WindowCreatorMap m_windowTypes;
    std::unique_ptr<gcGame> m_game;
    std::unique_ptr<gcGamePacks> m_packs;
};

// The game object of the root that lives now, or null (before the start
// made it, after the teardown, outside a run). For drivers and tests.
gcGame* gcTheGame();
