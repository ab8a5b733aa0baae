// The line box on synthetic input: focus, typing, editing keys, the limits,
// refused characters (controls, lone surrogate halves, forbidden ones), the
// character of a frame inserted once, the caret and SetText.
#include "tests/gui/KindsTestSupport.h"

#include "engine/gui/LineBox.h"

using namespace KEL;

namespace {

class LineBox : public kindstest::KindsTest {
protected:
    void SetUp() override {
        KindsTest::SetUp();
        if (HasFatalFailure()) return;
        widget = Make(xml.c_str());
        box = As<KC_GUI_LINEBOX>(widget);
        ASSERT_NE(box, nullptr);
        box->LoadResources();
        ASSERT_NE(box->font, nullptr);
        Move(*box, 300, 300);
        ASSERT_EQ(Type(Press(*box)), 7);
        input->ButtonUp(1);
        NextFrame();
    }
    // Types one character in a frame of its own.
    KCGuiEvent* TypeText(const std::u16string& text, int key = 65) {
        NextFrame();
        return Key(*box, key, text);
    }
    KCGuiEvent* Edit(int key) {
        NextFrame();
        return Key(*box, key);
    }

    std::string xml =
        "<LINEBOX ID='5' TEXTURE='box.png' FONT='font_small.xml' FONT_TEXTURE='font_small.png'>"
        "<POSITION>300 300</POSITION></LINEBOX>";
    std::unique_ptr<KC_GUI_OBJECT> widget;
    KC_GUI_LINEBOX* box = nullptr;
};

class LimitedLineBox : public LineBox {
protected:
    void SetUp() override {
        xml = "<LINEBOX ID='5' TEXTURE='box.png' FONT='font_small.xml' FONT_TEXTURE='font_small.png' MAXLEN='3'>"
              "<POSITION>300 300</POSITION></LINEBOX>";
        LineBox::SetUp();
    }
};

}  // namespace

TEST_F(LineBox, FocusComesFromAPressInsideAndGoesWithAPressOutside) {
    EXPECT_TRUE(box->hot);
    EXPECT_EQ(box->inputArea->a, 192.0f);
    EXPECT_EQ(box->inputArea->b, 32.0f);
    NextFrame();
    Move(*box, 500, 500);
    EXPECT_EQ(Press(*box), nullptr);
    EXPECT_FALSE(box->hot);
    EXPECT_EQ(TypeText(u"a"), nullptr);  // not focused: nothing
    EXPECT_TRUE(box->GetText().empty());

    // With the focus lock a press outside keeps the focus and answers nothing.
    box->SetHot(true);
    box->focusLock = true;
    input->ButtonUp(1);
    NextFrame();
    EXPECT_EQ(Press(*box), nullptr);
    EXPECT_TRUE(box->hot);
    // A focus request gives the focus at the next move.
    box->hot = false;
    box->focusRequest = true;
    EXPECT_EQ(Type(Move(*box, 0, 0)), 11);
    EXPECT_TRUE(box->hot);
}

TEST_F(LineBox, TypingAndEditingKeys) {
    EXPECT_EQ(Type(TypeText(u"a")), 10);
    EXPECT_EQ(Type(TypeText(u"%")), 10);
    EXPECT_EQ(Type(TypeText(u"s")), 10);
    EXPECT_EQ(box->GetText(), u"a%s");
    EXPECT_EQ(box->cursor, 3u);
    EXPECT_EQ(Edit(37), nullptr);  // left
    EXPECT_EQ(Edit(8), nullptr);   // backspace removes "%"
    EXPECT_EQ(box->GetText(), u"as");
    EXPECT_EQ(box->cursor, 1u);
    Edit(46);  // delete removes "s"
    EXPECT_EQ(box->GetText(), u"a");
    Edit(46);  // nothing at the end
    Edit(39);  // right at the end: stays
    EXPECT_EQ(box->cursor, 1u);
    Edit(37);
    Edit(37);  // left at 0: stays
    Edit(8);   // backspace at 0: nothing
    EXPECT_EQ(box->cursor, 0u);
    EXPECT_EQ(box->GetText(), u"a");
    TypeText(u"b");
    EXPECT_EQ(box->GetText(), u"ba");

    // A blank is inserted unless forbidden.
    EXPECT_EQ(Type(TypeText(u" ")), 10);
    box->forbidden = u" ";
    EXPECT_EQ(TypeText(u" "), nullptr);
    EXPECT_EQ(box->GetText(), u"b a");

    // A key press restarts the blink with the caret shown.
    box->caretShown = false;
    box->blinkTimer = 0.01f;
    Edit(39);
    EXPECT_TRUE(box->caretShown);
    EXPECT_FLOAT_EQ(box->blinkTimer, 0.5f);
}

