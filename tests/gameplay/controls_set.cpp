// The control set with the game's own control files: loading, the walks in
// key order, drawing order, blocking and showing by text commands, and what
// a level start puts back.
#include <map>

#include "engine/runtime/FatalError.h"
#include "tests/gameplay/controls_support.h"

namespace {

using controlstest::ControlsTest;

TEST_F(ControlsTest, LoadsTheFiveControlsInKeyOrderAndInstallsItselfInTheLevel) {
    MakeSet();
    EXPECT_EQ(&gameplay->Controls(), static_cast<gcGameplayControls*>(set.get()));
    const char* names[] = {"check_mode", "hint", "pause", "store", "reset_selection"};
    for (int32_t id = 0; id < gcControlId::Count; ++id) {
        ASSERT_NE(set->Control(id), nullptr);
        EXPECT_EQ(set->Control(id)->Name(), names[id]);
    }
    EXPECT_EQ(set->Control(5), nullptr);
    EXPECT_EQ(set->Control(-1), nullptr);

    // What the files say.
    ASSERT_NE(set->CheckMode().CheckBox(), nullptr);
    EXPECT_TRUE(set->IsFillChecked());
    EXPECT_FLOAT_EQ(set->Hint().Speed(), 0.3f);
    EXPECT_NEAR(set->Hint().Transform().position.x, 0.88f * 1024.0f, 0.01f);
    EXPECT_NEAR(set->Hint().Transform().position.y, 0.55f * 768.0f, 0.01f);
    EXPECT_NE(set->Pause().Button(), nullptr);
    EXPECT_NE(set->Store().Button(), nullptr);
    EXPECT_FLOAT_EQ(set->Store().ShownPosition().x, 0.0f);
    EXPECT_TRUE(set->ResetSelection().HasSprite());
    EXPECT_FLOAT_EQ(set->ResetSelection().Time(), 0.2f);
    EXPECT_EQ(set->ResetSelection().BeginColor(), 0xFFC8C8C8u);
    EXPECT_EQ(set->ResetSelection().MidColor(), 0xFFFFD678u);
    EXPECT_EQ(set->ResetSelection().EndColor(), 0xFFFF965Au);

    // The tool switch loads once: a second Load of the set answers false.
    EXPECT_FALSE(set->Load());

    // Gone with the set, the level falls back to its stand-in.
    set.reset();
    EXPECT_TRUE(gameplay->Controls().IsFillChecked());
}

TEST_F(ControlsTest, FilesWithoutTheirWidgetsLeaveControlsInertNotBroken) {
    files.SetString("pause_button", "pause_no_button.xml");
    files.SetString("check_mode", "check_mode_no_box.xml");
    files.SetString("reset_selection", "reset_no_sprite.xml");
    files.SetString("hint_button", "hint_missing_picture.xml");
    gcControlServices services;
    services.bus = &bus;
    services.windows = &windows;
    set = std::make_unique<gcControlSet>(*gameplay, services);
    // No BUTTON5 in the pause file: the set's Load answers false.
    EXPECT_FALSE(set->Load());
    EXPECT_EQ(set->Pause().Button(), nullptr);
    EXPECT_EQ(set->CheckMode().CheckBox(), nullptr);
    // The rest was not loaded after the pause button failed; load them alone.
    EXPECT_TRUE(set->Store().Load());
    EXPECT_TRUE(set->ResetSelection().Load());
    EXPECT_FALSE(set->ResetSelection().HasSprite());
    // Fewer than four numbers leave the colour as it was.
    EXPECT_EQ(set->ResetSelection().BeginColor(), 0xFFFFFFFFu);
    ASSERT_TRUE(Load());
    bus.Flush();

    // No check box: the left button always fills, the tool command does nothing.
    gameplay->OnCommandString("control::check_mode::tool::false");
    EXPECT_EQ(gameplay->ToolForButton(1), GEElement::Square);
    // The missing pictures leave the hint sprite sizeless: nothing hits it,
    // the empty speed is 0 and nothing divides by it.
    EXPECT_FLOAT_EQ(set->Hint().Speed(), 0.0f);
    set->SetHintCount(2);
    PointerTo(500, 400);
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), 0);
    input->keys[1] = 255;
    EXPECT_EQ(set->PointerUp(1), 0);
    set->Render();
    TakeDraws();
    EXPECT_TRUE(windows.opened.empty());
}

TEST_F(ControlsTest, MissingControlFileIsTheFatalLoadingErrorNamingItsKey) {
    files.SetString("store_button", "no_such_store.xml");
    gcControlServices services;
    services.bus = &bus;
    set = std::make_unique<gcControlSet>(*gameplay, services);
    EXPECT_EXIT(set->Load(), ::testing::ExitedWithCode(255), "progress saved(.|\n)*gameplay.store_button");
}

