#pragma once
// MY LEVELS on the level screen: the courses the player kept from the editor or imported, read
// from the courses folder by the same loader as the shipped levels, raced with the HUD, the
// timer and the rivals of a shipped level, paying nothing. A file the loader refuses is left
// out and counted, never half-read.
#include <string>
#include <vector>

#include "gameplay/level_file.h"
#include "platform/core/engine.h"
#include "platform/ui/widgets.h"

namespace ht {

class MyCourses : public Script {
public:
    static constexpr int kPerPage = 6;

    GameObject* panel = nullptr;
    Text* note = nullptr;
    std::vector<GameObject*> entries; // kPerPage buttons
    std::vector<Text*> entryLabels;

    void open();
    void close();
    void page(int step);
    void play(int slot);

    [[nodiscard]] const std::vector<LevelData>& courses() const { return courses_; }

private:
    void onStart() override;
    void read();
    void show();

    std::vector<LevelData> courses_;
    int refused_ = 0;
    int page_ = 0;
    std::string told_; // how the last race ended, shown when the panel opens
};

// The MY LEVELS button and its panel on the level screen's canvas.
MyCourses& addMyCourses(Engine& e, GameObject& canvas, GameObject& controller);

} // namespace ht
