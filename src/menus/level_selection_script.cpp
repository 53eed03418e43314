/*
 * Runs the level screen from one stored number, the highest level reached in the played mode:
 * buttons below it are cleared, the one equal to it is new, those above it are locked. The start
 * stores a preselected level, sets the page and its slide target, paints the buttons and begins
 * the repeating shake. Paging changes only the page index and End_pos, and the per-frame update
 * then moves the strip there. The chosen level reaches gameplay through keys::LevelSelected, not
 * through the scene load.
 */
#include "menus/level_selection_script.h"

#include <algorithm>

#include "platform/core/show.h"
#include "platform/fx/tween.h"
#include "state/keys.h"
#include "state/mode_progress.h"
#include "state/scene_names.h"

namespace ht {

namespace {
using objects::show;
GameObject* at(const std::vector<GameObject*>& v, int k) {
    return k >= 0 && static_cast<std::size_t>(k) < v.size() ? v[static_cast<std::size_t>(k)] : nullptr;
}
// The screen's attention shakes (the level panel, the play button) differ in length and reach.
void attentionShake(GameObject* o, float duration, Vec3 strength) {
    if (!o) return;
    ShakeSettings s;
    s.duration = duration;
    s.strength = strength;
    s.vibrato = 10;
    s.randomness = 50;
    s.snapping = false;
    s.fadeOut = true;
    shakePosition(*o, s);
}
} // namespace

// Seven buttons give 7 and thirty give 20; an empty list counts as the full 20. The result is
// never below 1, which the clamp in onStart needs for a valid range.
int LevelSelectionScript::levelCount() const {
    const int n = static_cast<int>(Levels.size());
    return std::min(n > 0 ? n : kPages * kLevelsPerPage, kPages * kLevelsPerPage);
}

int LevelSelectionScript::highestLevel() {
    return modeProgress(store(engine())).highest;
}

void LevelSelectionScript::onStart() {
    const int H = highestLevel();
    // Once every level of the mode is cleared, H names a level that does not exist: keep the
    // last one preselected and its page in view instead.
    const int shown = std::clamp(H, 0, levelCount() - 1);
    store(engine()).setInt(keys::LevelSelected, shown);
    const int pageOfShown = std::min(shown / kLevelsPerPage, kPages - 1);
    i = pageOfShown;
    // End_pos still holds the scene value for page 0 here, so the whole distance is taken off
    // once: level 7 is on page 1 and moves the target 2100 to the left.
    End_pos = End_pos - static_cast<float>(kPageWidth * pageOfShown);
    levelcheck();
    attentionShake(Levelsobject_UI, 3, {20, 20, 0});
    animSection();
}

void LevelSelectionScript::levelcheck() {
    const int H = highestLevel();
    for (int k = 0; k < static_cast<int>(Levels.size()); ++k) {
        if (GameObject* b = Levels[static_cast<std::size_t>(k)])
            if (auto* img = b->get<Image>()) {
                // The image has its own colour beside the sprite's, so both are set; otherwise a
                // button would keep the tint of its earlier state.
                img->sprite = k > H ? Locked : (k == H ? selected : cleared);
                img->colour = img->sprite.colour;
            }
        show(at(locked_text, k), k > H);
        show(at(New_text, k), k == H);
        show(at(cleared_text, k), k < H);
    }
}

void LevelSelectionScript::onUpdate() {
    if (!LevelObject) return;
    Vec3 p = LevelObject->localPosition();
    p.x = moveTowards(p.x, End_pos, kSlidePerFrame);
    LevelObject->setLocalPosition(p);
}

// Index and target move together, so the guard at the last page protects both. A press during a
// slide just shifts the target by another page.
void LevelSelectionScript::Next() {
    if (i >= kPages - 1) return;
    ++i;
    End_pos -= kPageWidth;
}

void LevelSelectionScript::previous() {
    if (i <= 0) return;
    --i;
    End_pos += kPageWidth;
}

// A locked or out-of-range level is ignored and the earlier choice stays stored. The level equal
// to the highest is open, as it is the next to play.
void LevelSelectionScript::SelectLevel(int levelno) {
    const int H = highestLevel();
    // Past the last level there is nothing to build, whatever the progress says.
    if (levelno < 0 || levelno >= levelCount()) return;
    if (levelno <= H) store(engine()).setInt(keys::LevelSelected, levelno);
}

void LevelSelectionScript::play_button() {
    show(Loading, true);
    engine().loadScene(scenes::GamePlay);
}

void LevelSelectionScript::backbutton() {
    show(Loading, true);
    engine().loadScene(scenes::TryRoom);
}

void LevelSelectionScript::settings() {
    engine().log("settings");
    show(SettingsUI, true);
}

void LevelSelectionScript::backsettings() {
    show(SettingsUI, false);
}

// This and MyCallback schedule each other, 8 seconds and then 3, so the play button shakes every
// 11 seconds.
void LevelSelectionScript::animSection() {
    attentionShake(play_btn, 5, {20, 10, 0});
    invoke("MyCallback", 8.0f, &LevelSelectionScript::MyCallback);
}

void LevelSelectionScript::MyCallback() {
    invoke("animSection", 3.0f, &LevelSelectionScript::animSection);
}

} // namespace ht
