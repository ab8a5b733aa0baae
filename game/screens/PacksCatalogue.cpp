// The pack and level screens over the game's pack catalogue: the packs are
// the tiles, each pack's level grid the level list.
#include "engine/engine/GameContext.h"
#include "game/app/Application.h"
#include "game/app/Level.h"
#include "game/app/Pack.h"
#include "game/app/PackCatalogue.h"
#include "game/screens/PacksHost.h"

namespace {

// Holds no state: each call fetches the catalogue from the application's context again, so one
// that appears later is picked up. Until then the answers are an empty list, null, 0 or -1.
class CataloguePacks : public gcScreenPacks {
public:
    std::vector<KCPagesItem*> PackTiles(int32_t group) override {
        std::vector<KCPagesItem*> out;
        // Iterates by reference, so the stored address is that of the pack itself and not of a
        // loop copy.
        if (KCPackCatalogue* c = Catalogue())
            for (KCPack& pack : c->GetGroup(group)) out.push_back(&pack);
        return out;
    }
    KCPagesItem* FindPack(const std::string& name) override { return Find(name); }
    void SetCurrentPack(const std::string& name) override {
        KCPackCatalogue* c = Catalogue();
        // An unknown name keeps the current pack.
        if (KCPack* pack = Find(name); c && pack) c->currentPack = pack;
    }
    KCPages* CurrentLevelPages() override {
        KCPackCatalogue* c = Catalogue();
        return c && c->currentPack ? &c->currentPack->levels : nullptr;
    }
    // -1 stands for no current pack, distinct from the groups 0 and 1 that the screens use.
    int32_t CurrentPackGroup() const override {
        KCPackCatalogue* c = Catalogue();
        return c && c->currentPack ? c->currentPack->group : -1;
    }
    uint32_t PackStars(KCPagesItem* pack) override {
        // The cast also covers a null pointer and a tile that is no pack; both count 0 stars.
        auto* p = dynamic_cast<KCPack*>(pack);
        return p ? static_cast<uint32_t>(p->GetStars()) : 0;
    }
    uint32_t PackLevelCount(KCPagesItem* pack) override {
        auto* p = dynamic_cast<KCPack*>(pack);
        return p ? static_cast<uint32_t>(p->LevelCount()) : 0;
    }
    // Hands out the level's own properties, so a screen that sets is_open through them changes the
    // level itself.
    KCPropertyMap* FirstLevel(KCPagesItem* pack) override {
        auto* p = dynamic_cast<KCPack*>(pack);
        KCLevel* level = p ? p->GetFirstLevel() : nullptr;
        return level ? &level->properties : nullptr;
    }

private:
    static KCPackCatalogue* Catalogue() {
        KCGameContext* context = gcApplication::Instance().Context();
        return context ? context->packCatalogue.get() : nullptr;
    }
    // Group 0 is searched before group 1, so a name present in both finds the pack of group 0.
    KCPack* Find(const std::string& name) {
        KCPackCatalogue* c = Catalogue();
        if (!c) return nullptr;
        KCPack* pack = c->FindPack(name, 0);
        return pack ? pack : c->FindPack(name, 1);
    }
};

}  // namespace

gcScreenPacks* gcGamePackCatalogue() {
    // Made on the first call and kept until the program ends; callers must not delete it.
    static CataloguePacks packs;
    return &packs;
}
