/*
 * Common base of the menu tests. The services are registered while the engine is still empty, so
 * scripts added later find them, and the device clock is set to a fixed time to keep runs
 * repeatable. Objects are created in the engine and handed out by reference or pointer; frames()
 * then moves time on.
 */
#pragma once
// An engine with the services the menu scripts use (store, device clock, listener), and
// helpers to build the objects a script's fields point at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/store/memory_store.h"
#include "platform/ui/widgets.h"

namespace ht::test {

struct MenuWorld {
    Engine engine;
    MemoryStore store;
    Device device;
    AudioListener listener;

    MenuWorld() {
        engine.provide<ProgressStore>(&store);
        engine.provide<Device>(&device);
        engine.provide<AudioListener>(&listener);
        device.setUtcNow({2026, 3, 10, 12, 0, 0});
    }

    GameObject& object(const std::string& name, bool shown = true) {
        GameObject& o = engine.create(name);
        o.setActive(shown);
        return o;
    }
    GameObject& imageObject(const std::string& name) {
        GameObject& o = object(name);
        o.add<Image>();
        return o;
    }
    Text& text(const std::string& name) { return object(name).add<Text>(); }
    // Gives each object an Image and numbers the names from 0: ("Star", 5) makes Star0 to Star4.
    std::vector<GameObject*> objects(const std::string& prefix, int n) {
        std::vector<GameObject*> v;
        for (int i = 0; i < n; ++i)
            v.push_back(&imageObject(prefix + std::to_string(i)));
        return v;
    }
    void frames(int n, float dt = Engine::kFixedDeltaTime) { engine.runFrames(n, dt); }
    int getInt(const std::string& k) const { return store.getInt(k); }
};

// A null pointer counts as hidden, and just the object's own flag is read.
inline bool shown(const GameObject* o) {
    return o && o->activeSelf();
}

} // namespace ht::test
