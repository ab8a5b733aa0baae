// Text that fits, over the shipped data: every label of every window, tile
// and tutorial step file is laid out with its own font's glyph table and its
// real text (the English string, or for a label the code fills, the longest
// value the data lets it show), and its drawn glyphs must lie inside the
// picture of the widget it stands on (a button, a panel, a tile), and clear
// of the opaque pixels of every other picture of the same file that shows at
// the same time (the padlock of a closed pack over its title). A line box's
// typed text keeps clear of the box's border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/graphics/BitmapFont.h"
#include "engine/platform/render/Image.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kRes = std::string(VANTOR_SOURCE_DIR) + "/Resources/";

struct Rect {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool Empty() const { return x1 < x0; }
    void Add(float x, float y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool Inside(const Rect& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
};

// A picture of a file: where it lies and its pixels.
struct Picture {
    std::string file;
    int id = 0;
    Rect box;
    std::shared_ptr<KCImage> image;
    int columns = 1;  // a button's strip holds five looks side by side
    std::vector<int> path;  // ids of it and its ancestors
    bool hidden = false;
};

struct Label {
    bool lineBox = false;  // a line box: its typed text, from its input area
    float insetLeft = 4, insetTop = 4, insetBottom = 4;
    int id = 0;
    std::string font, key;
    int hotSpot = 4;
    float x = 0, y = 0, scale = 1;
    std::vector<int> path;
    const Picture* on = nullptr;  // the nearest picture it stands on
    bool hidden = false;
};

class TextFits : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        gfxtest::GraphicsTest::SetUp();
        page = render->CreateTexture(16, 16);
        ReadStrings();
        ReadValues();
    }

