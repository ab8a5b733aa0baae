/*
 * Presents the result of a finished level and leads on from it. OnSettings collects the star
 * widgets, SetResult fills the labels and picks the star picture, OnShown animates the stars
 * earned, and OnCommand goes on to the next level, asks about a restart or returns to the lists.
 * The window keeps only a pointer to the result, which Refresh takes from the game, so that result
 * must outlive its use here. Where a fade is used, the window is hidden in the fade's callback and
 * not at the click.
 */
#include "game/screens/Finish.h"

#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/tasks/Bot.h"
#include "engine/tasks/WindowBots.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/PackCatalogue.h"
#include "game/gameplay/Stars.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/GameStart.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"

namespace {

// Gives null when the id belongs to another kind of widget, so a caller must check before use.
KEL::KC_GUI_WLABEL* FindLabel(const KCWindow& w, int32_t id) { return dynamic_cast<KEL::KC_GUI_WLABEL*>(w.FindWidget(id)); }

void SetLabel(const KCWindow& w, int32_t id, const std::u16string& text) {
    if (KEL::KC_GUI_WLABEL* label = FindLabel(w, id)) label->text = text;
}

std::u16string PlayerMoneyText(const gcScreenServices& services) {
    gcGame* game = services.Game();
    gcPlayer* player = game ? game->CurrentPlayer() : nullptr;
    return player ? Utf8ToWide(player->statistic.GetString("money")) : std::u16string(u"0");
}

// Where the current level stands in its pack: the count of the pack's
// levels and the name of the level after it (empty after the last).
struct PackPlace {
    // False when neither source has a current pack; the other fields then mean nothing.
    bool known = false;
    uint32_t levelCount = 0;
    std::string next;
    bool nextOpen = false;
};

PackPlace CurrentPackPlace(const gcScreenServices& services, const std::string& current) {
    PackPlace place;
    if (gcScreenPacks* packs = services.Host().Packs()) {
        if (KCPages* levels = packs->CurrentLevelPages()) {
            place.known = true;
            place.levelCount = static_cast<uint32_t>(levels->ItemCount());
            // Stopping one short of the end keeps i + 1 a valid index. With levels A, B, C and
            // current B, i = 1 gives C; with current C nothing matches and next stays empty.
            // Writing i + 1 < count also handles an empty list, where count - 1 would wrap.
            for (std::size_t i = 0; i + 1 < levels->ItemCount(); ++i) {
                if (levels->ItemAt(i)->properties.GetString("name") != current) continue;
                const KCPropertyMap& next = levels->ItemAt(i + 1)->properties;
                place.next = next.GetString("name");
                place.nextOpen = next.GetBool("is_open");
                break;
            }
            return place;
        }
    }
    KCGameContext* context = services.Context();
    KCPackCatalogue* catalogue = context ? context->packCatalogue.get() : nullptr;
    // On this path the catalogue itself decides which level comes next; the name passed in is not
    // used.
    if (catalogue && catalogue->currentPack) {
        place.known = true;
        place.levelCount = static_cast<uint32_t>(catalogue->currentPack->LevelCount());
        if (KCLevel* next = catalogue->currentPack->GetNextLevel()) {
            place.next = next->Name();
            place.nextOpen = next->IsOpen();
        }
    }
    return place;
}

}  // namespace

void gcWindow_GameFinish::OnSettings(const pugi::xml_node& node) {
    settings.LoadXml(node);
    stars.clear();
    for (const char* key : {"star_one", "star_two", "star_three"}) {
        // The widgets must exist by the time the settings arrive, since the stars are looked up
        // here and kept as pointers.
        KEL::KC_GUI_OBJECT* star = settings.Has(key) ? FindWidget(settings.GetInt(key)) : nullptr;
        if (!star) {
            // Without all three the picture alone shows the stars.
            stars.clear();
            return;
        }
        stars.push_back(star);
    }
}

int32_t gcWindow_GameFinish::StarsEarned() const {
    // 0 stands for no result, so OnShown then animates nothing.
    return results ? gcStarsForErrors(results->errors) : 0;
}

void gcWindow_GameFinish::Refresh() {
    if (gcGame* game = Services().Game()) SetResult(&game->FinishResult());
}

void gcWindow_GameFinish::FillMoney() {
    if (results) SetLabel(*this, kMoney, IntToWString(results->money));
    SetLabel(*this, kPlayerMoney, PlayerMoneyText(Services()));
}

void gcWindow_GameFinish::SetResult(const gcFinishResult* result) {
    results = result;
    if (!results) return;
    gcGame* game = Services().Game();
    KCPropertyMap* level = game ? game->CurrentLevel() : nullptr;
    SetLabel(*this, kHintsUsed, IntToWString(results->hintsUsed));
    SetLabel(*this, kErrors, IntToWString(results->errors));
    FillMoney();
    SetLabel(*this, kTime, FormatTime(results->time));
    // Without a current level the time just played stands in for the best time.
    SetLabel(*this, kBestTime, FormatTime(level ? level->GetFloat("time") : results->time));
    if (KEL::KC_GUI_WLABEL* number = FindLabel(*this, kNumber)) {
        // The loaded text is a template that the next line overwrites, so it is saved on the first
        // call. Otherwise a second result would format text that already holds a number.
        if (numberTemplate.empty()) numberTemplate = number->text;
        number->text = gcFormatNumber(numberTemplate, level ? level->GetUInt("number") : 0u);
    }
    // The stars start hidden for each result; OnShown brings back the earned ones.
    for (KEL::KC_GUI_OBJECT* star : stars) star->SetVisible(false);
    const int32_t earned = StarsEarned();
    for (int32_t k = 1; k <= 3; ++k) {
        const std::string key = "star_image_" + IntToString(k);
        KEL::KC_GUI_OBJECT* picture = settings.Has(key) ? FindWidget(settings.GetInt(key)) : nullptr;
        // Only the picture for the exact count shows: one error earns 2, so star_image_2 is
        // visible and the other two are hidden.
        if (picture) picture->SetVisible(k == earned);
    }
}

