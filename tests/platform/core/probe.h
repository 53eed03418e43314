#pragma once
// A script that writes every callback it receives into a shared trace, so tests can compare the
// order of callbacks across objects, systems and frames.
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ht::test {

struct Trace {
    std::vector<std::string> events;
    void add(std::string e) { events.push_back(std::move(e)); }
    // Returns what was recorded so far and starts afresh.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    [[nodiscard]] int count(const std::string& e) const {
        int n = 0;
        for (auto& x : events)
            n += x == e;
        return n;
    }
    [[nodiscard]] bool has(const std::string& e) const { return count(e) > 0; }
    // Position of the first occurrence, or -1.
    [[nodiscard]] int indexOf(const std::string& e) const {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i] == e) return static_cast<int>(i);
        return -1;
    }
};

class Probe : public Script {
public:
    Trace* trace = nullptr;
    std::string id = "p";
    int value = 0;            // set by builders; onCreate records what it sees
    bool recordFrames = true; // update / physics / late / ik lines
    // Extra behaviour after a callback is recorded, keyed by callback name ("update", "start" ...).
    std::map<std::string, std::function<void(Probe&)>> then;

private:
    void rec(const std::string& what, bool frameLine = false) {
        if (trace && (!frameLine || recordFrames)) trace->add(id + ":" + what);
        if (auto it = then.find(what); it != then.end()) it->second(*this);
    }
    void onCreate() override { rec(value ? "create " + std::to_string(value) : "create"); }
    void onStart() override { rec("start"); }
    void onUpdate() override { rec("update", true); }
    void onPhysicsStep() override { rec("physics", true); }
    void onLateUpdate() override { rec("late", true); }
    void onIK() override { rec("ik", true); }
    void onShown() override { rec("shown"); }
    void onHidden() override { rec("hidden"); }
    void onDestroy() override { rec("destroy"); }
};

// Records the engine-wide passes.
class SystemProbe : public EngineSystem {
public:
    explicit SystemProbe(Trace& t) : trace_(&t) {}
    void physicsStep(float) override { trace_->add("sys:physics"); }
    void animationPass(float) override { trace_->add("sys:anim"); }
    void draw() override { trace_->add("sys:draw"); }
    void sceneUnloading() override { trace_->add("sys:unloading"); }
    void sceneLoaded(std::string_view name) override { trace_->add("sys:loaded " + std::string(name)); }

private:
    Trace* trace_;
};

// Engine plus trace, with helpers to build probes.
class CoreTest : public ::testing::Test {
protected:
    Engine engine;
    Trace trace;

    Probe& probe(GameObject& o, std::string id) {
        auto& p = o.add<Probe>();
        p.trace = &trace;
        p.id = std::move(id);
        return p;
    }
    // Registers `name` and loads it at once.
    void loadNow(const std::string& name, Engine::SceneBuilder build) {
        engine.registerScene(name, std::move(build));
        engine.loadSceneNow(name);
    }
};

} // namespace ht::test
