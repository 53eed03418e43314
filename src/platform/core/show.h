#pragma once
// Showing and hiding the objects a script was given: a field the scene left unset (null) is
// skipped, so a screen built without one of its parts still runs.
#include "platform/core/object.h"

namespace ht::objects {

inline void show(GameObject* o, bool shown) {
    if (o) o->setActive(shown);
}

} // namespace ht::objects
