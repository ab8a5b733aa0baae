// The flying bonus on the recording device: the prototype read from the
// effects file, a coin launched from a bonus cell that plays on the cell,
// flies to the money counter trailing particles and pays its value exactly
// once on arrival, and the clear that removes every coin in flight.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resources/StringTable.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/BonusEffect.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/Process.h"
#include "tests/gameplay/FrameTestSupport.h"

using frametest::FrameTest;
using frametest::Quad;
using frametest::SetFrameStep;

namespace {

// An eighth of a second is exact in binary, so summed steps do not drift. One step also equals one
// picture of the 8 fps coin animation, which lets the tests count frames: its 4 pictures last 4
// steps, and the half-second text drift lasts 4 steps too.
constexpr float kStep = 0.125f;

class FlyingBonusTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The settings are one static object shared by every coin, and some tests write to it
        // directly. Resetting it here keeps one test's speed or motion time from reaching the
        // next.
        GG_EFFECT_BONUS::Shared() = GG_EFFECT_BONUS::Settings{};
        ASSERT_TRUE(effects.load_file(frametest::FixturePath("frame/effects.xml").c_str()));
        ASSERT_TRUE(money.LoadXml(effects.document_element().child("animations").child("money")));
        money.LoadResources();
        pugi::xml_document workbook;
        ASSERT_TRUE(workbook.load_file(frametest::FixturePath("frame/strings.xml").c_str()));
        strings.LoadWorkbook(workbook);
        flights = std::make_unique<gcBonusFlights>(&counter);
    }
    void TearDown() override {
        // The flights go first: their coins hold texture references of their own, taken from the
        // same animation, and they pay into the counter through a raw pointer.
        flights.reset();
        money.ReleaseResources();
        FrameTest::TearDown();
    }
    // The node is only a handle into the effects document, so that document has to stay a member.
    // Tests that change the element work on a deep copy made with append_copy.
    pugi::xml_node BonusElement() { return effects.document_element().child("bonus_effect"); }
    void LoadPrototype() { flights->LoadPrototype(BonusElement(), &money, &fonts, &strings); }
    void Frame() {
        SetFrameStep(kStep);
        flights->Update();
    }
    // Frames until the counter changes (at most n); the frames run.
    int UntilPaid(int n) {
        // The payment is seen as a change from the value at the call, so this also works when
        // earlier coins have already paid. A result counts from 1, and -1 means n frames passed
        // without payment; callers therefore check for more than 0.
        const int32_t before = counter.value;
        for (int i = 1; i <= n; ++i) {
            Frame();
            if (counter.value != before) return i;
        }
        return -1;
    }

    pugi::xml_document effects;
    KEL::G_ANIMATION money;
    KCStringTable strings;
    gcAmbientMoneyCounter counter;
    // Declared after the counter and the animation, so it is also destroyed before them.
    std::unique_ptr<gcBonusFlights> flights;
};

TEST_F(FlyingBonusTest, PrototypeReadsTheBonusElement) {
    LoadPrototype();
    const GG_EFFECT_BONUS::Settings& shared = GG_EFFECT_BONUS::Shared();
    EXPECT_FLOAT_EQ(shared.speed, 200.0f);
    EXPECT_EQ(shared.deflection, -200) << "truncated toward zero";
    EXPECT_EQ(shared.endPosition, KEL::KS_VECTOR2(900.0f, 40.0f));
    EXPECT_FLOAT_EQ(shared.motionTime, 0.5f);
    EXPECT_EQ(shared.endOffset, KEL::KS_VECTOR2(0.0f, -20.0f));
    GG_EFFECT_BONUS& proto = flights->Prototype();
    EXPECT_EQ(proto.text, u"+%d");
    EXPECT_EQ(proto.transform.position, KEL::KS_VECTOR3(880.0f, 60.0f, 0.0f));
    EXPECT_NE(proto.style.font, nullptr);
    EXPECT_EQ(proto.animation.frameCount, 4);
    EXPECT_FLOAT_EQ(proto.particles.system.startSize, 4.0f);
    EXPECT_FLOAT_EQ(proto.particles.system.endSize, 20.0f);
    // The trail waits off screen.
    EXPECT_FLOAT_EQ(proto.particles.system.areaX0, GG_EFFECT_BONUS::kParkX);
    EXPECT_FLOAT_EQ(proto.particles.system.areaY0, GG_EFFECT_BONUS::kParkY);

    // Templates from data only ever get typed arguments.
    GG_EFFECT_BONUS copy(proto);
    // SetValue replaces the template in text with the finished string: "+%d" becomes "+25". It is
    // called on a copy because the prototype has to keep its "+%d" for later coins.
    copy.SetValue(25);
    EXPECT_EQ(copy.text, u"+25");
    EXPECT_TRUE(copy.textMode);
    pugi::xml_document other;
    // Here the value is the key of a string in the table instead of the template itself. The
    // result shows that a percent sign which is not a number's place comes through as plain text.
    other.append_copy(BonusElement()).child("text").attribute("value") = "bonus_coins";
    GG_EFFECT_BONUS odd;
    odd.Load(other.document_element(), &money, &fonts, &strings);
    odd.SetValue(7);
    EXPECT_EQ(odd.text, u"7 coins, 100% yours ");
}

