// The pack catalogue as the game object asks for it.
#include "game/app/GamePacks.h"

#include "engine/engine/GameContext.h"
#include "game/app/Application.h"
#include "game/app/KeyConstants.h"
#include "game/app/Level.h"
#include "game/app/Pack.h"
#include "game/app/PackCatalogue.h"

namespace {

// Answers the game object's pack questions from the catalogue installed in the context. It holds
// references only, so the application, the context and the catalogue must outlive it.
class gcCataloguePacks : public gcGamePacks {
public:
    gcCataloguePacks(gcApplication& app, KCGameContext& context)
        : m_app(app), m_context(context), m_catalogue(InstallPackCatalogue(context)) {}

    bool Load(const std::string& packItem) override { return m_catalogue.Load(m_context.stringTable.get(), packItem); }
    void LoadProgress(KCPlayer* player) override { m_catalogue.LoadProgress(player); }
    void SaveProgress(KCPlayer* player) override { m_catalogue.SaveProgress(player); }

    std::vector<gcPackInfo> Packs() const override {
        std::vector<gcPackInfo> out;
        // Group 0 is listed before group 1, and each entry is built on the spot, so a caller must
        // ask again to see later progress.
        for (int32_t group : {0, 1})
            for (const KCPack& pack : m_catalogue.GetGroup(group))
                out.push_back(gcPackInfo{pack.Name(), pack.group, pack.GetProgress(),
                                         pack.properties.GetString(gcKeys::kInapp)});
        return out;
    }

    bool SetCurrentLevel(const std::string& level) override { return m_catalogue.SetCurrentLevel(level); }
    KCPropertyMap* CurrentLevel() override {
        KCLevel* level = m_catalogue.CurrentLevel();
        // Points at the level's own properties, not at a copy: a write through it changes the
        // catalogue's level.
        return level ? &level->properties : nullptr;
    }
    std::string CurrentPackBackground() const override {
        const KCPack* pack = m_catalogue.currentPack;
        return pack ? pack->properties.GetString(gcKeys::kBackground) : std::string();
    }
    bool CurrentPackIsTutorial() const override {
        return m_catalogue.currentPack && m_catalogue.currentPack->group == 1;
    }
    bool CurrentLevelIsFirstRegular() const override {
        const KCPackCatalogue::Group& regular = m_catalogue.GetGroup(0);
        // Packs are compared by address, so only the first element of group 0 counts. The empty
        // test must come first, because front() on an empty group is undefined.
        if (regular.empty() || m_catalogue.currentPack != &regular.front()) return false;
        KCLevel* current = m_catalogue.CurrentLevel();
        // The null test matters: with no current level and a first pack without levels, two null
        // pointers would compare equal and report a match.
        return current && current == const_cast<KCPack&>(regular.front()).GetFirstLevel();
    }
    void RecordWin(int32_t stars, float time) override {
        // The star rule is read from the settings at each win, and any nonzero value turns it on.
        m_catalogue.RecordWin(stars, time, m_app.editionSettings.GetInt("pack_logic_stars") != 0);
    }
    uint32_t TotalStars() const override { return ToCount(m_catalogue.GetTotalStars()); }
    uint32_t TotalThreeStars() const override { return ToCount(m_catalogue.GetTotalThreeStars()); }
    // Goes through the whole of group 0 without stopping at a match, so several packs sharing one
    // item are unlocked together. A pack without levels is unlocked but has nothing to open.
    void UnlockInApp(const std::string& item, bool openFirst) override {
        for (KCPack& pack : m_catalogue.GetGroup(0)) {
            if (pack.properties.GetString(gcKeys::kInapp) != item) continue;
            pack.properties.SetBool(gcKeys::kIsLock, false);
            if (!openFirst) continue;
            if (KCLevel* first = pack.GetFirstLevel()) first->properties.SetBool(gcKeys::kIsOpen, true);
        }
    }
    void Unload() override { m_catalogue.Unload(); }

private:
    // A plain cast would turn -1 into 4294967295 stars, so negative totals become 0.
    static uint32_t ToCount(int32_t n) { return n < 0 ? 0u : static_cast<uint32_t>(n); }

    gcApplication& m_app;
    KCGameContext& m_context;
    KCPackCatalogue& m_catalogue;
};

}  // namespace

std::unique_ptr<gcGamePacks> gcMakeCataloguePacks(gcApplication& app, KCGameContext& context) {
    return std::make_unique<gcCataloguePacks>(app, context);
}
