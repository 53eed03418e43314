// Which control a key drives once the player has bound some of them.
#include "platform/desktop/key_bindings.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

namespace ht {
namespace {

// A single KeyBindings object runs through the whole test: defaults first, then three binds looked
// up together, then gas put back, so each block starts from the bindings the one before it left.
TEST(KeyBindings, BoundKeysWinSecondKeysStayUntilTakenAndFixedKeysCannotMove) {
    KeyBindings k;
    struct Case {
        int key;
        std::optional<Control> want;
    };
    const Case defaults[] = {{SDL_SCANCODE_UP, Control::Gas},      {SDL_SCANCODE_W, Control::Gas},
                             {SDL_SCANCODE_A, Control::Left},      {SDL_SCANCODE_RSHIFT, Control::Boost},
                             {SDL_SCANCODE_ESCAPE, Control::Back}, {SDL_SCANCODE_F11, Control::Fullscreen},
                             {SDL_SCANCODE_I, std::nullopt},       {0, std::nullopt}};
    for (const Case& c : defaults)
        EXPECT_EQ(k.control(c.key), c.want) << c.key;

    // Only the main key is replaced: the up arrow then drives nothing, while W still gives gas.
    k.bind(Control::Gas, SDL_SCANCODE_I);
    // Boost takes A away from steering, but the left arrow keeps it.
    k.bind(Control::Boost, SDL_SCANCODE_A);      // a second key of the left steering
    k.bind(Control::Reset, SDL_SCANCODE_ESCAPE); // cannot: reset keeps R
    const Case bound[] = {{SDL_SCANCODE_I, Control::Gas},      {SDL_SCANCODE_UP, std::nullopt},
                          {SDL_SCANCODE_W, Control::Gas},      {SDL_SCANCODE_A, Control::Boost},
                          {SDL_SCANCODE_LEFT, Control::Left},  {SDL_SCANCODE_R, Control::Reset},
                          {SDL_SCANCODE_ESCAPE, Control::Back}};
    for (const Case& c : bound)
        EXPECT_EQ(k.control(c.key), c.want) << c.key;
    EXPECT_EQ(k.key(Control::Reset), SDL_SCANCODE_R);

    // Zero is SDL's unknown scancode, so here it clears the binding instead of becoming a key.
    k.bind(Control::Gas, 0);
    EXPECT_EQ(k.control(SDL_SCANCODE_UP), Control::Gas) << "back on its default";
    // Gas is already on its default, so the up arrow is expected whether the value is ignored or
    // resets the binding.
    k.bind(Control::Gas, 100000); // a bad stored value
    EXPECT_EQ(k.key(Control::Gas), SDL_SCANCODE_UP);
    EXPECT_EQ(scancodeName(SDL_SCANCODE_LSHIFT), "Left Shift");
}

} // namespace
} // namespace ht