TEST_F(LineBox, RefusedCharacters) {
    struct Case {
        std::u16string text;
        int key;
        const char* what;
    } refused[] = {
        {u"\t", 65, "tab"},
        {u"\r", 65, "carriage return typed by a character key"},
        {u"\x01", 65, "control character"},
        {u"\x1b", 65, "escape character"},
        {u"\x7f", 65, "DEL"},
        {std::u16string(1, char16_t(0xD83D)), 65, "lone high surrogate"},
        {std::u16string(1, char16_t(0xDE00)), 65, "lone low surrogate"},
        {u"a", 16, "shift (a non-character key)"},
        {u"", 65, "no character"},
    };
    for (const Case& c : refused) {
        // KeyDown drops the text of non-character keys itself; write it in.
        NextFrame();
        input->KeyDown(c.key, c.text);
        for (std::size_t i = 0; i < c.text.size() && i < 5; ++i) input->typed[i] = c.text[i];
        EXPECT_EQ(box->DispatchPointerDown(), nullptr) << c.what;
    }
    EXPECT_TRUE(box->GetText().empty());
}

TEST_F(LineBox, CharactersOutsideTheBasicPlaneAreWhole) {
    const std::u16string smile = u"\U0001F600";
    ASSERT_EQ(smile.size(), 2u);
    EXPECT_EQ(Type(TypeText(u"a")), 10);
    EXPECT_EQ(Type(TypeText(smile)), 10);
    EXPECT_EQ(box->GetText(), u"a" + smile);
    EXPECT_EQ(box->cursor, 3u);
    EXPECT_EQ(box->CharacterCount(), 2u);
    Edit(37);  // left steps over the pair
    EXPECT_EQ(box->cursor, 1u);
    Edit(39);
    EXPECT_EQ(box->cursor, 3u);
    Edit(8);  // backspace removes the pair whole
    EXPECT_EQ(box->GetText(), u"a");
    TypeText(smile);
    Edit(37);
    Edit(46);  // delete too
    EXPECT_EQ(box->GetText(), u"a");
    EXPECT_FALSE(box->SetText(u"x" + std::u16string(1, char16_t(0xD83D))));
    EXPECT_EQ(box->GetText(), u"a");
}

TEST_F(LimitedLineBox, LengthLimitCountsAPairAsOneCharacter) {
    TypeText(u"a");
    TypeText(u"b");
    EXPECT_EQ(Type(TypeText(u"\U0001F600")), 10);
    EXPECT_EQ(box->CharacterCount(), 3u);
    EXPECT_EQ(TypeText(u"c"), nullptr);
    EXPECT_EQ(box->GetText().size(), 4u);
}

TEST_F(LineBox, PixelLimitAndInputAreaWidth) {
    box->maxPixels = 50;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Type(TypeText(u"a")), 10);  // 10 pixels each
    EXPECT_EQ(TypeText(u"a"), nullptr);  // 50 wide already
    box->maxPixels = 2147483647;
    // The input area: its width must stay above the text plus twice the advance.
    int typed = 5;
    while (TypeText(u"a") && typed < 100) ++typed;
    EXPECT_EQ(typed, 18);  // 192 > 170 + 20 takes the 18th, 192 > 180 + 20 fails
}

