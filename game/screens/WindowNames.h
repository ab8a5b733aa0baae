/*
 * Holds one compile-time string for each window name, so that code passes a checked identifier
 * where a mistyped literal would still compile. As inline constexpr variables they can be included
 * from many source files and remain one definition each, with nothing to set up at run time and no
 * start-up order to respect. They are plain character pointers: == between two of them compares
 * addresses, so compare the text through std::string or strcmp.
 */
#pragma once
// The names of the windows the game's code opens or looks up. A window file
// gives its window one of these in "_name" and its class in "_type".
namespace gcWindowName {

inline constexpr const char* FadeTransition = "Fade_Transition";
inline constexpr const char* Back = "Back";
inline constexpr const char* Sumie = "Sumie";
inline constexpr const char* Heart = "Heart";
inline constexpr const char* Stars = "Stars";
inline constexpr const char* Title = "Title";
inline constexpr const char* TitleTop = "Title_Top";
inline constexpr const char* Players = "Players";
inline constexpr const char* PlayersEditBox = "Players_EditBox";
inline constexpr const char* PlayersConfirmDel = "Players_Confirm_Del";
inline constexpr const char* Sidebar = "Sidebar";
inline constexpr const char* Packs = "Packs";
inline constexpr const char* PackTitle = "Pack_Title";
inline constexpr const char* Tutorial = "Tutorial";
inline constexpr const char* TutorialTitle = "Tutorial_Title";
inline constexpr const char* Options = "Options";
inline constexpr const char* Levels = "Levels";
inline constexpr const char* LevelTitle = "Level_Title";
inline constexpr const char* Trophy = "Trophy";
inline constexpr const char* TrophyTitle = "Trophy_Title";
inline constexpr const char* TrophyGet = "Trophy_Get";
inline constexpr const char* Credits = "Credits";
inline constexpr const char* Shop = "Shop";
inline constexpr const char* Help = "Help";
inline constexpr const char* HelpSolving = "Help_Solving";
inline constexpr const char* HelpGameplay = "Help_Gameplay";
inline constexpr const char* HelpTipsTricks = "Help_TipsTricks";
inline constexpr const char* ConfirmExit = "Confirm_Exit";
inline constexpr const char* ConfirmRestartLevel = "Confirm_Restart_Level";
inline constexpr const char* ConfirmRestartLevelTutor = "Confirm_Restart_Level_Tutor";
inline constexpr const char* ConfirmCloseLvl = "Confirm_Close_Lvl";
inline constexpr const char* ConfirmCloseLvlTutor = "Confirm_Close_Lvl_Tutor";
inline constexpr const char* ConfirmRestartInFinish = "Confirm_Restart_In_Finish";
inline constexpr const char* ConfirmRestartFinish = "Confirm_Restart_Finish";
inline constexpr const char* ConfirmSecondChance = "Confirm_SecondChance";
inline constexpr const char* ConfirmSecondChanceBuy = "Confirm_SecondChanceBuy";
// From here to ConfirmPackIsClose the strings are all lower case, unlike "Confirm_Exit" above. The
// case is part of the text, so changing it for the sake of uniformity gives a different name.
inline constexpr const char* ConfirmRestartHealthIsEmpty = "confirm_restart_health_is_empty";
inline constexpr const char* ConfirmHealthIsEmpty = "confirm_health_is_empty";
inline constexpr const char* ConfirmPackBuy = "confirm_pack_buy";
inline constexpr const char* ConfirmPackBuyDontHaveMoney = "confirm_pack_buy_dont_have_money";
inline constexpr const char* ConfirmPackIsClose = "confirm_pack_is_close";
// The string cannot be worked out from the identifier: this one has a "GP_" prefix that the
// identifier lacks, while FeedBackHeart below is plain "FeedBack_Heart".
inline constexpr const char* FeedBackReset = "GP_FeedBack_Reset";
inline constexpr const char* GameMenu = "GP_Menu";
inline constexpr const char* GameFinish = "GP_Finish";
// No "GP_" here, although GameFinish just above is "GP_Finish" and TutorialQuestion below is
// "GP_Tutorial_Question".
inline constexpr const char* TutorialFinish = "Tutorial_Finish";
inline constexpr const char* GameStart = "GP_Start";
inline constexpr const char* TutorialQuestion = "GP_Tutorial_Question";
inline constexpr const char* PurchaseSuccess = "purchase_success";
inline constexpr const char* PurchaseFail = "purchase_fail";
inline constexpr const char* FeedBackHeart = "FeedBack_Heart";
inline constexpr const char* Offerwall = "Offerwall";
inline constexpr const char* ConfirmBuyItem = "Confirm_Buy_Item";
inline constexpr const char* ConfirmSkipTutorial = "Confirm_Skip_Tutorial";

}  // namespace gcWindowName