    // The English strings, key to text.
    void ReadStrings() {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kRes + "data/en/strings.xml").c_str()));
        for (pugi::xpath_node row : doc.select_nodes("//*[local-name()='Row']")) {
            std::vector<std::string> cells;
            for (pugi::xml_node cell : row.node().children())
                cells.push_back(cell.first_child().text().as_string());
            if (cells.size() >= 2) strings[cells[0]] = cells[1];
        }
        ASSERT_GT(strings.size(), 100u);
    }

    // The largest values the data lets the code-filled labels and the
    // templates show.
    void ReadValues() {
        int levels = 0, maxLevels = 0, maxPrice = 0, maxCondition = 0;
        for (const char* pack : {"pack01", "pack02", "pack03", "pack04"}) {
            int n = 0;
            for (const auto& e : fs::directory_iterator(kRes + pack)) n += e.path().extension() == ".xml";
            levels += n;
            maxLevels = std::max(maxLevels, n);
            pugi::xml_document doc;
            doc.load_file((kRes + pack + "/main/pack.xml").c_str());
            for (pugi::xml_node p : doc.document_element().child("property").children()) {
                const std::string key = p.attribute("key").as_string();
                if (key == "price") maxPrice = std::max(maxPrice, p.attribute("value").as_int());
                if (key == "condition_to_pass") maxCondition = std::max(maxCondition, p.attribute("value").as_int());
            }
        }
        pugi::xml_document store;
        store.load_file((kRes + "data/share/main/other/store.xml").c_str());
        int storePrice = 0, lives = 0, errors = 0;
        std::vector<std::string> names, annotations;
        for (pugi::xpath_node n : store.select_nodes("//item")) {
            const pugi::xml_node item = n.node();
            storePrice = std::max(storePrice, item.attribute("price").as_int());
            const std::string name = item.attribute("name").as_string();
            if (name == "life") lives = std::max(lives, item.attribute("value").as_int());
            if (name == "error") errors = std::max(errors, item.attribute("value").as_int());
            names.push_back(Text(name));
            annotations.push_back(Text(item.attribute("annotation").as_string()));
        }
        pugi::xml_document trophies;
        trophies.load_file((kRes + "data/share/main/other/trophies.xml").c_str());
        int bonus = 0;
        for (pugi::xml_node t : trophies.document_element().children("trophy"))
            bonus = std::max(bonus, t.attribute("bonus").as_int());
        std::vector<std::string> tips;
        for (const auto& [key, text] : strings)
            if (key.rfind("gp_start_txt_tip_", 0) == 0 && key != "gp_start_txt_tip_title") tips.push_back(text);

        const std::string money = "99999";  // the widest amount the bars are made for
        const std::string time = "59:59";
        // Template arguments by string key.
        templateValues = {
            {"gp_start_txt_level", std::to_string(maxLevels)},
            {"gp_finish_txt_level", std::to_string(maxLevels)},
            {"confirm_pack_buy_txt", std::to_string(maxPrice)},
            {"trophy_get_txt_bonus", std::to_string(bonus)},
            {"title_txt_hello_profile", "Wilhelmina"},
        };
        // Labels the code fills, by file name and label id.
        const std::string stars = std::to_string(3 * maxLevels);
        filled = {
            {{"window_bar_heart.xml", 1}, {std::to_string(lives)}},
            {{"window_bar_heart.xml", 2}, {time}},
            {{"window_bar_money.xml", 1}, {std::to_string(3 * levels)}},
            {{"window_bar_money.xml", 2}, {money}},
            {{"window_shop.xml", 2}, {money}},
            {{"lists_trophy_pages.xml", 4}, {std::to_string(bonus)}},  // shown only for a bonus
            {{"shop_pages.xml", 2}, names},
            {{"shop_pages.xml", 3}, annotations},
            {{"shop_pages.xml", 4}, {std::to_string(storePrice)}},
            {{"pack.xml", 4}, {stars + "/" + stars}},
            {{"pack.xml", 5}, {std::to_string(maxCondition)}},
            {{"pages.xml", 4}, {std::to_string(maxLevels)}},
            {{"window_gp_start.xml", 3}, tips},
            {{"window_gp_finish.xml", 4}, {time}},
            {{"window_gp_finish.xml", 8}, {time}},
            {{"window_gp_finish.xml", 6}, {std::to_string(errors)}},
            {{"window_gp_finish.xml", 5}, {"99"}},  // hints used: refills and grants have no cap
            {{"window_tutorial_finish.xml", 5}, {"99"}},
            {{"window_gp_finish.xml", 7}, {"+999"}},
            {{"window_gp_finish.xml", 10}, {money}},
            {{"window_tutorial_finish.xml", 4}, {time}},
            {{"window_tutorial_finish.xml", 8}, {time}},
            {{"window_tutorial_finish.xml", 6}, {std::to_string(errors)}},
            {{"window_tutorial_finish.xml", 7}, {"+999"}},
            {{"window_tutorial_finish.xml", 10}, {money}},
        };
    }

    std::string Text(const std::string& key) const {
        auto it = strings.find(key);
        return it == strings.end() ? key : it->second;
    }

    KCBitmapFont* Font(const std::string& name) {
        std::unique_ptr<KCBitmapFont>& font = fonts[name];
        if (!font) {
            auto doc = std::make_unique<pugi::xml_document>();
            EXPECT_TRUE(doc->load_file((kRes + "data/share/font/" + name).c_str())) << name;
            font = std::make_unique<KCBitmapFont>();
            EXPECT_TRUE(font->LoadNode(doc->document_element(), page, 600));
            docs.push_back(std::move(doc));
        }
        return font.get();
    }

    // The PNG of a resource name (the last part after a blank), looked up
    // below Resources/ by file name.
    std::shared_ptr<KCImage> Image(std::string name) {
        name = name.substr(name.find_last_of(' ') + 1);
        auto it = images.find(name);
        if (it != images.end()) return it->second;
        std::shared_ptr<KCImage> image;
        for (const auto& e : fs::recursive_directory_iterator(kRes))
            if (e.path().filename() == name) {
                image = std::make_shared<KCImage>();
                if (!DecodeImageFile(e.path().string(), *image)) image.reset();
                break;
            }
        return images[name] = image;
    }

    // Walks one GUI element: pictures and labels with their canvas-relative
    // places (the GUI's origin at 0, 0).
    void Walk(const pugi::xml_node& parent, float px, float py, float scale, std::vector<int> path,
              const Picture* on, bool hidden, std::vector<std::unique_ptr<Picture>>& pictures,
              std::vector<Label>& labels) {
        for (pugi::xml_node e : parent.children()) {
            const std::string kind = e.name();
            if (kind != "IMAGE" && kind != "BUTTON5" && kind != "WLABEL" && kind != "PANEL" && kind != "LINEBOX")
                continue;
            float x = 0, y = 0, s = 1;
            if (pugi::xml_node t = e.child("TRANSFORM")) {
                std::vector<float> v;
                for (const std::string& part : SplitStringCopy(t.text().as_string(), ' '))
                    if (!part.empty()) v.push_back(StringToFloat(part));
                if (v.size() >= 12) x = v[0], y = v[1], s = v[9];
            }
            if (pugi::xml_node p = e.child("POSITION")) {
                const auto parts = SplitStringCopy(p.text().as_string(), ' ');
                if (parts.size() >= 2) x = StringToFloat(parts[0]), y = StringToFloat(parts[1]);
            }
            const float wx = px + x * scale, wy = py + y * scale, ws = scale * s;
            const int id = e.attribute("ID").as_int();
            std::vector<int> here = path;
            here.push_back(id);
            const bool hide = hidden || (e.attribute("VISIBLE") && !IsTrueText(e.attribute("VISIBLE").value()));
            const Picture* under = on;
            if (kind == "IMAGE" || kind == "BUTTON5") {
                std::string texture = e.attribute("TEXTURE").as_string();
                if (texture.empty()) texture = e.child("FILE").text().as_string();
                auto pic = std::make_unique<Picture>();
                pic->id = id;
                pic->image = texture.empty() ? nullptr : Image(texture);
                pic->columns = kind == "BUTTON5" ? 5 : 1;
                if (pugi::xml_node a = e.child("ANIMATION"))  // a sheet: one frame shows
                    pic->columns = std::max(1, StringToInt(SplitStringCopy(a.attribute("grid").as_string(), ' ')[0]));
                pic->path = here;
                pic->hidden = hide;
                if (pic->image) {
                    float w = static_cast<float>(pic->image->width / pic->columns) * ws;
                    float h = static_cast<float>(pic->image->height) * ws;
                    if (pugi::xml_node size = e.child("SIZE")) {  // stretched to this size
                        const auto parts = SplitStringCopy(size.text().as_string(), ' ');
                        if (parts.size() >= 2) w = StringToFloat(parts[0]) * ws, h = StringToFloat(parts[1]) * ws;
                    }
                    pic->box.Add(wx - w / 2, wy - h / 2);
                    pic->box.Add(wx + w / 2, wy + h / 2);
                    under = pic.get();
                }
                pictures.push_back(std::move(pic));
            } else if (kind == "WLABEL" || kind == "LINEBOX") {
                Label l;
                l.lineBox = kind == "LINEBOX";
                if (pugi::xml_node area = e.child("INPUT_AREA")) {
                    const auto parts = SplitStringCopy(area.text().as_string(), ' ');
                    if (parts.size() >= 4)
                        l.insetLeft = StringToFloat(parts[0]), l.insetTop = StringToFloat(parts[1]),
                        l.insetBottom = StringToFloat(parts[3]);
                }
                l.id = id;
                l.font = e.attribute("FONT").as_string();
                l.key = e.attribute("TEXT").as_string();
                l.hotSpot = e.attribute("HOT_SPOT") ? e.attribute("HOT_SPOT").as_int() : 4;
                l.x = wx, l.y = wy, l.scale = ws;
                l.path = here;
                l.on = on;
                l.hidden = hide;
                if (l.lineBox) {
                    // It stands on its own background picture.
                    auto pic = std::make_unique<Picture>();
                    pic->id = id;
                    pic->image = Image(e.attribute("TEXTURE").as_string());
                    pic->path = here;
                    if (pic->image) {
                        pic->box.Add(wx - pic->image->width / 2.0f * ws, wy - pic->image->height / 2.0f * ws);
                        pic->box.Add(wx + pic->image->width / 2.0f * ws, wy + pic->image->height / 2.0f * ws);
                    }
                    l.on = pic.get();
                    pictures.push_back(std::move(pic));
                }
                labels.push_back(l);
            }
            if (pugi::xml_node context = e.child("CONTEXT"))
                Walk(context, wx, wy, ws, here, under, hide, pictures, labels);
        }
    }

    // The drawn glyph quads of one text, on the canvas.
    Rect Ink(const Label& l, const std::string& text) {
        KCBitmapFont* font = Font(l.font);
        if (l.lineBox) {
            // A line box draws each glyph's top its y offset below the input
            // area's bottom inset, counted up from the area's middle, which
            // the insets move by half their difference.
            const std::u16string wide = Utf8ToWide(text);
            const float top = l.y + (l.insetTop - l.insetBottom) / 2.0f - l.insetBottom;
            Rect r;
            float pen = l.on ? l.on->box.x0 + l.insetLeft + 10.0f : l.x;  // 10 px into the input area
            for (char16_t c : wide)
                if (const KCBitmapGlyph* g = font->FindGlyph(c)) {
                    r.Add(pen + g->xOffset, top + g->yOffset);
                    r.Add(pen + g->xOffset + g->width, top + g->yOffset + g->height);
                    pen += g->xAdvance;
                }
            return r;
        }
        font->hotSpot = l.hotSpot;
        const std::u16string wide = Utf8ToWide(text);
        const int quads = font->Layout(wide.data(), wide.size());
        Rect r;
        for (int q = 0; q < quads; ++q)
            for (int k = 0; k < 4; ++k) {
                const KEL::KS_VERTEX& v = font->Vertices()[4 * static_cast<std::size_t>(q) + k];
                r.Add(l.x + v.x * l.scale, l.y + v.y * l.scale);
            }
        return r;
    }

    // The first pixel of the picture (its first look) whose centre lies
    // inside the rectangle and that hit(rgba) picks, with that centre on
    // the canvas; false when there is none.
    template <class Hit>
    static bool FindPixel(const Picture& p, const Rect& r, const Hit& hit, float* hx = nullptr,
                          float* hy = nullptr) {
        const KCImage& img = *p.image;
        const float w = p.box.x1 - p.box.x0, h = p.box.y1 - p.box.y0;
        const int cw = img.width / p.columns;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < cw; ++x) {
                const float cx = p.box.x0 + (x + 0.5f) * w / cw, cy = p.box.y0 + (y + 0.5f) * h / img.height;
                if (!(cx > r.x0 && cx < r.x1 && cy > r.y0 && cy < r.y1)) continue;
                if (!hit(&img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4])) continue;
                if (hx) *hx = cx, *hy = cy;
                return true;
            }
        return false;
    }

    // Whether an opaque pixel of the picture lies under the rectangle.
    static bool Covers(const Picture& p, const Rect& r) {
        return FindPixel(p, r, [](const unsigned char* c) { return c[3] >= 224; });
    }

    // Where the rectangle leaves the face of the picture it stands on: a
    // pixel under it far from the face's colour and opacity at the label's
    // anchor (a rim, a border, a rounded corner, the shadow; a closed
    // tile's face is itself translucent).
    // Reports the first such pixel on the canvas.
    static bool OffFace(const Picture& p, const Rect& r, float ax, float ay, float* hx, float* hy) {
        const KCImage& img = *p.image;
        const int cw = img.width / p.columns;
        const int fx = std::clamp(static_cast<int>((ax - p.box.x0) * cw / (p.box.x1 - p.box.x0)), 0, cw - 1);
        const int fy = std::clamp(static_cast<int>((ay - p.box.y0) * img.height / (p.box.y1 - p.box.y0)), 0,
                                  img.height - 1);
        const unsigned char* face = &img.rgba[(static_cast<std::size_t>(fy) * img.width + fx) * 4];
        const auto farFromFace = [face](const unsigned char* c) {
            int distance = 0;
            for (int k = 0; k < 4; ++k) distance += std::abs(int(c[k]) - int(face[k]));
            return distance > kFaceTolerance;
        };
        return FindPixel(p, r, farFromFace, hx, hy);
    }
    // Summed over red, green, blue and alpha: the panels' and tiles'
    // gradients stay within it; their rims and borders do not.
    static constexpr int kFaceTolerance = 96;
    static constexpr float kClearance = 2.0f;

    // The texts a label shows: its string (a template filled with its
    // largest value) and what the code may put in it.
    std::vector<std::string> Texts(const std::string& file, const Label& l) {
        std::vector<std::string> out;
        if (l.lineBox) return {"Jygq|"};  // a capital, descenders and the caret
        if (!l.key.empty()) {
            std::string text = Text(l.key);
            for (const char* mark : {"%d", "%i", "%s"}) {
                const std::size_t at = text.find(mark);
                if (at == std::string::npos) continue;
                auto v = templateValues.find(l.key);
                text.replace(at, 2, v == templateValues.end() ? "9999" : v->second);
            }
            out.push_back(text);
        }
        auto it = filled.find({file, l.id});
        if (it != filled.end()) out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }

    // Pairs of widget ids of a file that never show at once (a tile's open
    // and closed looks, a shop tile's buy button and sold-out stamp).
    static std::vector<std::pair<int, int>> Alternatives(const pugi::xml_node& root) {
        std::vector<std::pair<int, int>> out{{1, 6}};
        std::map<std::string, int> ids;
        for (pugi::xpath_node p : root.select_nodes(".//property/param"))
            ids[p.node().attribute("key").as_string()] = p.node().attribute("value").as_int();
        // The score shows only while a pack is open, with its open look.
        for (const char* shown : {"gui_open", "gui_score"})
            if (ids.count(shown) && ids.count("gui_close")) out.push_back({ids[shown], ids["gui_close"]});
        return out;
    }

    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templateValues;
    std::map<std::pair<std::string, int>, std::vector<std::string>> filled;
    std::map<std::string, std::unique_ptr<KCBitmapFont>> fonts;
    std::vector<std::unique_ptr<pugi::xml_document>> docs;
    std::map<std::string, std::shared_ptr<KCImage>> images;
    KCTexture* page = nullptr;
};