TEST_F(LineBox, ACharacterOfTheFrameIsInsertedOnce) {
    box->focusLock = true;
    EXPECT_EQ(Type(TypeText(u"a")), 10);
    // In the same frame: a left press, a right press and a function key run
    // the pass again while the character is still the frame's.
    EXPECT_EQ(Press(*box), nullptr);
    EXPECT_EQ(Press(*box, 4), nullptr);
    EXPECT_EQ(Key(*box, 112), nullptr);
    EXPECT_EQ(box->GetText(), u"a");
    // The same character typed in the next frames goes in.
    EXPECT_EQ(Type(TypeText(u"a")), 10);
    input->KeyUp(65);
    EXPECT_EQ(Type(TypeText(u"a")), 10);
    EXPECT_EQ(box->GetText(), u"aaa");
}

TEST_F(LineBox, SetTextKeepsTheLimitsAndPutsTheCursorFirst) {
    EXPECT_TRUE(box->SetText(u"bc"));
    EXPECT_EQ(box->cursor, 0u);
    TypeText(u"a");
    EXPECT_EQ(box->GetText(), u"abc");
    // 19 letters of 10 pixels fit the 192-pixel area; 20 do not.
    EXPECT_TRUE(box->SetText(std::u16string(19, u'a')));
    EXPECT_FALSE(box->SetText(std::u16string(20, u'a')));
    EXPECT_EQ(box->GetText(), std::u16string(19, u'a'));
    EXPECT_FALSE(box->SetText(u"a\nb"));
    box->maxChars = 2;
    EXPECT_FALSE(box->SetText(u"abc"));

    // Without meshes every text is refused; the colour is kept for later.
    KC_GUI_LINEBOX fresh(1, "box.png", "font_small.png", "font_small.xml");
    EXPECT_FALSE(fresh.SetText(u"abc"));
    fresh.SetTextColor(0xFF112233u);
    fresh.LoadResources();
    EXPECT_EQ(fresh.font->quad->vertices[0].color, 0xFF112233u);
    // A missing font: the background only, no text taken.
    KC_GUI_LINEBOX bare(2, "box.png", "font_small.png", "missing.xml");
    bare.LoadResources();
    EXPECT_EQ(bare.font, nullptr);
    EXPECT_FALSE(bare.SetText(u"abc"));
    bare.Draw();
    EXPECT_EQ(TakeDraws().size(), 1u);
}

TEST_F(LineBox, CaretBlinksWhileFocusedAndIsDrawnBeforeTheCursor) {
    TypeText(u"a");
    TypeText(u"b");
    TakeDraws();
    box->caretShown = true;
    box->Draw();
    int triangles = 0;
    for (const auto& d : TakeDraws()) triangles += d.primitiveCount;
    EXPECT_EQ(triangles, 2 * 4);  // background, "a", "b", caret
    box->caretShown = false;
    box->Draw();
    triangles = 0;
    for (const auto& d : TakeDraws()) triangles += d.primitiveCount;
    EXPECT_EQ(triangles, 2 * 3);

    // Blink on the frame step: the timer runs down, then the caret flips.
    box->blinkTimer = 0.02f;
    box->caretShown = true;
    box->DispatchUpdate();  // 0.02 - 1/60
    EXPECT_TRUE(box->caretShown);
    box->DispatchUpdate();  // below 0
    box->DispatchUpdate();  // flips
    EXPECT_FALSE(box->caretShown);
    EXPECT_FLOAT_EQ(box->blinkTimer, 0.5f);
    box->hot = false;
    box->caretShown = true;
    box->DispatchUpdate();
    EXPECT_FALSE(box->caretShown);
}
