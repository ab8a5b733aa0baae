#pragma once
// The offer wall window ("Offerwall"): opens an advertising provider's offer
// wall (2) or one offer (3) of the providers that reported one.
#include <cstdint>
#include <vector>

#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class KCAdRegistry;

class gcWindow_Offerwall : public KCWindow, public gcScreen {
public:
    explicit gcWindow_Offerwall(const gcScreenServices& services) : gcScreen(services) {}
    enum Control : int32_t { kWall = 2, kOffer = 3 };
    // The provider whose offer wall control 2 opens.
    static constexpr int32_t kWallProvider = 8;

    std::vector<int32_t> providers;  // in arrival order
    KCAdRegistry* ads = nullptr;     // null: the process-wide registry

    void AddProvider(int32_t id);
    // The game keeps the last provider that reported an offer wall and
    // refreshes this window: a provider not yet listed joins the list.
    void Refresh() override;

protected:
    void OnShowBegin() override;
    void OnCommand(int32_t id) override;

private:
    void UpdateOfferButton();
    KCAdRegistry& Ads() const;
};
