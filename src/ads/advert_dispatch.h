#pragma once
// The one boundary between the advertising networks and the game's handlers: every advert
// event and every backup result reaches its handler through dispatchAdvertEvent. What a
// handler lets escape is logged and goes no further, so one failing handler neither ends the
// frame nor keeps the rest of the batch from running.
#include <exception>
#include <string>

#include "platform/core/engine.h"

namespace ht {

template <class F> void dispatchAdvertEvent(Engine& engine, F&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        engine.log(std::string("an advert event's handler failed: ") + e.what());
    } catch (...) {
        engine.log("an advert event's handler failed");
    }
}

} // namespace ht
