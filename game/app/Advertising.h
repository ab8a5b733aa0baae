#pragma once
// The advertising layer: one provider object per advertising network behind
// KIAdWrapper, kept by the registry under a small provider id and set up
// from the edition's advertising file. The only provider class here is the
// test provider, whose set-up always fails, so the registry stays empty and
// every advertising request of the game finds no provider and is skipped.
//
// Tests of the game object register fake providers with
// KCAdRegistry::RegisterForTest; nothing else in the program calls it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Property.h"

enum KCAdProviderId : int32_t {
    kAdIAd = 0,
    kAdIAdFullscreen = 1,
    kAdAdMob = 2,
    kAdChartboost = 3,
    kAdAdBuddiz = 4,
    kAdAdColony = 5,
    kAdGameHouse = 6,
    kAdFlurry = 7,
    kAdSponsorPay = 8,
    kAdTapjoy = 9,
    kAdUnknown = 11,
};

// Exact, case-sensitive provider names ("iad", "admob", ...); any other is 11.
int32_t ParseAdProviderId(const std::string& name);

// What providers report; the game object implements it.
class KIAdDelegate {
public:
    virtual ~KIAdDelegate() = default;
    virtual void OnRewarded(int32_t amount, int32_t extra) = 0;
    virtual void OnFullscreenAdShown(int32_t extra) = 0;
    virtual void OnAdShown(int32_t extra) = 0;
    virtual void OnAdClosed(int32_t providerId) = 0;
    virtual void OnAdReady(int32_t providerId, int32_t kind, int32_t extra) = 0;
    virtual void OnInterstitialResult(int32_t extra, bool flag, int32_t more) = 0;
    virtual void OnOfferwallAvailable(int32_t value) = 0;
};

class KIAdWrapper {
public:
    virtual ~KIAdWrapper() = default;
    // Sets the provider up from its definition; false when it cannot run.
    virtual bool Init(const KCPropertyMap& settings) = 0;
    virtual void ShowOfferwall() = 0;
    virtual void ShowInterstitial(int32_t kind, const std::string& placement) = 0;
    virtual void Show(int32_t kind, const std::string& text) = 0;
    virtual void Hide(int32_t kind, const std::string& text) = 0;
    virtual void Dismiss() = 0;
    virtual void ShowBanner(const std::string& text) = 0;
    virtual void ShowOffer(const std::string& text) = 0;
};

class KCAdRegistry;

// The provider made for every known id: it never starts.
class KCAdWrapperTest : public KIAdWrapper {
public:
    explicit KCAdWrapperTest(KCAdRegistry* registry) : m_registry(registry) {}
    bool Init(const KCPropertyMap&) override { return false; }
    void ShowOfferwall() override {}
    void ShowInterstitial(int32_t, const std::string&) override {}
    void Show(int32_t, const std::string&) override {}
    void Hide(int32_t, const std::string&) override {}
    void Dismiss() override {}
    void ShowBanner(const std::string&) override {}
    void ShowOffer(const std::string&) override {}

    KCAdRegistry* Registry() const { return m_registry; }

private:
    KCAdRegistry* m_registry = nullptr;
    int32_t m_reserved = 0;
};

class KCAdRegistry {
public:
    KCAdRegistry() = default;
    KCAdRegistry(const KCAdRegistry&) = delete;
    KCAdRegistry& operator=(const KCAdRegistry&) = delete;

    // The process-wide registry, made empty on first use; its providers are
    // deleted at exit.
    static KCAdRegistry& Instance();

    // Every child of the "ad" element defines one provider by its "param"
    // children; "name" names the provider, the rest are its settings.
    void Load(const pugi::xml_node& ad);
    // Makes and sets up the provider the definition names; it is kept only
    // when its set-up succeeds and its id has no provider yet.
    void AddProvider(const KCPropertyMap& definition);
    KIAdWrapper* Find(int32_t providerId) const;
    std::size_t Size() const { return m_providers.size(); }

    // Tests only: registers a provider under an id without its set-up
    // (replacing one registered there).
    void RegisterForTest(int32_t providerId, std::unique_ptr<KIAdWrapper> provider);
    // Deletes every provider.
    void Clear() { m_providers.clear(); }

    KIAdDelegate* delegate = nullptr;  // not owned; providers report to it

private:
    std::map<int32_t, std::unique_ptr<KIAdWrapper>> m_providers;
};
