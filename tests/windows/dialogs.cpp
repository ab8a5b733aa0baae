// Confirm, edit-box and simple windows answering through their callbacks:
// yes, no and cancel; the message template filled with typed values; the
// edit box's OK following the text and the validator, its colours and error
// label, and callbacks and limits that belong to one opening only.
#include "engine/gui/Buttons.h"
#include "engine/gui/Label.h"
#include "engine/gui/LineBox.h"
#include "tests/windows/WindowTestSupport.h"

using namespace wintest;

namespace {

struct Answers {
    std::vector<int> answers;
    std::vector<bool> results;
    std::vector<std::u16string> texts;
};

void OnAnswer(std::intptr_t u, int32_t a) { reinterpret_cast<Answers*>(u)->answers.push_back(a); }
void OnResult(std::intptr_t u, bool yes) { reinterpret_cast<Answers*>(u)->results.push_back(yes); }
void OnText(std::intptr_t u, bool ok, const std::u16string& text) {
    reinterpret_cast<Answers*>(u)->results.push_back(ok);
    reinterpret_cast<Answers*>(u)->texts.push_back(text);
}
// Refuses names that begin with "x".
bool NoX(std::intptr_t, const std::u16string& text) { return text.empty() || text[0] != u'x'; }

constexpr int kKeyA = 65, kKeyB = 66, kKeyX = 88, kBackspace = 8;

class DialogTest : public WindowTest {
protected:
    // The confirm's buttons 3, 4, 5 at x -150, -10, 130, y 50.
    static int ConfirmButtonX(int id) { return CentreX(id == 3 ? -150 : id == 4 ? -10 : 130); }

    void AnswerConfirm(KCWindow_Confirm* c, int button) {
        ASSERT_TRUE(RunUntil([&] { return !c->animating; }));
        EXPECT_TRUE(Click(ConfirmButtonX(button), CentreY(50)));
    }
};

}  // namespace

TEST_F(DialogTest, ConfirmAnswersYesNoAndCancelThenHidesItself) {
    Create("confirm.xml");
    struct Case {
        int button;
        bool result;
        int answer;
    } cases[] = {{3, true, 1}, {4, false, -1}, {5, false, 0}};
    for (const Case& c : cases) {
        Answers got;
        KCWindow_Confirm* confirm = manager->OpenConfirm("Confirm", reinterpret_cast<std::intptr_t>(&got), &OnAnswer);
        ASSERT_NE(confirm, nullptr);
        confirm->onResult.Set(reinterpret_cast<std::intptr_t>(&got), &OnResult);
        AnswerConfirm(confirm, c.button);
        EXPECT_EQ(got.results, (std::vector<bool>{c.result})) << c.button;
        EXPECT_EQ(got.answers, (std::vector<int>{c.answer})) << c.button;
        EXPECT_TRUE(confirm->Hiding());
        ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    }
}

TEST_F(DialogTest, ConfirmCallbacksAreClearedOnceAnswered) {
    auto* confirm = CreateAs<KCWindow_Confirm>("confirm.xml");
    Answers first;
    manager->OpenConfirm("Confirm", reinterpret_cast<std::intptr_t>(&first), &OnAnswer);
    confirm->onResult.Set(reinterpret_cast<std::intptr_t>(&first), &OnResult);
    AnswerConfirm(confirm, 3);
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    // A later opener that sets nothing: its answer reaches no earlier context.
    manager->Open("Confirm");
    AnswerConfirm(confirm, 4);
    EXPECT_EQ(first.answers, (std::vector<int>{1}));
    EXPECT_EQ(first.results, (std::vector<bool>{true}));
}

TEST_F(DialogTest, ConfirmMessageTemplateTakesTypedValuesEachTime) {
    auto* confirm = CreateAs<KCWindow_Confirm>("confirm.xml");
    ASSERT_NE(confirm->messageLabel, nullptr);
    EXPECT_EQ(confirm->messageLabel->text, u"Buy it for %s coins?");
    confirm->SetMessageValue(0, std::u16string(u"250"));
    EXPECT_EQ(confirm->messageLabel->text, u"Buy it for 250 coins?");
    confirm->SetMessageValue(0, std::u16string(u"40"));  // the template, not the first result
    EXPECT_EQ(confirm->messageLabel->text, u"Buy it for 40 coins?");
    confirm->SetMessageValue(0);  // a conversion without a value writes nothing
    EXPECT_EQ(confirm->messageLabel->text, u"Buy it for  coins?");
    // A data text full of conversions is still only a template: no value, no harm.
    confirm->messageTemplate = u"%s%s%n%d%x %500s";
    confirm->SetMessageValue(0, std::u16string(u"a"), 7);
    EXPECT_EQ(confirm->messageLabel->text.substr(0, 1), u"a");
    EXPECT_LE(confirm->messageLabel->text.size(), 512u);
    // Without a label nothing is formatted.
    KCWindow_Confirm bare;
    bare.SetMessageValue(0, std::u16string(u"1"));
    EXPECT_TRUE(bare.messageTemplate.empty());
}

