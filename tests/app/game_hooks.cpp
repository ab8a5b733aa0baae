// The game's hook table: the ten hooks registered in their slots and all of
// them released (slots emptied) at the teardown; the edition's files opened
// after the teardown, never a program.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Hooks.h"
#include "game/app/EditionFiles.h"
#include "game/app/GameHooks.h"

namespace {

// Checks the engine's global hook table before and after the game fills it, then calls the hook
// functions directly with no game running, and last looks at what is reported for edition file
// names that are refused. The ids listed here drive the emptying, the check after release and the
// restore, so a hook added to the game belongs both here and in the expected pairs below.
const KCHookId kGameHooks[] = {KCHookId::Update,  KCHookId::Render,    KCHookId::Init,      KCHookId::KeyDown,
                               KCHookId::KeyUp,   KCHookId::MouseMove, KCHookId::LoopEnd,   KCHookId::Close,
                               KCHookId::Deactivate, KCHookId::Activate};

TEST(GameHooks, RegistersTenHooksAndReleasesThemAll) {
    KCCallback* before[17] = {};
    // Set hands back the record it replaces, so this empties each slot and keeps what was there.
    // The array is indexed by the raw id, so every id listed must be below 17.
    for (KCHookId id : kGameHooks) before[int(id)] = g_EngineHooks.Set(id, nullptr);
    RegisterGameHooks();
    const std::pair<KCHookId, KCCallback::Function> expected[] = {
        {KCHookId::Update, KCBindFunction<&GameOnUpdate>()}, {KCHookId::Render, KCBindFunction<&GameOnRender>()},
        {KCHookId::Init, KCBindFunction<&GameOnInit>()}, {KCHookId::KeyDown, KCBindFunction<&GameOnKeyDown>()},
        {KCHookId::KeyUp, KCBindFunction<&GameOnKeyUp>()}, {KCHookId::MouseMove, KCBindFunction<&GameOnMouseMove>()},
        {KCHookId::LoopEnd, KCBindFunction<&GameOnShutdown>()}, {KCHookId::Close, KCBindFunction<&GameOnClose>()},
        {KCHookId::Deactivate, KCBindFunction<&GameOnDeactivate>()},
        {KCHookId::Activate, KCBindFunction<&GameOnActivate>()},
    };
    for (const auto& [id, fn] : expected) {
        // Fatal on purpose: the checks after it dereference the record.
        ASSERT_NE(g_EngineHooks.Get(id), nullptr) << int(id);
        EXPECT_EQ(g_EngineHooks.Get(id)->function, fn) << int(id);
        EXPECT_EQ(g_EngineHooks.Get(id)->userValue, 0);
        EXPECT_TRUE(g_EngineHooks.Get(id)->name.empty());
    }
    // Registering again replaces the records, it does not pile them up.
    RegisterGameHooks();
    ReleaseGameHooks();
    for (KCHookId id : kGameHooks) EXPECT_EQ(g_EngineHooks.Get(id), nullptr) << int(id);
    ReleaseGameHooks();  // harmless twice
    // The table is global to the process, so the records set aside at the start go back for
    // whatever runs next.
    for (KCHookId id : kGameHooks) g_EngineHooks.Set(id, before[int(id)]);
}

// The focus hooks answer 0, while the input and update hooks answer 1 even with nothing to act on.
TEST(GameHooks, WithoutAGameTheFocusAndInputHooksDoNothing) {
    EXPECT_EQ(GameOnDeactivate(), 0);
    EXPECT_EQ(GameOnActivate(), 0);
    EXPECT_EQ(GameOnKeyDown(1), 1);
    EXPECT_EQ(GameOnKeyUp(1), 1);
    EXPECT_EQ(GameOnMouseMove(), 1);
    EXPECT_EQ(GameOnUpdate(), 1);
    EXPECT_EQ(GameState(), gcGameState::Loading);
    EXPECT_EQ(CurrentLoadingScreen(), nullptr);
}

TEST(GameHooks, TheEditionsProgramIsNeverRunAndItsUrlFileStaysInside) {
    ::testing::internal::CaptureStderr();
    // The first argument is the url file and the second the program, so each refusal is provoked
    // by its own call.
    OpenEditionFiles("", "setup.exe");
    OpenEditionFiles("../../etc/passwd", "");
    OpenEditionFiles("", "");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("exe_file \"setup.exe\" is ignored"), std::string::npos) << err;
    EXPECT_NE(err.find("url_file \"../../etc/passwd\" is not a file inside the Resources folder"), std::string::npos)
        << err;
}

}  // namespace