TEST_F(FlyingBonusTest, WithoutFontTheTextAndMotionAreNotRead) {
    // A marker that differs from the 0.5 in the file: if the motion were read in spite of the
    // missing font, the value would change.
    GG_EFFECT_BONUS::Shared().motionTime = 2.5f;
    pugi::xml_document doc;
    doc.append_copy(BonusElement()).remove_child("font");
    flights->LoadPrototype(doc.document_element(), &money, &fonts, &strings);
    EXPECT_FLOAT_EQ(GG_EFFECT_BONUS::Shared().motionTime, 2.5f);
    EXPECT_TRUE(flights->Prototype().text.empty());
    EXPECT_EQ(flights->Prototype().style.font, nullptr);
    // The coin still pays on arrival; its text draws nothing.
    flights->Launch(460.0f, 380.0f, 25);
    ASSERT_GT(UntilPaid(100), 0);
    EXPECT_EQ(counter.value, 25);
    // Empties the recording first, so that the check below sees the draws of this one Render
    // alone.
    TakeQuads();
    flights->Render();
    EXPECT_TRUE(TakeQuads().empty());
}

TEST_F(FlyingBonusTest, CoinPlaysOnTheCellFliesUpAndRoundAndPaysOnceOnArrival) {
    LoadPrototype();
    flights->Launch(460.0f, 380.0f, 25);
    ASSERT_EQ(flights->Count(), 1u);
    GG_EFFECT_BONUS* coin = flights->At(0);
    EXPECT_TRUE(coin->animation.HasTexture()) << "the flight takes its own texture reference";
    EXPECT_TRUE(coin->animation.playing);

    // On the cell for one play-through (4 frames at 8 fps), trail parked.
    TakeQuads();
    flights->Render();
    // The coin's 16 by 16 quad is centred on the launch point, so its corner lies at 460 - 8 = 452
    // and 380 - 8 = 372.
    std::vector<Quad> quads = OfSize(TakeQuads(), 16.0f, 16.0f);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].x, 452.0f);
    EXPECT_EQ(quads[0].y, 372.0f);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(coin->particles.system.emitting);
    EXPECT_EQ(coin->AnimationTransform()->position, KEL::KS_VECTOR3(460.0f, 380.0f, 0.0f));
    // The fourth step completes the half second on the cell. The trail's area moves from its
    // parking place to the cell in this same step, before the coin has visibly left.
    Frame();
    EXPECT_TRUE(coin->particles.system.emitting);
    EXPECT_FLOAT_EQ(coin->particles.system.areaX0, 460.0f);

    // The flight: the control point 200 pixels above the cell bends the
    // curve upward; it lasts the straight distance at 200 pixels a second.
    float aboveLine = 0.0f;
    bool trail = false;
    int frames = 0;
    while (counter.value == 0 && frames < 100) {
        Frame();
        ++frames;
        // The paying frame is counted but not measured: 556.06 / 200 is about 2.78 s, or 22.2
        // steps, so arrival falls in a whole step after that and the check below allows one step
        // of slack.
        if (counter.value) break;
        const KEL::KS_VECTOR3& p = coin->AnimationTransform()->position;
        // Height of the straight line from (460, 380) to (900, 40) at the coin's x; at x = 680 it
        // is 380 - 220 * 340 / 440 = 210. Since y grows downward, lineY - p.y is positive while
        // the coin is above the line.
        const float lineY = 380.0f - (p.x - 460.0f) * 340.0f / 440.0f;
        aboveLine = std::max(aboveLine, lineY - p.y);
        flights->Render();
        for (const KCRecordedDraw& d : TakeDraws())
            if (d.points && !d.pointVertices.empty()) trail = true;
    }
    EXPECT_EQ(counter.value, 25);
    EXPECT_NEAR(frames * kStep, 556.06f / 200.0f, kStep + 0.01f);
    EXPECT_GT(aboveLine, 80.0f) << "bends above the straight line";
    EXPECT_TRUE(trail);
    EXPECT_FLOAT_EQ(coin->AnimationTransform()->position.x, 900.0f);
    EXPECT_FLOAT_EQ(coin->AnimationTransform()->position.y, 40.0f);

    // Arrived: only the text "+25", drifting up and fading.
    EXPECT_TRUE(coin->textMode);
    EXPECT_EQ(coin->text, u"+25");
    TakeQuads();
    flights->Render();
    quads = OfSize(TakeQuads(), frametest::kGlyphW, frametest::kGlyphH);
    // One quad for each character of "+25"; the coin itself is no longer drawn.
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].x, 880.0f);
    EXPECT_EQ(quads[0].y, 60.0f);
    EXPECT_EQ(quads[0].color, 0xFFFFFFFFu);
    Frame();
    // Two steps are 0.25 s, half of the drift, so the alpha has clearly dropped and the text is on
    // its way from y = 60 to 40.
    Frame();
    EXPECT_LT(coin->style.color >> 24, 0xC0u);
    EXPECT_LT(coin->transform.position.y, 60.0f);
    // The drift ends in the tick after its half second has run out.
    for (int i = 0; i < 3; ++i) Frame();
    // The coin is removed here, so the pointer taken from At(0) must not be used below this point.
    EXPECT_EQ(flights->Count(), 0u);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(counter.value, 25) << "paid exactly once";
    EXPECT_EQ(flights->EffectCount(), 0u);
}

