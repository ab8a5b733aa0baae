/*
 * Adapts the pack catalogue to the two interfaces through which the game object and the screens
 * reach it. Each call looks up the context, then its catalogue, and forwards the request, so the
 * view holds no pack state of its own. Without a context or catalogue the calls do nothing or
 * answer false, null, zero or an empty value, with -1 for the group. The pointers handed out lead
 * straight into the catalogue's packs and levels: writing through them changes the live state, and
 * unloading the catalogue ends their use.
 */
#include "game/app/PackCatalogueView.h"

#include "engine/engine/GameContext.h"
#include "game/app/Application.h"
#include "game/app/KeyConstants.h"
#include "game/app/Level.h"
#include "game/app/Pack.h"
#include "game/app/PackCatalogue.h"

namespace {

// A view bound to a context reads that context's catalogue; an unbound one
// reads the application's context at each call.
class gcPackCatalogueView : public gcGamePacks, public gcScreenPacks {
public:
    explicit gcPackCatalogueView(gcApplication& app) : m_app(app) {}
    // Installing the catalogue here means a bound view has one from the start. The view keeps the
    // context's address, so the context must outlive it.
    gcPackCatalogueView(gcApplication& app, KCGameContext& context) : m_app(app), m_context(&context) {
        InstallPackCatalogue(context);
    }

    // ---- the game object's view

    bool Load(const std::string& packItem) override {
        KCPackCatalogue* c = Catalogue();
        // A catalogue is only found through a context, so Context() needs no check of its own once
        // c is not null.
        return c && c->Load(Context()->stringTable.get(), packItem);
    }
    void LoadProgress(KCPlayer* player) override {
        if (KCPackCatalogue* c = Catalogue()) c->LoadProgress(player);
    }
    void SaveProgress(KCPlayer* player) override {
        if (KCPackCatalogue* c = Catalogue()) c->SaveProgress(player);
    }

    // Lists normal packs first, then tutorial ones, with the progress as it stands at the time of
    // the call.
    std::vector<gcPackInfo> Packs() const override {
        std::vector<gcPackInfo> out;
        if (const KCPackCatalogue* c = Catalogue())
            for (int32_t group : {0, 1})
                for (const KCPack& pack : c->GetGroup(group))
                    out.push_back(gcPackInfo{pack.Name(), pack.group, pack.GetProgress(),
                                             pack.properties.GetString(gcKeys::kInapp)});
        return out;
    }

    bool SetCurrentLevel(const std::string& level) override {
        KCPackCatalogue* c = Catalogue();
        return c && c->SetCurrentLevel(level);
    }
    KCPropertyMap* CurrentLevel() override {
        KCPackCatalogue* c = Catalogue();
        KCLevel* level = c ? c->CurrentLevel() : nullptr;
        return level ? &level->properties : nullptr;
    }
    std::string CurrentPackBackground() const override {
        const KCPack* pack = CurrentPack();
        return pack ? pack->properties.GetString(gcKeys::kBackground) : std::string();
    }
    bool CurrentPackIsTutorial() const override {
        const KCPack* pack = CurrentPack();
        return pack && pack->group == 1;
    }
    bool CurrentLevelIsFirstRegular() const override {
        KCPackCatalogue* c = Catalogue();
        if (!c) return false;
        KCPackCatalogue::Group& regular = c->GetGroup(0);
        // Compares addresses, not names. This works because packs stay in place inside their group
        // while loaded.
        if (regular.empty() || c->currentPack != &regular.front()) return false;
        KCLevel* current = c->CurrentLevel();
        return current && current == regular.front().GetFirstLevel();
    }
    void RecordWin(int32_t stars, float time) override {
        // The edition setting is read at each win and picks the rule: non-zero opens packs by star
        // total, zero opens the next pack after a last level.
        if (KCPackCatalogue* c = Catalogue())
            c->RecordWin(stars, time, m_app.editionSettings.GetInt("pack_logic_stars") != 0);
    }
    uint32_t TotalStars() const override {
        const KCPackCatalogue* c = Catalogue();
        return c ? ToCount(c->GetTotalStars()) : 0u;
    }
    uint32_t TotalThreeStars() const override {
        const KCPackCatalogue* c = Catalogue();
        return c ? ToCount(c->GetTotalThreeStars()) : 0u;
    }
    // Several packs may share one item, so the loop goes on after a match. The pack's own open
    // flag is not set here; LoadProgress derives it from the levels, and the change reaches a
    // player only through SaveProgress.
    void UnlockInApp(const std::string& item, bool openFirst) override {
        KCPackCatalogue* c = Catalogue();
        if (!c) return;
        for (KCPack& pack : c->GetGroup(0)) {
            if (pack.properties.GetString(gcKeys::kInapp) != item) continue;
            pack.properties.SetBool(gcKeys::kIsLock, false);
            if (!openFirst) continue;
            if (KCLevel* first = pack.GetFirstLevel()) first->properties.SetBool(gcKeys::kIsOpen, true);
        }
    }
    void Unload() override {
        if (KCPackCatalogue* c = Catalogue()) c->Unload();
    }

