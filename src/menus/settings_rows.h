#pragma once
// The settings a PC player looks for, beside the music, the sound and the ghost: the window
// (fullscreen or not), the 3D picture's scale, smoothing and shadows, and how far a held
// steering key turns the wheels. Each is stored under a key of its own (state/keys.h); the
// desktop door applies them.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/store/progress_store.h"
#include "platform/ui/widgets.h"

namespace ht {

// A button that steps through the choices of one stored setting, its caption the one in force.
class SettingChoice : public Script {
public:
    std::string key;
    std::vector<int> values;         // stored values, in the order a press steps through them
    std::vector<std::string> labels; // the caption for each
    Text* caption = nullptr;

    void next();

private:
    void onUpdate() override;
    std::uint64_t seen_ = ~0ull;
};

// The steering slider: percent of full lock, stored as a whole number.
class SteeringSetting : public Script {
public:
    Slider* slider = nullptr;
    Text* value = nullptr;
    void changed();

private:
    void onStart() override;
};

// One control's key in the keys panel: a press waits for the next key and binds it (a key
// another control had moves there in exchange); Escape gives up.
class KeyBindingRow : public Script {
public:
    int control = 0; // in the order of keys::kBoundControls
    Text* caption = nullptr;
    void listen();
    // Every control back on its default key.
    static void resetAll(ProgressStore& store);

private:
    void onUpdate() override;
    void onHidden() override;
    bool listening_ = false;
    std::uint64_t seen_ = ~0ull;
};

namespace menu {
struct Settings;
// Adds the rows to the settings panel (menu::settings calls it).
void addPcSettings(Engine& e, const Settings& set, GameObject& controller);
} // namespace menu

} // namespace ht
