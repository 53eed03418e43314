/*
 * Backs the renderer's shared data: materials and textures found by name, and the three sky
 * colours. A lookup creates the entry on first use, so a new name simply gives a default one.
 * updateSky() reads the profile at timeOfDay and stores the results, so a change to either shows
 * only after the next call.
 */
#include "platform/render/render.h"

#include "platform/core/content.h"

#include <algorithm>

namespace ht {

namespace {
// The entry of `list` with that name; made (and kept) when there is none yet.
template <class T> T& named(std::vector<std::unique_ptr<T>>& list, const std::string& name) {
    // Linear scan by exact name. The entries sit behind unique_ptr, so references handed out
    // earlier survive the vector growing.
    for (auto& x : list)
        if (x->name == name) return *x;
    list.push_back(std::make_unique<T>());
    list.back()->name = name;
    return *list.back();
}
} // namespace

Material& Resources::material(const std::string& name) {
    return named(materials_, name);
}

Texture& Resources::texture(const std::string& name) {
    return named(textures_, name);
}

Resources& resources(Engine& engine) {
    return content(engine).get<Resources>([](Content&) { return Resources{}; });
}

std::vector<ColourKey>* SkyProfile::group(std::string_view key) {
    for (auto& g : groups)
        if (g.first == key) return &g.second;
    return nullptr;
}

const std::vector<ColourKey>* SkyProfile::group(std::string_view key) const {
    for (auto& g : groups)
        if (g.first == key) return &g.second;
    return nullptr;
}

// Keys must be in rising time order. Outside their range the nearest end colour holds; between
// keys at 0.2 and 0.6, t = 0.3 gives f = 0.25.
static Colour sample(const std::vector<ColourKey>* keys, float t, Colour fallback) {
    if (!keys || keys->empty()) return fallback;
    const auto& k = *keys;
    if (k.size() == 1 || t <= k.front().time) return k.front().colour;
    for (std::size_t i = 1; i < k.size(); ++i) {
        if (t <= k[i].time) {
            float span = k[i].time - k[i - 1].time;
            float f = span > 0 ? (t - k[i - 1].time) / span : 0;
            const Colour &a = k[i - 1].colour, &b = k[i].colour;
            return {lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), lerp(a.a, b.a, f)};
        }
    }
    return k.back().colour;
}

void SkyController::updateSky() {
    // The present colour is the fallback, so a missing or empty group leaves it unchanged.
    middle_ = sample(profile.group("SkyMiddleColorKey"), timeOfDay, middle_);
    upper_ = sample(profile.group("SkyUpperColorKey"), timeOfDay, upper_);
    lower_ = sample(profile.group("SkyLowerColorKey"), timeOfDay, lower_);
    ++redraws_;
}

SkyProfile defaultSkyProfile() {
    SkyProfile p;
    p.groups.push_back({"SkyUpperColorKey", {{{0.25f, 0.45f, 0.85f, 1}, 0.0f}}});
    p.groups.push_back({"SkyMiddleColorKey", {{{0.55f, 0.72f, 0.95f, 1}, 0.0f}}});
    p.groups.push_back({"SkyLowerColorKey", {{{0.88f, 0.88f, 0.92f, 1}, 0.0f}}});
    return p;
}

} // namespace ht