TEST_F(FlyingBonusTest, TwoCoinsFlyOnTheirOwnAndEachPaysOnItsArrival) {
    LoadPrototype();
    flights->Launch(460.0f, 380.0f, 10);
    flights->Launch(420.0f, 620.0f, 20);  // farther from the counter
    // Only changes are recorded, starting from 0. The distances are about 556 and 753 pixels, so
    // the arrivals lie nearly a second apart at speed 200 and each shows up as its own entry.
    std::vector<int32_t> seen = {counter.value};
    for (int i = 0; i < 200; ++i) {
        Frame();
        if (counter.value != seen.back()) seen.push_back(counter.value);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 10, 30}));
    EXPECT_EQ(flights->Count(), 0u);
}

TEST_F(FlyingBonusTest, ClearRemovesEveryCoinInFlightAndNothingOfThemIsPaid) {
    LoadPrototype();
    flights->Launch(460.0f, 380.0f, 10);
    flights->Launch(500.0f, 380.0f, 10);
    // Eight steps are 1 s: half a second on the cell, then half a second of flights that take more
    // than 2.5 s.
    for (int i = 0; i < 8; ++i) Frame();  // both in the air
    ASSERT_EQ(flights->Count(), 2u);
    flights->Clear();
    EXPECT_EQ(flights->Count(), 0u);
    EXPECT_EQ(flights->EffectCount(), 0u);
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(counter.value, 0);
    TakeQuads();
    flights->Render();
    EXPECT_TRUE(TakeQuads().empty());
    // The next level's coins fly as before.
    flights->Launch(460.0f, 380.0f, 5);
    ASSERT_GT(UntilPaid(100), 0);
    EXPECT_EQ(counter.value, 5);
    // Resources of coins in flight go with the level's.
    flights->Launch(460.0f, 380.0f, 5);
    flights->ReleaseResources();
    // The coin that has just paid may still be showing its text, so the new one is looked up as
    // the last in the list, not at index 0.
    EXPECT_FALSE(flights->At(flights->Count() - 1)->animation.HasTexture());
    flights->LoadResources();
    EXPECT_TRUE(flights->At(flights->Count() - 1)->animation.HasTexture());
}