TEST_F(DialogTest, EditBoxOkFollowsTheTextAndTheValidator) {
    auto* edit = CreateAs<KCWindow_Editbox>("editbox.xml");
    ASSERT_NE(edit->lineBox, nullptr);
    ASSERT_NE(edit->okButton, nullptr);
    ASSERT_NE(edit->errorLabel, nullptr);
    EXPECT_EQ(edit->textColor, 0xFF00FF00u);
    EXPECT_TRUE(edit->lineBox->focusLock);
    manager->Open("EditName");
    Answers got;
    edit->onResult.Set(reinterpret_cast<std::intptr_t>(&got), &OnText);
    edit->validator.Set(0, &NoX);
    ASSERT_TRUE(RunUntil([&] { return !edit->animating; }));
    EXPECT_TRUE(edit->lineBox->hot);  // typing goes to it at once
    EXPECT_EQ(edit->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);

    Type(kKeyX, u"x");
    EXPECT_EQ(edit->GetText(), u"x");
    // Refused: OK stays disabled, the text turns the error colour and the
    // error label shows; a click on OK reports nothing.
    EXPECT_EQ(edit->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);
    EXPECT_EQ(edit->lineBox->textColor, 0xFFFF0000u);
    EXPECT_TRUE(edit->errorLabel->visible);
    Click(CentreX(-50), CentreY(50));
    EXPECT_TRUE(got.results.empty());
    // Emptied again by backspace: disabled, and no error label for no text.
    Type(kBackspace, u"");
    EXPECT_EQ(edit->GetText(), u"");
    EXPECT_EQ(edit->okButton->state, KEL::KC_GUI_BUTTON5::Disabled);
    EXPECT_FALSE(edit->errorLabel->visible);
    // Accepted.
    Type(kKeyA, u"a");
    Type(kKeyB, u"b");
    EXPECT_EQ(edit->GetText(), u"ab");
    EXPECT_EQ(edit->okButton->state, KEL::KC_GUI_BUTTON5::Normal);
    EXPECT_EQ(edit->lineBox->textColor, 0xFF00FF00u);
    EXPECT_FALSE(edit->errorLabel->visible);
    // Forbidden characters never reach the text.
    Type(190, u".");
    EXPECT_EQ(edit->GetText(), u"ab");
    EXPECT_TRUE(Click(CentreX(-50), CentreY(50)));
    EXPECT_EQ(got.results, (std::vector<bool>{true}));
    EXPECT_EQ(got.texts, (std::vector<std::u16string>{u"ab"}));
    EXPECT_TRUE(edit->Hiding());
}

TEST_F(DialogTest, EditBoxCancelReportsTheTextAndEachOpeningStartsAfresh) {
    auto* edit = CreateAs<KCWindow_Editbox>("editbox.xml");
    manager->Open("EditName");
    Answers first;
    edit->onResult.Set(reinterpret_cast<std::intptr_t>(&first), &OnText);
    edit->validator.Set(0, &NoX);
    edit->lineBox->maxChars = 1;  // this opener's own limit
    ASSERT_TRUE(RunUntil([&] { return !edit->animating; }));
    Type(kKeyA, u"a");
    Type(kKeyB, u"b");
    EXPECT_EQ(edit->GetText(), u"a");
    EXPECT_TRUE(Click(CentreX(50), CentreY(50)));
    EXPECT_EQ(first.results, (std::vector<bool>{false}));
    EXPECT_EQ(first.texts, (std::vector<std::u16string>{u"a"}));
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));

    // The next opening: empty text, the file's limit of 8, no validator and
    // no result callback of the earlier opener.
    manager->Open("EditName");
    ASSERT_TRUE(RunUntil([&] { return !edit->animating; }));
    EXPECT_EQ(edit->GetText(), u"");
    EXPECT_EQ(edit->lineBox->maxChars, 8u);
    EXPECT_FALSE(static_cast<bool>(edit->validator));
    Type(kKeyX, u"x");
    Type(kKeyA, u"a");
    EXPECT_EQ(edit->GetText(), u"xa");
    EXPECT_EQ(edit->okButton->state, KEL::KC_GUI_BUTTON5::Normal);
    EXPECT_TRUE(Click(CentreX(-50), CentreY(50)));
    EXPECT_EQ(first.results.size(), 1u);
}

TEST_F(DialogTest, SimpleWindowHasNoBehaviourOfItsOwn) {
    KCWindow* fade = Create("fade.xml");
    ASSERT_NE(dynamic_cast<KCWindow_Simple*>(fade), nullptr);
    manager->Open("Fade_Transition", KCShowMode::Immediate);
    Frame();
    // Modal: it blocks the input, and nothing it does closes it.
    EXPECT_TRUE(Click(512, 384));
    Frame();
    EXPECT_TRUE(fade->shown);
    EXPECT_FALSE(fade->Hiding());
}
