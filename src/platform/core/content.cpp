/*
 * Looks up the engine's Content and, if there is none, creates one that the engine then owns.
 */
#include "platform/core/content.h"

#include "platform/core/engine.h"

namespace ht {

Content& content(Engine& engine) {
    if (Content* c = engine.service<Content>()) return *c;
    auto own = std::make_unique<Content>();
    Content& c = *own;
    engine.provide<Content>(std::move(own));
    return c;
}

} // namespace ht
