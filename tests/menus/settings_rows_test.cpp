// The settings a PC player expects: each choice steps through its stored values, the steering
// slider keeps a whole percent, and a key row binds the next key (swapping with a control that
// had it) without ever keeping the game's next key once its panel has closed.
#include "menus/settings_rows.h"

#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "state/keys.h"

namespace ht {
namespace {

// next writes the store at once, as the last check reads it without running a frame, whereas the
// caption is read after a frame has refreshed it. Stepping past the last value wraps from 2 to 0.
TEST(SettingChoice, StepsThroughItsValuesAndShowsTheOneStored) {
    test::MenuWorld w;
    auto& c = w.object("Shadows").add<SettingChoice>();
    c.key = std::string(keys::Shadows);
    c.values = {0, 1, 2};
    c.labels = {"AUTO", "ON", "OFF"};
    c.caption = &w.text("Caption");
    w.engine.runFrames(1);
    EXPECT_EQ(c.caption->text, "AUTO") << "absent: the automatic choice";
    const std::pair<int, const char*> steps[] = {{1, "ON"}, {2, "OFF"}, {0, "AUTO"}};
    for (auto [stored, shown] : steps) {
        c.next();
        w.engine.runFrames(1);
        EXPECT_EQ(w.store.getInt(keys::Shadows), stored);
        EXPECT_EQ(c.caption->text, shown);
    }
    w.store.setInt(keys::Shadows, 77); // not a value it knows: read as the first choice
    w.engine.runFrames(1);
    EXPECT_EQ(c.caption->text, "AUTO");
    // An unknown 77 counts as position 0, so one step lands on the second value, 1.
    c.next();
    EXPECT_EQ(w.store.getInt(keys::Shadows), 1);
}

TEST(SteeringSetting, KeepsAWholePercentAndTheFactorStaysInRange) {
    test::MenuWorld w;
    GameObject& o = w.object("Steering");
    Slider& slider = o.add<Slider>();
    auto& s = o.add<SteeringSetting>();
    s.slider = &slider;
    // The slider reaches the setting through this callback, so setValue below updates the store
    // without a frame in between.
    slider.onValueChanged = [&s](float) { s.changed(); };
    w.engine.runFrames(1);
    EXPECT_FLOAT_EQ(slider.value(), 100.0f) << "absent: full lock";
    slider.setValue(72.4f);
    EXPECT_EQ(w.store.getInt(keys::SteeringSensitivity), 72);
    // Zero and negative values give the full factor of 1; positive ones are divided by 100 and
    // held between 0.5 and 1.5, so 10 gives 0.5 rather than 0.1, and 999 gives 1.5.
    const std::pair<int, float> factors[] = {{0, 1.0f}, {72, 0.72f}, {10, 0.5f}, {999, 1.5f}, {-4, 1.0f}};
    for (auto [stored, factor] : factors)
        EXPECT_FLOAT_EQ(keys::steeringFactor(stored), factor) << stored;
}

TEST(KeyBindingRow, BindsTheNextKeyAndSwapsWithTheControlThatHadIt) {
    test::MenuWorld w;
    // Makes captions predictable: a bound code 12 reads "K12", and a stored 0, meaning the default
    // key, reads "D" plus the control number.
    w.engine.input().setKeyNamer([](int code, int control) {
        return code > 0 ? "K" + std::to_string(code) : "D" + std::to_string(control);
    });
    GameObject& gasRow = w.object("GasRow");
    auto& gas = gasRow.add<KeyBindingRow>();
    gas.control = 0;
    gas.caption = &gasRow.add<Text>();
    GameObject& boostRow = w.object("BoostRow");
    auto& boost = boostRow.add<KeyBindingRow>();
    boost.control = 5;
    boost.caption = &boostRow.add<Text>();
    w.engine.runFrames(1);
    EXPECT_EQ(gas.caption->text, "D0") << "the default key's name";

    boost.listen();
    EXPECT_EQ(boost.caption->text, "PRESS A KEY");
    ASSERT_TRUE(w.engine.input().deliverKey(12, "I"));
    w.engine.runFrames(1);
    EXPECT_EQ(w.store.getInt(keys::boundKey(5)), 12);
    EXPECT_EQ(boost.caption->text, "K12");

    // Before this, gas stores 0 and boost 12. The swap hands gas's old value to boost, so the two
    // rows never both keep 12.
    gas.listen();
    ASSERT_TRUE(w.engine.input().deliverKey(12, "I"));
    w.engine.runFrames(1);
    EXPECT_EQ(w.store.getInt(keys::boundKey(0)), 12);
    EXPECT_EQ(w.store.getInt(keys::boundKey(5)), 0) << "boost takes gas's old key (its default)";

    gas.listen();
    // Code 0 ends the listening but leaves the stored binding at 12.
    ASSERT_TRUE(w.engine.input().deliverKey(0, "")) << "Escape gives up";
    EXPECT_EQ(w.store.getInt(keys::boundKey(0)), 12);

    gas.listen();
    // Hiding the row must release the key catch immediately, since no frame runs before the check.
    gasRow.setActive(false);
    EXPECT_FALSE(w.engine.input().catchingKey()) << "a closed panel lets the game have its keys";

    // Gas is still bound to 12 here, so the reset has a real binding to clear.
    KeyBindingRow::resetAll(w.store);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(w.store.getInt(keys::boundKey(c)), 0);
}

} // namespace
} // namespace ht
