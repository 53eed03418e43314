#pragma once
// Pieces every menu screen is built with: the canvas, the coin label, the loading overlay,
// the settings panel with its two sliders, and the menu audio (music on "BGM", the sound
// system that applies the stored volumes).
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/layout.h"

namespace ht::menu {

// The screen's root widget: the whole 1280x720 canvas.
GameObject& canvas(Engine& e, std::string name = "Canvas");
// A full-screen backdrop picture.
GameObject& backdrop(Engine& e, GameObject* canvas, std::string sprite, Colour colour);
// Title text along the top.
GameObject& title(Engine& e, GameObject* canvas, std::string text);
// The coin balance in the top right (TotalcoinsScript).
GameObject& coinLabel(Engine& e, GameObject* canvas);
// Full-screen "LOADING" overlay, hidden.
GameObject& loadingOverlay(Engine& e, GameObject* canvas);

struct Settings {
    GameObject* panel = nullptr;  // hidden until the settings button is pressed
    GameObject* button = nullptr; // the settings button (top left)
};
// The settings button and panel. The panel's sliders are driven by a soundsystemdisplay put on
// `controller` (an object that is always active, so the stored volumes get their defaults on
// the first start even before the panel is opened).
Settings settings(Engine& e, GameObject* canvas, GameObject& controller, std::function<void()> open,
                  std::function<void()> close);

// Where the garage, the mode and the level screens put the settings button, the coin box (the
// parent of `coins`, from coinLabel) and the settings panel on a window taller than wide: the
// button and the coins in the top corners, the panel in the middle, each 1.6 times larger.
void portraitCorners(const Settings& set, GameObject& coins);

// The settings panel on a window taller than wide (portraitCorners calls it).
void portraitSettings(const Settings& set);

// "BGM" (looping menu music), a sound-effect source named `effectName` with `effectClip`, and
// the soundSystem object.
void audio(Engine& e, std::string effectName = "UiSound", std::string effectClip = "click");

} // namespace ht::menu
