/*
 * Leads to a fixed provider's offer wall or to a single offer from a list of providers. The game's
 * refresh adds ids to the list and a click on the offer control takes one off. The offer button is
 * set from the list on each show and whenever a provider joins.
 */
#include "game/screens/OfferWall.h"

#include <algorithm>

#include "engine/gui/Buttons.h"
#include "game/app/Advertising.h"
#include "game/app/Game.h"
#include "game/screens/ScreenServices.h"

KCAdRegistry& gcWindow_Offerwall::Ads() const { return ads ? *ads : KCAdRegistry::Instance(); }

void gcWindow_Offerwall::UpdateOfferButton() {
    if (auto* offer = dynamic_cast<KEL::KC_GUI_BUTTON5*>(FindWidget(kOffer))) {
        const bool any = !providers.empty();
        offer->SetEnabled(any);
        offer->SetState(any ? KEL::KC_GUI_BUTTON5::Normal : KEL::KC_GUI_BUTTON5::Disabled);
    }
}

void gcWindow_Offerwall::OnShowBegin() { UpdateOfferButton(); }

void gcWindow_Offerwall::AddProvider(int32_t id) {
    providers.push_back(id);
    UpdateOfferButton();
}

void gcWindow_Offerwall::Refresh() {
    gcGame* game = Services().Game();
    // An id of 0 stands for no provider.
    const int32_t id = game ? game->OfferwallValue() : 0;
    if (id != 0 && std::find(providers.begin(), providers.end(), id) == providers.end()) AddProvider(id);
}

void gcWindow_Offerwall::OnCommand(int32_t id) {
    if (id == kWall) {
        if (KIAdWrapper* provider = Ads().Find(kWallProvider)) provider->ShowOfferwall();
    } else if (id == kOffer && !providers.empty()) {
        // The latest arrival goes first: with 3 and then 5 listed, 5 is used and removed, even if
        // the registry does not find it.
        const int32_t last = providers.back();
        providers.pop_back();
        if (KIAdWrapper* provider = Ads().Find(last)) provider->ShowOffer(std::string());
    }
    Hide(KCShowMode::Animated);
}