    // ---- the screens' view

    std::vector<KCPagesItem*> PackTiles(int32_t group) override {
        // The tiles are the packs themselves, not copies, so the list must not be used after the
        // catalogue is unloaded.
        std::vector<KCPagesItem*> out;
        if (KCPackCatalogue* c = Catalogue())
            for (KCPack& pack : c->GetGroup(group)) out.push_back(&pack);
        return out;
    }
    KCPagesItem* FindPack(const std::string& name) override { return Find(name); }
    void SetCurrentPack(const std::string& name) override {
        // Only the current pack changes; the level that was last current within it stays as it
        // was.
        KCPackCatalogue* c = Catalogue();
        // An unknown name keeps the current pack.
        if (KCPack* pack = Find(name); c && pack) c->currentPack = pack;
    }
    KCPages* CurrentLevelPages() override {
        KCPackCatalogue* c = Catalogue();
        return c && c->currentPack ? &c->currentPack->levels : nullptr;
    }
    int32_t CurrentPackGroup() const override {
        const KCPack* pack = CurrentPack();
        // 0 is a real group, so -1 stands for no current pack.
        return pack ? pack->group : -1;
    }
    uint32_t PackStars(KCPagesItem* pack) override {
        // The screens pass plain page items. The checked cast gives null for a null pointer or an
        // item that is not a pack, and the answer is then 0.
        auto* p = dynamic_cast<KCPack*>(pack);
        return p ? static_cast<uint32_t>(p->GetStars()) : 0;
    }
    uint32_t PackLevelCount(KCPagesItem* pack) override {
        auto* p = dynamic_cast<KCPack*>(pack);
        return p ? static_cast<uint32_t>(p->LevelCount()) : 0;
    }
    KCPropertyMap* FirstLevel(KCPagesItem* pack) override {
        auto* p = dynamic_cast<KCPack*>(pack);
        KCLevel* level = p ? p->GetFirstLevel() : nullptr;
        return level ? &level->properties : nullptr;
    }

private:
    // A negative count becomes 0 instead of wrapping round: -1 would otherwise turn into
    // 4294967295.
    static uint32_t ToCount(int32_t n) { return n < 0 ? 0u : static_cast<uint32_t>(n); }

    // An unbound view asks the application each time, so it follows a context that is created or
    // replaced later.
    KCGameContext* Context() const { return m_context ? m_context : m_app.Context(); }
    KCPackCatalogue* Catalogue() const {
        KCGameContext* context = Context();
        return context ? context->packCatalogue.get() : nullptr;
    }
    const KCPack* CurrentPack() const {
        const KCPackCatalogue* c = Catalogue();
        return c ? c->currentPack : nullptr;
    }
    KCPack* Find(const std::string& name) {
        KCPackCatalogue* c = Catalogue();
        if (!c) return nullptr;
        // Normal packs come before tutorial packs, the same preference as in
        // KCPackCatalogue::SetCurrentLevel.
        KCPack* pack = c->FindPack(name, 0);
        return pack ? pack : c->FindPack(name, 1);
    }

    gcApplication& m_app;
    KCGameContext* m_context = nullptr;
};

}  // namespace

std::unique_ptr<gcGamePacks> gcMakeCataloguePacks(gcApplication& app, KCGameContext& context) {
    return std::make_unique<gcPackCatalogueView>(app, context);
}

gcScreenPacks* gcGamePackCatalogue() {
    // Built at the first call and shared by all callers, who must not delete it. It is unbound, so
    // it can be fetched before the application has a context.
    static gcPackCatalogueView view(gcApplication::Instance());
    return &view;
}
