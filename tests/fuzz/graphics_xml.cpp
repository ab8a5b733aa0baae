// Parses the bytes as an XML document and hands it to every graphics reader:
// the bitmap font and the widget font (BMFont), a sprite, an animation and a
// nine-slice frame. Each then lays out or draws through a renderer on the
// recording device, so indices and vertex counts are checked by the batch
// queue; nothing may read or write outside a buffer. The input is accepted
// when one of the readers takes something from it: a glyph, a sprite's
// texture, an animation or a frame's part.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/GuiFont.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/Render.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCRender* render = fuzzsupport::RecordingRenderer();
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    const pugi::xml_node root = doc.document_element();
    // The first text of the document is drawn as well as a fixed one.
    const std::u16string own = Utf8ToWide(root.text().as_string()).substr(0, 64);
    const std::u16string texts[] = {u"AV Ty\n\u0416?%d", own};
    static KCTexture page(64, 32);

    render->BeginFrame();
    KCBitmapFont font;
    if (!font.Load(&doc, &page, 32)) std::abort();
    KCGuiFont gui(root, &page);
    for (int anchor = 0; anchor < 10; anchor += 4) {
        font.hotSpot = anchor;
        gui.alignment = anchor;
        for (const std::u16string& text : texts) {
            if (font.Layout(text.data(), text.size()) > static_cast<int>(font.Capacity())) std::abort();
            font.DrawText(10, 10, text);
            gui.Draw(10, 10, text);
        }
    }

    KEL::G_SPRITE sprite(root);
    KEL::G_ANIMATION anim;
    const bool animated = anim.LoadXml(root);
    for (KEL::G_SPRITE* s : {&sprite, static_cast<KEL::G_SPRITE*>(&anim)}) {
        s->TileTexel();
        s->HitTestPoint(5, 5);
        s->Draw();
    }
    anim.playing = true;
    for (int i = 0; i < 8; ++i) anim.AdvanceBy(0.35f);
    anim.Draw();
    KEL::G_ANIMATION copy(anim);
    copy = anim;

    KCNineSlice frame;
    frame.LoadXml(root);
    frame.width = 40;
    frame.height = 30;
    frame.LoadResources();
    frame.Draw();
    render->EndFrame();
    bool framed = false;
    for (const KEL::G_SPRITE& part : frame.parts) framed = framed || !part.textureName.empty();
    return !font.Glyphs().empty() || !sprite.textureName.empty() || animated || framed;
}
