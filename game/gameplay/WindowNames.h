#pragma once
// The names of the windows the game's code opens or looks up: the level in
// play, the game and its screens all name them from here. A window file
// gives its window one of these in "_name" and its class in "_type". One
// list makes both the constants and All, so the data check (tests/tools)
// sees every name the code has.
namespace gcWindowName {

#define GC_WINDOW_NAMES(X) \
    X(FadeTransition, "Fade_Transition") \
    X(Back, "Back") \
    X(Sumie, "Sumie") \
    X(Heart, "Heart") \
    X(Stars, "Stars") \
    X(Title, "Title") \
    X(TitleTop, "Title_Top") \
    X(Players, "Players") \
    X(PlayersEditBox, "Players_EditBox") \
    X(PlayersConfirmDel, "Players_Confirm_Del") \
    X(Sidebar, "Sidebar") \
    X(Packs, "Packs") \
    X(PackTitle, "Pack_Title") \
    X(Tutorial, "Tutorial") \
    X(TutorialTitle, "Tutorial_Title") \
    X(Options, "Options") \
    X(Levels, "Levels") \
    X(LevelTitle, "Level_Title") \
    X(Trophy, "Trophy") \
    X(TrophyTitle, "Trophy_Title") \
    X(TrophyGet, "Trophy_Get") \
    X(Credits, "Credits") \
    X(Shop, "Shop") \
    X(Help, "Help") \
    X(HelpSolving, "Help_Solving") \
    X(HelpGameplay, "Help_Gameplay") \
    X(HelpTipsTricks, "Help_TipsTricks") \
    X(ConfirmExit, "Confirm_Exit") \
    X(ConfirmRestartLevel, "Confirm_Restart_Level") \
    X(ConfirmRestartLevelTutor, "Confirm_Restart_Level_Tutor") \
    X(ConfirmCloseLvl, "Confirm_Close_Lvl") \
    X(ConfirmCloseLvlTutor, "Confirm_Close_Lvl_Tutor") \
    X(ConfirmRestartInFinish, "Confirm_Restart_In_Finish") \
    X(ConfirmRestartFinish, "Confirm_Restart_Finish") \
    X(ConfirmSecondChance, "Confirm_SecondChance") \
    X(ConfirmSecondChanceBuy, "Confirm_SecondChanceBuy") \
    X(ConfirmRestartHealthIsEmpty, "confirm_restart_health_is_empty") \
    X(ConfirmHealthIsEmpty, "confirm_health_is_empty") \
    X(ConfirmPackBuy, "confirm_pack_buy") \
    X(ConfirmPackBuyDontHaveMoney, "confirm_pack_buy_dont_have_money") \
    X(ConfirmPackIsClose, "confirm_pack_is_close") \
    X(FeedBackReset, "GP_FeedBack_Reset") \
    X(GameMenu, "GP_Menu") \
    X(GameFinish, "GP_Finish") \
    X(TutorialFinish, "Tutorial_Finish") \
    X(GameStart, "GP_Start") \
    X(TutorialQuestion, "GP_Tutorial_Question") \
    X(PurchaseSuccess, "purchase_success") \
    X(PurchaseFail, "purchase_fail") \
    X(FeedBackHeart, "FeedBack_Heart") \
    X(Offerwall, "Offerwall") \
    X(ConfirmBuyItem, "Confirm_Buy_Item") \
    X(ConfirmSkipTutorial, "Confirm_Skip_Tutorial")

#define GC_WINDOW_NAME_CONSTANT(name, text) inline constexpr const char* name = text;
GC_WINDOW_NAMES(GC_WINDOW_NAME_CONSTANT)
#undef GC_WINDOW_NAME_CONSTANT

#define GC_WINDOW_NAME_ENTRY(name, text) text,
inline constexpr const char* const All[] = {GC_WINDOW_NAMES(GC_WINDOW_NAME_ENTRY)};
#undef GC_WINDOW_NAME_ENTRY

}  // namespace gcWindowName
