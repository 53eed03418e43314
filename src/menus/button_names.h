#pragma once
// Names of the button objects on the menu screens. They are stable: the headless door presses
// buttons by object name (--press NAME@SECONDS), and so do autoplay and the tests.
#include <string>
#include <string_view>

namespace ht::buttons {

// Shared by every menu screen that has the settings panel.
inline constexpr std::string_view Settings = "SettingsButton";
inline constexpr std::string_view SettingsClose = "SettingsCloseButton";
inline constexpr std::string_view MusicSlider = "MusicSlider";
inline constexpr std::string_view SoundSlider = "SoundSlider";
inline constexpr std::string_view ExportSave = "ExportSaveButton"; // SAVE FILE: the save as a file
inline constexpr std::string_view ImportSave = "ImportSaveButton"; // SAVE FILE: a kept file put back
inline constexpr std::string_view SteeringSlider = "SteeringSlider";
// Each steps through its setting's choices.
inline constexpr std::string_view WindowMode = "WindowModeButton";   // windowed / fullscreen
inline constexpr std::string_view RenderScale = "RenderScaleButton"; // auto, 100 % ... 50 %
inline constexpr std::string_view Smoothing = "SmoothingButton";     // auto / on / off
inline constexpr std::string_view Shadows = "ShadowsButton";         // auto / on / off
inline constexpr std::string_view Keys = "KeysButton";               // the keys panel
// The keys panel: one button per control ("Key" + the control's name + "Button", e.g.
// "KeyGasButton"), then the way back to the defaults and to the settings.
inline std::string keyFor(std::string_view control) {
    return "Key" + std::string(control) + "Button";
}
inline constexpr std::string_view KeysReset = "KeysResetButton";
inline constexpr std::string_view KeysDone = "KeysDoneButton";

namespace garage {                                                   // "carselection"
inline constexpr std::string_view Play = "PlayButton";               // OriginalPlayGame
inline constexpr std::string_view NextCar = "NextCarButton";         // NextCar
inline constexpr std::string_view PreviousCar = "PreviousCarButton"; // PreviousCar
inline constexpr std::string_view BuyCar = "BuyCarButton";           // buy_Car
inline constexpr std::string_view BuyCarCoins = "BuyCarCoinsButton"; // buy_Car (the price tag's coin button)
inline constexpr std::string_view WatchCarVideo = "WatchCarVideoButton";       // watchavideomethod
inline constexpr std::string_view Drivers = "DriversButton";                   // characterselection
inline constexpr std::string_view DriverOk = "DriverOkButton";                 // carselection
inline constexpr std::string_view DriversBack = "DriversBackButton";           // carselection
inline constexpr std::string_view BuyDriver = "BuyDriverButton";               // buy_Char
inline constexpr std::string_view WatchDriverVideo = "WatchDriverVideoButton"; // watchacharvideomethod
inline std::string driver(int k) {
    return "Driver" + std::to_string(k) + "Button";
} // selectedcharacter(k)
// Daily reward panels
inline constexpr std::string_view Claim = "ClaimButton";                   // Claim
inline constexpr std::string_view DailyBack = "DailyBackButton";           // Back_Btn
inline constexpr std::string_view DoubleDaily = "DoubleDailyRewardButton"; // watchdoubledailyvideomethod
inline constexpr std::string_view CloseReward = "CloseRewardButton";       // close_reward
// Settings panel
inline constexpr std::string_view GhostToggle = "GhostToggleButton"; // ghost car on / off
} // namespace garage

namespace mode {                                                     // "Try Room"
inline constexpr std::string_view Ramps = "RampsButton";             // Ramps (3 s)
inline constexpr std::string_view Stunts = "StuntsButton";           // stunts (3 s)
inline constexpr std::string_view QuickRamps = "QuickRampsButton";   // freeRoam (at once)
inline constexpr std::string_view QuickStunts = "QuickStuntsButton"; // Tutorial (at once)
inline constexpr std::string_view Back = "BackButton";               // backbutton
inline constexpr std::string_view Create = "CreateButton";           // the level editor (at once)
} // namespace mode

namespace editor {                                                     // "Editor"
inline constexpr std::string_view PrevPiece = "EditorPrevPieceButton"; // nextKind(-1)
inline constexpr std::string_view NextPiece = "EditorNextPieceButton"; // nextKind(+1)
inline constexpr std::string_view Place = "EditorPlaceButton";         // placeHere
inline constexpr std::string_view Turn = "EditorTurnButton";           // turnHand(90)
inline constexpr std::string_view Raise = "EditorRaiseButton";         // raiseCursor(+1)
inline constexpr std::string_view Lower = "EditorLowerButton";         // raiseCursor(-1)
inline constexpr std::string_view Delete = "EditorDeleteButton";       // removeHere
inline constexpr std::string_view Undo = "EditorUndoButton";           // undo
inline constexpr std::string_view Redo = "EditorRedoButton";           // redo
inline constexpr std::string_view Test = "EditorTestButton";           // testDrive
inline constexpr std::string_view Save = "EditorSaveButton";           // save
inline constexpr std::string_view TestHere = "EditorTestHereButton";   // testFromHere
inline constexpr std::string_view Theme = "EditorThemeButton";         // nextTheme
inline constexpr std::string_view Back = "EditorBackButton";           // back
inline constexpr std::string_view Forward = "EditorForwardButton";     // moveCursor, away from the camera
inline constexpr std::string_view Backward = "EditorBackwardButton";   // moveCursor, towards it
inline constexpr std::string_view Left = "EditorLeftButton";           // moveCursor, left
inline constexpr std::string_view Right = "EditorRightButton";         // moveCursor, right
// The palette: "EditorPiece" + the piece's label in capitalised words + "Button", e.g.
// EditorPieceBendLeftButton: chooseKind.
inline std::string piece(std::string_view label) {
    std::string name = "EditorPiece";
    bool upper = true;
    for (const char c : label) {
        if (c == ' ') {
            upper = true;
            continue;
        }
        name += upper ? c : static_cast<char>(c - 'A' + 'a');
        upper = false;
    }
    return name + "Button";
}
} // namespace editor

namespace levels {                                                     // "LevelSelection"
inline constexpr std::string_view Play = "PlayButton";                 // play_button
inline constexpr std::string_view Back = "BackButton";                 // backbutton
inline constexpr std::string_view NextPage = "NextPageButton";         // Next
inline constexpr std::string_view PreviousPage = "PreviousPageButton"; // previous
inline std::string level(int k) {
    return "Level" + std::to_string(k) + "Button";
} // SelectLevel(k)
} // namespace levels

namespace results {                                                    // "Game Over"
inline constexpr std::string_view Home = "HomeButton";                 // Home
inline constexpr std::string_view Restart = "RestartButton";           // Restart
inline constexpr std::string_view Continue = "ContinueButton";         // continuegame (complete panel)
inline constexpr std::string_view FailedBack = "FailedBackButton";     // back_button (failed panel)
inline constexpr std::string_view TimeUpBack = "TimeUpBackButton";     // back_button (time-up panel)
inline constexpr std::string_view DoubleReward = "DoubleRewardButton"; // doublereward
inline constexpr std::string_view CloseDoubleReward =
    "CloseDoubleRewardButton";                                             // closewatchavideo_doublereward
inline constexpr std::string_view SkipLevel = "SkipLevelButton";           // skipmissionwatchvedio
inline constexpr std::string_view CloseSkipLevel = "CloseSkipLevelButton"; // closewatchavideo_skiplevel
inline std::string star(int k) {
    return "Star" + std::to_string(k) + "Button";
} // stars_fill(k)
inline constexpr std::string_view RateOkThanks = "OkThanksButton";     // Okthanks_
inline constexpr std::string_view RateContinue = "RateContinueButton"; // Continue
inline constexpr std::string_view RateLater = "RateLaterButton";       // Okthanks_ (appears after 3 s)
inline constexpr std::string_view Replay = "ReplayButton";             // the replay of the run just driven
} // namespace results

namespace replay {                                               // "GamePlay" playing a run back
inline constexpr std::string_view Pause = "ReplayPauseButton";   // pause / play on
inline constexpr std::string_view Slow = "ReplaySlowButton";     // 0.25x
inline constexpr std::string_view Normal = "ReplayNormalButton"; // 1x
inline constexpr std::string_view Fast = "ReplayFastButton";     // 2x
inline constexpr std::string_view Back = "ReplayBackButton";     // back to the results
} // namespace replay

} // namespace ht::buttons