bool Contains(const std::vector<int>& path, int id) { return std::find(path.begin(), path.end(), id) != path.end(); }

TEST_F(TextFits, EveryShippedLabelFitsItsPictureAndClearsTheOthers) {
    // Every window of the scenes file, the tutorial steps, the tiles of the
    // packs, the level grids and the paged lists.
    std::vector<std::string> files;
    pugi::xml_document scenes;
    ASSERT_TRUE(scenes.load_file((kRes + "data/share/main/other/scenes.xml").c_str()));
    for (pugi::xml_node s : scenes.document_element().children("scene")) {
        std::string name = s.attribute("file").as_string();
        std::replace(name.begin(), name.end(), ' ', '/');
        files.push_back(name);
    }
    for (const auto& e : fs::recursive_directory_iterator(kRes)) {
        const std::string rel = e.path().string().substr(kRes.size());
        const std::string base = e.path().filename().string();
        if (e.path().extension() != ".xml") continue;
        if (rel.find("/tutorial/") != std::string::npos || base == "pack.xml" || base == "pages.xml" ||
            (base.size() > 10 && base.substr(base.size() - 10) == "_pages.xml"))
            files.push_back(rel);
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    int measured = 0, unmeasured = 0, faults = 0;
    std::vector<std::string> notMeasured;
    for (const std::string& file : files) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kRes + file).c_str())) << file;
        const std::string base = fs::path(file).filename().string();
        const auto alternatives = Alternatives(doc.document_element());
        // Each GUI of the file is one tree (a window, or one tile each).
        for (pugi::xpath_node gui : doc.select_nodes("//GUI")) {
            std::vector<std::unique_ptr<Picture>> pictures;
            std::vector<Label> labels;
            Walk(gui.node(), 0, 0, 1, {}, nullptr, false, pictures, labels);
            // A page item's labels that stand on no picture (the help pages'
            // lines) keep inside the item's size, centred on its origin.
            Rect item;
            if (std::string(gui.node().parent().name()) == "item") {
                const auto size = SplitStringCopy(gui.node().parent().attribute("size").as_string(), ' ');
                if (size.size() >= 2) {
                    const float w = StringToFloat(size[0]), h = StringToFloat(size[1]);
                    item.Add(-w / 2, -h / 2);
                    item.Add(w / 2, h / 2);
                }
            }
            for (const Label& l : labels) {
                const std::vector<std::string> texts = Texts(base, l);
                if (texts.empty()) {
                    ++unmeasured;
                    notMeasured.push_back(file + " label " + std::to_string(l.id));
                    continue;
                }
                for (const std::string& text : texts) {
                    const Rect ink = Ink(l, text);
                    if (ink.Empty()) continue;
                    ++measured;
                    const std::string where = file + " label " + std::to_string(l.id) + " \"" + text + "\"";
                    Rect room = l.on ? l.on->box : Rect{};
                    if (l.lineBox) {  // clear of the box's border (3 px) by a pixel
                        constexpr float kRim = 4.0f;
                        room.x0 += kRim, room.y0 += kRim, room.x1 -= kRim, room.y1 -= kRim;
                    }
                    if (!l.on && !item.Empty() && !ink.Inside(item)) {
                        ++faults;
                        ADD_FAILURE() << where << " reaches out of its page item: ink " << ink.x0 << ".." << ink.x1
                                      << ", " << ink.y0 << ".." << ink.y1 << " in " << item.x0 << ".." << item.x1
                                      << ", " << item.y0 << ".." << item.y1;
                    }
                    if (l.on && !ink.Inside(room)) {
                        ++faults;
                        ADD_FAILURE() << where << " reaches out of its picture " << l.on->id << ": ink " << ink.x0
                                      << ".." << ink.x1 << ", " << ink.y0 << ".." << ink.y1 << " in " << l.on->box.x0
                                      << ".." << l.on->box.x1 << ", " << l.on->box.y0 << ".." << l.on->box.y1;
                    }
                    float hx = 0, hy = 0;
                    Rect clear = ink;  // a few pixels of face around the glyphs
                    clear.x0 -= kClearance, clear.y0 -= kClearance, clear.x1 += kClearance, clear.y1 += kClearance;
                    if (l.on && l.on->image && !l.lineBox && OffFace(*l.on, clear, l.x, l.y, &hx, &hy)) {
                        ++faults;
                        ADD_FAILURE() << where << " leaves the face of its picture " << l.on->id << " at " << hx
                                      << ", " << hy << " (ink " << ink.x0 << ".." << ink.x1 << ", " << ink.y0
                                      << ".." << ink.y1 << ")";
                    }
                    if (l.hidden) continue;
                    for (const auto& p : pictures) {
                        if (!p->image || p->hidden || Contains(l.path, p->id) || p.get() == l.on) continue;
                        if (Contains(p->path, l.path.back())) continue;  // drawn inside the label
                        bool apart = false;
                        for (const auto& [a, b] : alternatives)
                            apart |= (Contains(l.path, a) && Contains(p->path, b)) ||
                                     (Contains(l.path, b) && Contains(p->path, a));
                        if (apart) continue;
                        if (Covers(*p, ink)) {
                            ++faults;
                            ADD_FAILURE() << where << " lies over the picture " << p->id;
                        }
                    }
                }
            }
        }
    }
    std::printf("%zu files: %d texts measured, %d faults; labels with no text in the data and none known that the "
                "code puts there: %d\n",
                files.size(), measured, faults, unmeasured);
    for (const std::string& n : notMeasured) std::printf("  %s\n", n.c_str());
    EXPECT_GT(measured, 200);
}