void gcWindow_GameFinish::OnShowBegin() {
    if (gcGame* game = Services().Game()) game->OnCommand("gameplay::pause");
    // Bots left from an earlier show would go on moving the stars, so they are dropped before
    // OnShown adds new ones.
    windowBots.Clear();
    FillMoney();
}

void gcWindow_GameFinish::OnShown() {
    const float step = settings.GetFloat("star_time");
    float delay = 0.0f;
    // The star list is empty when the settings lack one of the three, so its size limits the loop
    // as well as the stars earned.
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(StarsEarned()), stars.size());
    for (std::size_t k = 0; k < count; ++k) {
        KEL::KC_GUI_OBJECT* star = stars[k];
        // The star sheet holds the empty star on the left, the earned one on
        // the right.
        if (auto* image = dynamic_cast<KEL::KC_GUI_IMAGE*>(star)) {
            KEL::KC_MESH& mesh = image->animation->mesh;
            if (mesh.vertices && mesh.vertexCount >= 4) {
                // These corners cover u from 0.5 to 1 over the full height, which is the right
                // half of the sheet.
                const float u[4] = {0.5f, 1.0f, 1.0f, 0.5f};
                const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                for (int i = 0; i < 4; ++i) {
                    mesh.vertices[i].u = u[i];
                    mesh.vertices[i].v = v[i];
                }
            }
        }
        windowBots.Add(new KEL::KCBot_Blob(step, settings.GetFloat("star_amplitude"), star->transform,
                                           settings.GetFloat("star_frequency"), settings.GetFloat("star_decay"), 1.0f,
                                           1.0f, delay));
        // The show bot has the same delay as the blob, so a star appears as its movement begins.
        // With star_time 0.5 and three stars the delays are 0, 0.5 and 1.0.
        windowBots.Add(new KEL::KCBot_GuiShow(0.0f, delay, star));
        delay += step;
    }
}

void gcWindow_GameFinish::OnCommand(int32_t id) {
    gcGame* game = Services().Game();
    if (!game) return;
    switch (id) {
    case kNext:
        Next();
        break;
    case kRestart:
        if (manager)
            manager->OpenConfirm<&gcWindow_GameFinish::OnRestartAnswer>(gcWindowName::ConfirmRestartInFinish, this);
        break;
    case kBack:
        game->RunFadeTransition(KEL::BindClosure<&gcWindow_GameFinish::ListsBehindFade>(this));
        break;
    default:
        break;
    }
}

// Relies on OnCommand having checked that the game exists; a new caller must do the same.
void gcWindow_GameFinish::Next() {
    gcGame* game = Services().Game();
    KCPropertyMap* level = game->CurrentLevel();
    const PackPlace place = CurrentPackPlace(Services(), level ? level->GetString("name") : std::string());
    // Whatever leaves the next level unclear counts as last: no current level, no known pack, or a
    // name not found in it. Level 10 of 10 is last by its number alone.
    const bool last = !level || !place.known || level->GetUInt("number") >= place.levelCount || place.next.empty();
    // A next level that is still closed leads to the level list too, instead of being started.
    if (last || !place.nextOpen) {
        game->RunFadeTransition(KEL::BindClosure<&gcWindow_GameFinish::LevelsBehindFade>(this));
        return;
    }
    // The level list's rule: outside the tutorial a level needs a life.
    if (!game->IsTutorialPack() && game->PlayerLives() < 1) {
        if (manager)
            manager->OpenConfirm<&gcWindow_GameFinish::OnHealthAnswer>(gcWindowName::ConfirmHealthIsEmpty, this);
        return;
    }
    // The name is a copy held in place, so it stays valid whatever the start does to the current
    // pack.
    game->StartLevel(place.next);
    gcHideShown(*this);
}

void gcWindow_GameFinish::ListsBehindFade() {
    gcHideShown(*this);
    gcGame* game = Services().Game();
    // The game is looked up again because the fade calls back later than the click that began it.
    if (!game) return;
    if (game->IsTutorialPack())
        game->ShowTutorials();
    else
        game->ShowPacks();
}

void gcWindow_GameFinish::LevelsBehindFade() {
    gcHideShown(*this);
    if (gcGame* game = Services().Game()) game->ShowLevels(1);
}

void gcWindow_GameFinish::OnRestartAnswer(int32_t answer) {
    // Any answer but yes leaves this window open and the level as it was.
    if (answer != KCWindow_Confirm::kAnswerYes) return;
    if (gcGame* game = Services().Game()) game->OnCommand("gameplay::restart");
    gcHideShown(*this);
}

void gcWindow_GameFinish::OnHealthAnswer(int32_t answer) {
    // This window is not hidden on either answer, so Next can be tried again once the player has a
    // life.
    if (answer == KCWindow_Confirm::kAnswerYes && manager) manager->Open(gcWindowName::Shop, KCShowMode::Animated);
}
