#pragma once
// The level screen: the chosen mode's levels on pages of five, marked locked, cleared or new.
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class LevelSelectionScript : public Script {
public:
    static constexpr int kLevelsPerPage = 5;
    static constexpr int kPages = 4;
    static constexpr int kPageWidth = 2100;     // strip units between two pages
    static constexpr float kSlidePerFrame = 90; // fixed per frame, not scaled by frame time

    GameObject* LevelObject = nullptr; // the strip of pages; only its local x moves
    GameObject* SettingsUI = nullptr;
    GameObject* Loading = nullptr;
    Sprite Locked;
    Sprite cleared;
    Sprite selected;
    std::vector<GameObject*> Levels; // level buttons in level order, each with an Image
    std::vector<GameObject*> locked_text;
    std::vector<GameObject*> New_text;
    std::vector<GameObject*> cleared_text;
    float End_pos = 0; // scene value: the strip's x with page 0 in view
    GameObject* play_btn = nullptr;
    GameObject* Levelsobject_UI = nullptr;

    void Next();
    void previous();
    void SelectLevel(int levelno);
    void play_button();
    void backbutton();
    void settings();
    void backsettings();
    void levelcheck();
    void animSection();
    void MyCallback();

    [[nodiscard]] int page() const { return i; }
    // Levels the screen offers in one mode (the buttons of the scene, at most four pages).
    [[nodiscard]] int levelCount() const;

private:
    void onStart() override;
    void onUpdate() override;
    [[nodiscard]] int highestLevel();

    int i = 0;
};

} // namespace ht