// The trophy pop-up draws the trophy's name and description itself, in the
// styles of its settings, at the window's origin moved by their shifts:
// every shipped trophy's texts lie on the panel's face, clear of the cup.
TEST_F(TextFits, EveryTrophyFitsThePopUp) {
    const std::string file = "data/share/screens/lists/window_trophy_get.xml";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kRes + file).c_str()));
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<Label> labels;
    Walk(doc.document_element().child("GUI"), 0, 0, 1, {}, nullptr, false, pictures, labels);
    const Picture* panel = nullptr;
    for (const auto& p : pictures)
        if (p->path.size() == 1 && p->image) panel = p.get();
    ASSERT_NE(panel, nullptr);

    const pugi::xml_node settings = doc.document_element().child("settings");
    struct Style {
        const char* child;
        const char* attribute;  // the trophy's text key
    };
    pugi::xml_document trophies;
    ASSERT_TRUE(trophies.load_file((kRes + "data/share/main/other/trophies.xml").c_str()));
    int measured = 0;
    for (const Style& s : {Style{"fontTitle", "name"}, Style{"fontDescription", "desc"}}) {
        const pugi::xml_node style = settings.child(s.child);
        ASSERT_TRUE(style) << s.child;
        Label l;
        l.font = std::string(style.attribute("fntName").as_string()) + ".xml";
        l.hotSpot = 4;  // HS_MID, as both styles are
        ASSERT_EQ(std::string(style.attribute("fntHotSpot").as_string()), "HS_MID");
        const auto shift = SplitStringCopy(style.attribute("shift").as_string(), ' ');
        ASSERT_GE(shift.size(), 2u);
        l.x = StringToFloat(shift[0]), l.y = StringToFloat(shift[1]);
        for (pugi::xml_node t : trophies.document_element().children()) {
            const std::string text = Text(t.attribute(s.attribute).as_string());
            const Rect ink = Ink(l, text);
            ASSERT_FALSE(ink.Empty()) << text;
            ++measured;
            const std::string where = file + " " + s.child + " \"" + text + "\"";
            Rect clear = ink;
            clear.x0 -= kClearance, clear.y0 -= kClearance, clear.x1 += kClearance, clear.y1 += kClearance;
            float hx = 0, hy = 0;
            EXPECT_TRUE(clear.Inside(panel->box) && !OffFace(*panel, clear, l.x, l.y, &hx, &hy))
                << where << " leaves the panel's face (ink " << ink.x0 << ".." << ink.x1 << ", " << ink.y0 << ".."
                << ink.y1 << ")";
            for (const auto& p : pictures) {
                if (p.get() == panel || !p->image || p->hidden) continue;
                EXPECT_FALSE(Covers(*p, ink)) << where << " lies over the picture " << p->id;
            }
            for (const Label& other : labels)
                for (const std::string& shown : Texts(fs::path(file).filename().string(), other)) {
                    const Rect o = Ink(other, shown);
                    const bool apart = o.x1 < ink.x0 || ink.x1 < o.x0 || o.y1 < ink.y0 || ink.y1 < o.y0;
                    if (o.Empty()) continue;
                    EXPECT_TRUE(apart) << where << " runs into \"" << shown << "\"";
                }
        }
    }
    EXPECT_GT(measured, 20);
}

}  // namespace
