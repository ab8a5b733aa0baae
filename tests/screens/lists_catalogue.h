/*
 * Answers the gcScreenPacks queries of the pack and level screens from packs built in memory out
 * of inline XML. AddPack makes a tile and a grid of levels and appends both to packs; the position
 * there is the index that current, Level and the tile itself use. SetCurrentPack picks a pack by
 * name, and CurrentLevelPages and CurrentPackGroup answer for the picked one. Queries that take a
 * tile compare addresses, so a tile made elsewhere gets zero or null. Callers receive raw pointers
 * into the catalogue, so it must outlive their use.
 */
#pragma once
// A small pack catalogue for the list screen tests: packs are plain page
// items with the tile widgets the pack screen reads, and each pack's levels
// a grid of plain items with the level properties the level screen reads.
// Tiles draw "tile.png" and the game's small font.
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/windows/Pages.h"
#include "game/screens/ScreenHost.h"

namespace listscat {

// Two regular packs and one tutorial pack; each pack's levels a grid of
// plain items with the level properties the level screen reads.
class FakeCatalogue : public gcScreenPacks {
public:
    // Tile and grid are held by pointer, so the addresses given to a screen stay the same when
    // packs grows and moves its elements.
    struct Pack {
        std::unique_ptr<KCPagesItem> tile;
        std::unique_ptr<KCPages> levels;
        int32_t group = 0;
        // Set by the caller through the reference AddPack returns; it is not summed from the
        // "stars" of the levels.
        uint32_t stars = 0;
    };
    std::vector<Pack> packs;
    // An index into packs, or -1 while no pack is chosen, which makes CurrentLevelPages return
    // null.
    int32_t current = -1;

    // A pack tile with open/close/active/score/required widgets 1..5.
    Pack& AddPack(const std::string& name, int32_t group, bool open, bool locked, int32_t price, int levels) {
        pugi::xml_document doc;
        doc.load_string(R"(<item size="200 150"><GUI>
            <IMAGE ID="1" TEXTURE="tile.png"/><IMAGE ID="2" TEXTURE="tile.png"/><IMAGE ID="3" TEXTURE="tile.png"/>
            <WLABEL ID="4" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/>
            <WLABEL ID="5" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/></GUI></item>)");
        Pack p;
        // The size is read before the push, so the number given to the tile equals its later index
        // in packs, starting at 0.
        p.tile = std::make_unique<KCPagesItem>(doc.document_element(), static_cast<int32_t>(packs.size()), nullptr);
        KCPropertyMap& pr = p.tile->properties;
        pr.SetString("name", name);
        pr.SetBool("is_open", open);
        pr.SetBool("is_lock", locked);
        pr.SetInt("price", price);
        pr.SetString("condition_to_pass", "25% of 30");
        // These numbers must match the ID attributes in the markup above.
        pr.SetInt("gui_open", 1), pr.SetInt("gui_close", 2), pr.SetInt("gui_active", 3);
        pr.SetInt("gui_score", 4), pr.SetInt("gui_required", 5);
        p.group = group;
        p.levels = std::make_unique<KCPages>();
        pugi::xml_document grid;
        grid.load_string(R"(<pages cols="3" rows="1" interval_x="10" interval_y="10" pos="0 0" slide_rect="0 0 1024 768"/>)");
        p.levels->LoadNode(grid.document_element(), nullptr);
        for (int i = 0; i < levels; ++i) {
            pugi::xml_document level;
            level.load_string(R"(<item size="100 100"><GUI>
                <IMAGE ID="1" TEXTURE="tile.png"/><IMAGE ID="2" TEXTURE="tile.png"/><IMAGE ID="3" TEXTURE="tile.png"/>
                <WLABEL ID="4" FONT="font_small.xml" FONT_TEXTURE="font_small.png" TEXT=""/>
                <IMAGE ID="10" TEXTURE="tile.png"/><IMAGE ID="11" TEXTURE="tile.png"/><IMAGE ID="12" TEXTURE="tile.png"/>
                </GUI></item>)");
            auto* item = new KCPagesItem(level.document_element(), i, nullptr);
            KCPropertyMap& lp = item->properties;
            // Names count from 1: level 0 of "first" is "first_1", the name the tests look for
            // when a level starts.
            lp.SetString("name", name + "_" + std::to_string(i + 1));
            lp.SetString("number", std::to_string(i + 1));
            // A new pack has just its first level open; tests open others through Level.
            lp.SetBool("is_open", i == 0);
            lp.SetInt("stars", 0);
            lp.SetInt("gui_open", 1), lp.SetInt("gui_close", 2), lp.SetInt("gui_active", 3);
            // One id covers the three star images: they follow on from it as 10, 11 and 12.
            lp.SetInt("gui_number", 4), lp.SetInt("gui_star", 10);
            p.levels->AddItem(item);
        }
        packs.push_back(std::move(p));
        // Use the reference at once, as in AddPack(...).stars = 4: the next AddPack may move the
        // element.
        return packs.back();
    }
    // Both indexes count from 0, and pack is not range checked.
    KCPropertyMap& Level(int pack, int index) { return packs[pack].levels->ItemAt(index)->properties; }

    std::vector<KCPagesItem*> PackTiles(int32_t group) override {
        std::vector<KCPagesItem*> out;
        for (Pack& p : packs)
            if (p.group == group) out.push_back(p.tile.get());
        return out;
    }
    // Group 0 is searched before group 1, so a name used in both finds the regular pack. A pack of
    // another group is not found, and -1 means no match.
    int32_t IndexOf(const std::string& name) const {
        for (int g : {0, 1})
            for (std::size_t i = 0; i < packs.size(); ++i)
                if (packs[i].group == g && packs[i].tile->properties.GetString("name") == name)
                    return static_cast<int32_t>(i);
        return -1;
    }
    KCPagesItem* FindPack(const std::string& name) override {
        const int32_t i = IndexOf(name);
        return i < 0 ? nullptr : packs[i].tile.get();
    }
    // An unknown name leaves the current pack as it was.
    void SetCurrentPack(const std::string& name) override {
        if (IndexOf(name) >= 0) current = IndexOf(name);
    }
    KCPages* CurrentLevelPages() override { return current < 0 ? nullptr : packs[current].levels.get(); }
    int32_t CurrentPackGroup() const override { return current < 0 ? -1 : packs[current].group; }
    uint32_t PackStars(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack) return p.stars;
        return 0;
    }
    uint32_t PackLevelCount(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack) return static_cast<uint32_t>(p.levels->ItemCount());
        return 0;
    }
    // Points at the properties inside the level item, so changes made through it reach the grid.
    // Null for a pack without levels.
    KCPropertyMap* FirstLevel(KCPagesItem* pack) override {
        for (Pack& p : packs)
            if (p.tile.get() == pack && p.levels->ItemCount() > 0) return &p.levels->ItemAt(0)->properties;
        return nullptr;
    }
};

}  // namespace listscat
