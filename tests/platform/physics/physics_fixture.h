#pragma once
// A small world for physics and vehicle tests: an engine with a Bullet world, a scene built by
// the test, and stepping one physics step per frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace ht::test {

// Records the trigger callbacks its object receives: "enter Volume", "stay Volume", "exit Volume".
class TriggerLog : public Script {
public:
    std::vector<std::string> events;
    std::vector<Vec3> volumePositions;
    [[nodiscard]] int count(const std::string& e) const {
        int n = 0;
        for (auto& x : events)
            n += x == e;
        return n;
    }

private:
    void note(const char* what, GameObject& v) {
        events.push_back(std::string(what) + " " + v.name());
        volumePositions.push_back(v.position());
    }
    void onTriggerEnter(GameObject& v) override { note("enter", v); }
    void onTriggerStay(GameObject& v) override { note("stay", v); }
    void onTriggerExit(GameObject& v) override { note("exit", v); }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kDt = Engine::kFixedDeltaTime;

    Engine engine;
    std::unique_ptr<PhysicsWorld> world = std::make_unique<PhysicsWorld>(engine);

    // Builds the scene at once (creation callbacks included).
    void build(const std::function<void(Engine&)>& fn) {
        engine.registerScene("test", fn);
        engine.loadSceneNow("test");
    }
    // One frame is one physics step at the fixed frame time.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kDt);
    }

    // A static box whose top face is at `top`, centred on (x, z).
    static GameObject& floor(Engine& e, float top = 0.0f, Vec3 size = {200, 1, 200},
                             std::string name = "Floor") {
        GameObject& o = e.create(std::move(name));
        o.setPosition({0, top - size.y * 0.5f, 0});
        o.add<BoxCollider>(size);
        return o;
    }
    static GameObject& body(Engine& e, std::string name, Vec3 pos, float mass = 1.0f, Vec3 size = {1, 1, 1}) {
        GameObject& o = e.create(std::move(name));
        o.setPosition(pos);
        o.add<RigidBody>(mass);
        o.add<BoxCollider>(size);
        return o;
    }
    static GameObject& trigger(Engine& e, std::string name, Vec3 pos, Vec3 size, std::string tag = "") {
        GameObject& o = e.create(std::move(name));
        o.setPosition(pos);
        if (!tag.empty()) o.setTag(std::move(tag));
        o.add<BoxCollider>(size).setTrigger(true);
        return o;
    }
};

} // namespace ht::test