TEST_F(ControlsTest, DrawsHintShopResetSwitchPauseInThatOrderAndHonoursVisible) {
    StartLevel();
    set->SetHintCount(1);
    TakeDraws();
    auto textures = [&] {
        set->Render();
        std::vector<KCTexture*> out;
        for (const KCRecordedDraw& d : TakeDraws())
            if (out.empty() || out.back() != d.texture) out.push_back(d.texture);
        return out;
    };
    auto* box = dynamic_cast<KEL::KC_GUI_CHECKBOX_IOS*>(set->CheckMode().CheckBox());
    ASSERT_TRUE(box && box->body && box->knob);
    KCTexture* glow = set->Hint().HintPicture().Texture();
    KCTexture* strip = set->Hint().ButtonSprite().Texture();
    KCTexture* reset = set->ResetSelection().Sprite().Texture();
    KCTexture* pause = set->Pause().Button()->mesh->texture;
    KCTexture* shop = set->Store().Button()->mesh->texture;
    const std::vector<KCTexture*> withHints = {glow, strip, reset, box->body->texture, box->knob->texture, pause};
    EXPECT_EQ(textures(), withHints);

    // No hint left: the shop button stands where the hint button was.
    set->SetHintCount(0);
    const std::vector<KCTexture*> noHints = {shop, reset, box->body->texture, box->knob->texture, pause};
    EXPECT_EQ(textures(), noHints);

    // "visible" hides the hint, shop and reset buttons only.
    set->SetHintCount(1);
    gameplay->OnCommandString("control::hint::visible::false");
    gameplay->OnCommandString("control::reset_selection::visible::0");
    const std::vector<KCTexture*> hidden = {box->body->texture, box->knob->texture, pause};
    EXPECT_EQ(textures(), hidden);
    // Not drawn, the hint button still takes a press on its place.
    const KEL::KS_VECTOR3 hint = Centre(set->Hint().ButtonSprite());
    PointerTo(hint.x, hint.y);
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
    input->keys[1] = 0;
    // The name is matched exactly.
    gameplay->OnCommandString("control::Hint::visible::true");
    EXPECT_FALSE(set->Hint().Visible());
    gameplay->OnCommandString("control::hint::visible::true");
    EXPECT_TRUE(set->Hint().Visible());
}

TEST_F(ControlsTest, TextCommandsBlockAllOrOneAndALevelStartUnblocksThem) {
    StartLevel();
    auto blocked = [&] {
        std::string out;
        for (int32_t id = 0; id < gcControlId::Count; ++id) out += set->Control(id)->Blocked() ? '1' : '0';
        return out;
    };
    // Commands as the level receives them, and the blocked flags after each.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"control::is_block::1", "11111"},
        {"control::is_block::yes", "00000"},  // neither a boolean word nor a number: false
        {"control::is_block::true", "11111"},
        {"control::is_block::false", "00000"},
        {"control::hint::is_block::true", "01000"},
        {"control::store::is_block::7", "01010"},
        {"control::pause::is_block", "01010"},         // no value: ignored
        {"control::is_block", "01010"},                // no value: ignored
        {"control::Store::is_block::false", "01010"},  // another name
        {"control::store::is_block::false", "01000"},
        {"control::check_mode::is_block::1", "11000"},
    };
    for (const auto& [command, expected] : steps) {
        gameplay->OnCommandString(command);
        EXPECT_EQ(blocked(), expected) << command;
    }
    // A blocked tool switch still takes the tool command.
    gameplay->OnCommandString("control::check_mode::tool::false");
    EXPECT_FALSE(set->IsFillChecked());
    gameplay->OnCommandString("control::check_mode::tool");
    EXPECT_FALSE(set->IsFillChecked());

    // A new level: every control unblocked, the fill tool back on the left
    // button, but what "visible" said stays.
    gameplay->OnCommandString("control::is_block::1");
    gameplay->OnCommandString("control::pause::visible::false");
    delegates.actions.clear();
    gameplay->Restart();
    bus.Flush();
    ASSERT_TRUE(gameplay->Running());
    EXPECT_EQ(blocked(), "00000");
    EXPECT_TRUE(set->IsFillChecked());
    EXPECT_FALSE(set->Pause().Visible());
    ASSERT_FALSE(delegates.actions.empty());
    EXPECT_EQ(delegates.actions.front(), gcControlAction::ToolChanged);
}

TEST_F(ControlsTest, PressWalkStopsAtTheFirstControlThatTakesIt) {
    StartLevel();
    set->SetHintCount(2);
    for (int i = 0; i < 10; ++i) set->UpdateControls();
    frametest::SetFrameStep(0.1f);
    for (int i = 0; i < 10; ++i) set->UpdateControls();
    // The pause button laid over the hint button and made hot there.
    const KEL::KS_VECTOR3 hint = Centre(set->Hint().ButtonSprite());
    set->Pause().Transform().position = KEL::KS_VECTOR3(hint.x, hint.y, 0.0f);
    PointerTo(hint.x, hint.y);
    set->OnPointerMove();
    ASSERT_EQ(set->Pause().Button()->state, KEL::KC_GUI_BUTTON5::Hover);
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
    // The hint button took it: the pause button behind it never saw the press.
    EXPECT_TRUE(set->Hint().Blocked());
    EXPECT_EQ(set->Pause().Button()->state, KEL::KC_GUI_BUTTON5::Hover);
}

}  // namespace
