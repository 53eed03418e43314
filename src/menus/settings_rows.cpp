/*
 * Builds the PC rows of the settings panel and the keys panel, and ties them to the ProgressStore.
 * A press or a drag writes a number to the store; the choice and key captions are not set by that
 * write but redrawn in onUpdate once the store's change count moves, so a change made elsewhere,
 * such as DEFAULT KEYS, shows up the same way. The steering slider differs: it reads the store
 * once at its start and writes its own label from then on. Without a store the scripts do nothing.
 */
#include "menus/settings_rows.h"

#include <cmath>

#include "menus/button_names.h"
#include "menus/menu_scene_parts.h"
#include "platform/store/progress_store.h"
#include "state/keys.h"

namespace ht {

namespace {
ProgressStore* storeOf(Engine& e) {
    return e.service<ProgressStore>();
}
} // namespace

// Finds the stored value's place in `values` and stores the one after it, wrapping at the end. For
// the 3D scale {0, 100, 85, 70, 50}, 85 moves to 70 and 50 goes back to 0.
void SettingChoice::next() {
    ProgressStore* s = storeOf(engine());
    if (!s || values.empty()) return;
    const int now = s->getInt(key);
    std::size_t i = 0;
    while (i < values.size() && values[i] != now)
        ++i;
    // onUpdate shows the first label for such a value, so the press moves on from what the player
    // sees: a stored 60 reads AUTO and the next press stores 100.
    if (i == values.size()) i = 0; // a value the save should not hold reads as the first
    s->setInt(key, values[(i + 1) % values.size()]);
}

// Redraws the caption when anything in the store has changed, not just this key. seen_ starts at
// the largest 64-bit number, so the first update fills the caption in.
void SettingChoice::onUpdate() {
    ProgressStore* s = storeOf(engine());
    if (!s || !caption || s->changeCount() == seen_) return;
    seen_ = s->changeCount();
    const int now = s->getInt(key);
    for (std::size_t i = 0; i < values.size() && i < labels.size(); ++i)
        if (values[i] == now) {
            caption->text = labels[i];
            return;
        }
    caption->text = labels.empty() ? "" : labels.front(); // a value the save should not hold
}

void SteeringSetting::onStart() {
    ProgressStore* s = storeOf(engine());
    if (!slider || !s) return;
    slider->minValue = keys::kSteeringMin;
    slider->maxValue = keys::kSteeringMax;
    // Set without notifying, since a notification would run changed and write to the store merely
    // because the panel was built. The stored number passes through steeringFactor and back to
    // percent, so the slider shows the factor and not the raw number.
    slider->setValueWithoutNotify(keys::steeringFactor(s->getInt(keys::SteeringSensitivity)) * 100.0f);
    if (value) value->text = std::to_string(std::lround(slider->value())) + "%";
}

void SteeringSetting::changed() {
    ProgressStore* s = storeOf(engine());
    if (!slider || !s) return;
    // Stores and shows the nearest whole percent, 87.6 becoming 88; the slider itself is not moved
    // to it.
    const int percent = static_cast<int>(std::lround(slider->value()));
    s->setInt(keys::SteeringSensitivity, percent);
    if (value) value->text = std::to_string(percent) + "%";
}

// Arms a one-time catch of the next key; the binding is written later, in the callback, when that
// key arrives.
void KeyBindingRow::listen() {
    if (listening_) return;
    listening_ = true;
    if (caption) caption->text = "PRESS A KEY";
    // The key may come after this row is gone, so the callback tests the weak reference before it
    // touches any member.
    Weak<Component> self(this);
    engine().input().catchNextKey([self, this](int code, const std::string&) {
        if (!self.get()) return;
        listening_ = false;
        // When nothing is bound the store's count stays as it was, and without this reset onUpdate
        // would leave "PRESS A KEY" standing.
        seen_ = ~0ull; // shows the key again
        ProgressStore* s = storeOf(engine());
        // A code of zero or less binds nothing and leaves the keys as they were.
        if (!s || code <= 0) return;
        const std::string mine = keys::boundKey(control);
        // A key another control answers to changes places with this one's.
        const int before = s->getInt(mine);
        for (int other = 0; other < static_cast<int>(std::size(keys::kBoundControls)); ++other) {
            if (other == control) continue;
            const int theirs = s->getInt(keys::boundKey(other));
            if (theirs == code) s->setInt(keys::boundKey(other), before);
        }
        s->setInt(mine, code);
    });
}

// A stored 0 stands for the default key. Controls already at 0 are skipped, so a reset with
// nothing to undo writes nothing.
void KeyBindingRow::resetAll(ProgressStore& store) {
    for (int c = 0; c < static_cast<int>(std::size(keys::kBoundControls)); ++c)
        if (store.getInt(keys::boundKey(c)) != 0) store.setInt(keys::boundKey(c), 0);
}

void KeyBindingRow::onUpdate() {
    ProgressStore* s = storeOf(engine());
    // While the row listens, a change elsewhere in the store must not overwrite "PRESS A KEY".
    if (listening_ || !s || !caption || s->changeCount() == seen_) return;
    seen_ = s->changeCount();
    caption->text = engine().input().keyName(s->getInt(keys::boundKey(control)), control);
}

void KeyBindingRow::onHidden() {
    if (!listening_) return;
    // Left set, this flag would make the next listen return at once.
    listening_ = false;
    engine().input().catchNextKey(nullptr); // the race must not lose its next key to a closed panel
}

namespace menu {

using namespace ui;

namespace {

// The keys panel, shown instead of the settings panel.
void addKeysPanel(Engine& e, GameObject& settingsPanel) {
    // Made beside the settings panel and not inside it, because opening it hides the settings
    // panel and would hide a child along with it.
    GameObject& p = panel(e, "KeysUI", settingsPanel.parent(), centred(0, 10, 760, 620));
    p.get<RectTransform>()->modal = true;
    text(e, "KeysTitle", &p, {{0.5f, 0.0f}, {0, 45}, {400, 50}}, "KEYS", 38, palette::kGold);
    const char* captions[] = {"GAS", "BRAKE", "STEER LEFT", "STEER RIGHT", "HANDBRAKE", "BOOST", "RESET CAR"};
    constexpr float kGrow = 1.3f;
    inPortrait(p, {0.5f, 0.5f}, {0, 0}, kGrow, {760, 1300});
    if (GameObject* heading = p.findChild("KeysTitle")) inPortrait(*heading, {0.5f, 0.0f}, {0, 80}, 1);
    // k picks the caption, the control's name and the row's `control` alike, so captions must keep
    // the order of keys::kBoundControls.
    for (int k = 0; k < 7; ++k) {
        const float y = -210 + 58.0f * static_cast<float>(k);
        const std::string name = std::string(keys::kBoundControls[k]);
        GameObject& caption = text(e, "Key" + name + "Text", &p, centred(-150, y, 280, 40), captions[k], 26);
        GameObject& b =
            button(e, buttons::keyFor(name), &p, centred(170, y, 280, 50), "", {}, palette::kButtonBlue);
        Text& keyText = label(widget(e, "Key" + name + "ButtonLabel", &b, centred(0, 0, 270, 44)), "", 28);
        // The row sits on the button inside the panel, so that closing the panel reaches its
        // onHidden and ends a pending catch.
        auto& row = b.add<KeyBindingRow>();
        row.control = k;
        row.caption = &keyText;
        b.get<Button>()->onClick = [&row] { row.listen(); };
        // Upright, the first four controls go in the left column and the other three in the right,
        // each button below its caption. Control 5 gets column 1, row 1: caption at (190, 420),
        // button at (190, 515).
        const int col = k < 4 ? 0 : 1, r = k < 4 ? k : k - 4;
        const float x = col == 0 ? -190.0f : 190.0f, py = 190 + 230.0f * static_cast<float>(r);
        inPortrait(caption, {0.5f, 0.0f}, {x, py}, 1);
        inPortrait(b, {0.5f, 0.0f}, {x, py + 95}, 1, {330, 148});
    }
    GameObject& reset = button(
        e, std::string(buttons::KeysReset), &p, centred(-170, 245, 300, 64), "DEFAULT KEYS",
        [&e] {
            if (auto* s = e.service<ProgressStore>()) KeyBindingRow::resetAll(*s);
        },
        palette::kButton);
    GameObject& done = button(
        e, std::string(buttons::KeysDone), &p, centred(170, 245, 300, 64), "DONE",
        [&p, &settingsPanel] {
            p.setActive(false);
            settingsPanel.setActive(true);
        },
        palette::kButtonGreen);
    inPortrait(reset, {0.5f, 1.0f}, {-190, -110}, 1, {330, 148});
    inPortrait(done, {0.5f, 1.0f}, {190, -110}, 1, {330, 148});
    p.setActive(false);
    // CHANGE and DONE each hide one panel before showing the other, so the two are not up
    // together.
    GameObject& open = button(
        e, std::string(buttons::Keys), &settingsPanel, centred(370, 170, 230, 60), "CHANGE",
        [&p, &settingsPanel] {
            settingsPanel.setActive(false);
            p.setActive(true);
        },
        palette::kButtonBlue);
    GameObject& openCaption = text(e, "KeysText", &settingsPanel, centred(130, 170, 220, 40), "KEYS", 26);
    (void)open;
    (void)openCaption;
}

} // namespace

// set.panel must not be null. The scripts are added to the controller, and the buttons' handlers
// refer to them there, so they must outlive the buttons.
void addPcSettings(Engine& e, const Settings& set, GameObject& controller) {
    GameObject& p = *set.panel;
    struct Choice {
        const char* name;
        const char* caption;
        std::string_view key;
        std::vector<int> values;
        std::vector<std::string> labels;
    };
    // values and labels go together by position, and the first pair is also what an unlisted
    // stored value is shown as.
    const Choice choices[] = {
        {"WindowMode", "WINDOW", keys::WindowMode, {0, 1}, {"WINDOWED", "FULLSCREEN"}},
        {"RenderScale",
         "3D SCALE",
         keys::RenderScale,
         {0, 100, 85, 70, 50},
         {"AUTO", "100%", "85%", "70%", "50%"}},
        {"Smoothing", "SMOOTHING", keys::Smoothing, {0, 1, 2}, {"AUTO", "ON", "OFF"}},
        {"Shadows", "SHADOWS", keys::Shadows, {0, 1, 2}, {"AUTO", "ON", "OFF"}},
    };
    int row = 0;
    for (const Choice& c : choices) {
        // Rows lie 80 apart: -150, -70, 10 and 90. The KEYS row in addKeysPanel sits at 170, the
        // next step, so a fifth choice here would land on it.
        const float y = -150 + 80.0f * static_cast<float>(row);
        GameObject& label =
            text(e, std::string(c.name) + "Text", &p, centred(130, y, 220, 40), c.caption, 26);
        (void)label;
        GameObject& b = button(e, std::string(c.name) + "Button", &p, centred(370, y, 230, 60),
                               c.labels.front(), {}, palette::kButtonBlue);
        auto& choice = controller.add<SettingChoice>();
        // The script takes its own copies, as `choices` is gone when this function returns.
        choice.key = std::string(c.key);
        choice.values = c.values;
        choice.labels = c.labels;
        // Finds the button's label by its name, such as "ShadowsButtonLabel". If it is not found,
        // caption stays null and onUpdate has nothing to redraw.
        if (GameObject* cap = b.findChild(b.name() + "Label")) choice.caption = cap->get<Text>();
        b.get<Button>()->onClick = [&choice] { choice.next(); };
        ++row;
    }
    // Steering under the sound sliders, in the left column.
    text(e, "SteeringText", &p, centred(-400, 90, 200, 40), "STEERING", 26);
    Slider& steer = slider(e, std::string(buttons::SteeringSlider), &p, centred(-160, 90, 240, 28));
    Text& steerValue =
        label(widget(e, "SteeringValue", &p, centred(0, 90, 80, 40)), "100%", 24, palette::kTextDim);
    auto& steering = controller.add<SteeringSetting>();
    steering.slider = &steer;
    steering.value = &steerValue;
    // The value passed in is dropped, because changed reads the slider itself.
    steer.onValueChanged = [&steering](float) { steering.changed(); };
    addKeysPanel(e, p);
}

} // namespace menu

} // namespace ht