TEST_F(FlyingBonusTest, WithoutMotionTimeTheTextJumpsAndIsGoneInItsFirstStep) {
    pugi::xml_document doc;
    doc.append_copy(BonusElement()).child("motion").remove_attribute("time");
    flights->LoadPrototype(doc.document_element(), &money, &fonts, &strings);
    EXPECT_FLOAT_EQ(GG_EFFECT_BONUS::Shared().motionTime, 0.0f);
    flights->Launch(460.0f, 380.0f, 25);
    GG_EFFECT_BONUS* coin = flights->At(0);
    ASSERT_GT(UntilPaid(100), 0);
    // With no time to drift over, the whole end offset is applied in the paying step: 60 - 20 =
    // 40. The coin still exists for this check and goes in the next step.
    EXPECT_EQ(coin->transform.position, KEL::KS_VECTOR3(880.0f, 40.0f, 0.0f));
    Frame();
    EXPECT_EQ(flights->Count(), 0u);
    EXPECT_EQ(counter.value, 25);
}

TEST_F(FlyingBonusTest, PrototypeThatReadNothingStillFliesAndPays) {
    GG_EFFECT_BONUS::Shared().speed = 100.0f;  // to (0, 0), 1.4 s away
    // LoadPrototype is left out on purpose, so the coin flies without picture, font or template;
    // payment must not depend on any of them.
    flights->Launch(100.0f, 100.0f, 3);
    ASSERT_GT(UntilPaid(400), 0);
    EXPECT_EQ(counter.value, 3);
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(flights->Count(), 0u);
    flights->Render();
}

// The road through the board: a bonus cell opened with the right tool
// launches a coin (as the level in play does on event 18) that pays the
// frame's money counter once.
class BonusLauncher : public KEL::gListener {
public:
    // Keeps a reference to the flights, which must outlive the launcher.
    BonusLauncher(KCEventBus& bus, gcBonusFlights& flights) : m_flights(flights) {
        RegisterHandler<&BonusLauncher::OnRight>(gcEventId::CellOpenedRight, this);
        bus.AddListener(this);
    }
    void OnRight(gcElement* cell) {
        // The event comes for plain cells as well, so the bonus flag decides. The coin starts at
        // the cell's own position, with a fixed value of 25.
        if (cell->bonus) m_flights.Launch(*cell, 25);
    }

private:
    gcBonusFlights& m_flights;
};

TEST_F(FlyingBonusTest, BonusCellOpenedRightSendsACoinToTheCounter) {
    LoadPrototype();
    gcProcess board(&bus, &settings);
    // The requested file name is ignored: whatever the board asks for, it gets the same numbers
    // file.
    board.SetFileReader([](const std::string&, const std::function<bool(const pugi::xml_node&)>& read) {
        pugi::xml_document doc;
        if (!doc.load_file(frametest::FixturePath("numbers.xml").c_str())) return false;
        return read(doc.document_element());
    });
    pugi::xml_document level;
    ASSERT_TRUE(level.load_file(frametest::FixturePath("heart_5x5.xml").c_str()));
    ASSERT_TRUE(board.Load(level.document_element().child("gElements")));
    gcAmbientMoneyCounter& frameCounter = counter;
    BonusLauncher launcher(bus, *flights);
    // Any bonus flags from the level are cleared first, so the cell marked by the command is the
    // only one that can launch a coin.
    for (gcElement* cell : board.List(gcProcess::AllCells)) cell->bonus = false;
    board.OnCommand({"make_bonus", "1 0"});
    gcElement* bonus = board.CellAt(KEL::KS_POINT(1, 0));
    ASSERT_TRUE(bonus->bonus);

    // A wrong tool on the bonus cell launches nothing; the right one does.
    const float x = bonus->transform.position.x, y = bonus->transform.position.y;
    gcElement* plain = board.CellAt(KEL::KS_POINT(0, 1));
    // This cell carries no bonus flag, so whatever the selection does to it, the launcher sends
    // nothing. The single coin counted below can only come from the second selection.
    board.BeginSelectionAtPointer(GEElement::Square, plain->transform.position.x, plain->transform.position.y);
    board.OnPointerUp(GEElement::Square, false);
    board.BeginSelectionAtPointer(GEElement::Square, x, y);
    board.OnPointerUp(GEElement::Square, false);
    SetFrameStep(kStep);
    // Only the board is updated here, not the flights, so the new coin is still exactly on its
    // cell when its position is checked.
    for (int i = 0; i < 5; ++i) board.Update();
    ASSERT_TRUE(bonus->opened);
    ASSERT_EQ(flights->Count(), 1u);
    EXPECT_EQ(flights->At(0)->AnimationTransform()->position, KEL::KS_VECTOR3(x, y, 0.0f));
    ASSERT_GT(UntilPaid(100), 0);
    // Another 12.5 s, far longer than a whole flight, so a second payment would show in the
    // counter.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(frameCounter.value, 25);
}

}  // namespace
