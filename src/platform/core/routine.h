#pragma once
// Frame routines: C++20 coroutines that wait for the next frame or for seconds of game time.
//
//   Routine LoadMenuScene(float waitTime) {
//       co_await seconds(waitTime);
//       ...
//   }
//   startRoutine(LoadMenuScene(1.0f));
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine> // older libc++ (the browser build's)
#endif
#include <exception>
#include <utility>

namespace ht {

#if __has_include(<coroutine>)
namespace coro = std;
#else
namespace coro = std::experimental;
#endif

class Engine;

struct Routine {
    struct promise_type {
        Engine* engine = nullptr;
        double wakeAt = 0;        // game time at which it may resume
        long long wakeFrame = -1; // or the frame number at which it may resume
        Routine get_return_object() {
            return Routine{coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle) handle.destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }
    [[nodiscard]] bool done() const { return !handle || handle.done(); }

    Handle handle{};
};

// co_await nextFrame(): resume in the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};
// co_await seconds(s): resume once s seconds of game time have passed.
struct WaitSeconds {
    float secs;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() {
    return {};
}
inline WaitSeconds seconds(float s) {
    return {s};
}

} // namespace ht
