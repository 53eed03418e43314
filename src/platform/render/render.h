#pragma once
// What objects look like, for the desktop door's renderer; the headless door ignores it all.
// Materials and textures are shared resources that live for the process (a skin set on a
// material in one scene is still on it in the next).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/mesh_data.h"

namespace ht {

// A texture is a named procedural pattern (we ship no image files): a base colour, an
// optional second colour and a pattern the renderer knows how to draw.
struct Texture {
    enum class Pattern { Solid, Stripes, Checker, Dots, Gradient, Noise };
    std::string name;
    Colour base{1, 1, 1, 1};
    Colour accent{0, 0, 0, 1};
    Pattern pattern = Pattern::Solid;
};

struct Material {
    std::string name;
    Colour colour{1, 1, 1, 1};
    const Texture* mainTexture = nullptr;
};

// Registry of named materials and textures; the game's lives in its Content (resources()).
class Resources {
public:
    Material& material(const std::string& name);
    Texture& texture(const std::string& name);

private:
    std::vector<std::unique_ptr<Material>> materials_;
    std::vector<std::unique_ptr<Texture>> textures_;
};
// The engine's registry, kept in its Content (materials outlive scenes by design).
Resources& resources(Engine& engine);

enum class Shape { Box, Cylinder, Sphere, Wedge, Plane, Capsule };

// A primitive mesh drawn at the object's pose: `size` is the full extent in local units,
// `offset` a local shift (so a car body can be several looks on child objects).
class MeshLook : public Component {
public:
    Shape shape = Shape::Box;
    Vec3 size{1, 1, 1};
    Vec3 offset{};
    Colour colour{1, 1, 1, 1};
    Material* material = nullptr; // when set, its colour and texture win over `colour`
    // A mesh made by code, drawn instead of `shape` (scaled by `size`, shifted by `offset`,
    // its vertex colours tinted by the look's colour). Looks may share one mesh.
    std::shared_ptr<const MeshData> mesh;
    // A plainer stand-in for `mesh`, drawn instead of it where the whole of the look is farther
    // than `farFrom` metres from the view: far off, a software renderer pays for every face
    // whether it covers a pixel or not.
    std::shared_ptr<const MeshData> farMesh;
    float farFrom = 0;
    bool castShadow = true;
    bool receiveShadow = true; // false: drawn without the shadow lookup (land no shadow reaches)
    // Opaque looks draw in rising order, nearest first within one order: the land (order 1)
    // goes after what stands on it, so the pixels they hide are never shaded.
    int drawOrder = 0;
    // A code-made mesh of closed solids (or faces meant to be seen from their front only): the
    // faces turned away from the camera are skipped, which spares a software renderer shading
    // what the front faces hide anyway. Its faces must wind counter-clockwise from the front.
    bool cullBackFaces = false;
    // Skinned-mesh rendering switch (characters hanging on the car): off hides the mesh only.
    bool renderingEnabled = true;
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClip = 0.1f, farClip = 2000.0f;
    int depth = 0; // the highest-depth enabled active camera draws the scene
    Colour clearColour{0.35f, 0.55f, 0.85f, 1};
    // On a picture narrower than this, the view keeps this shape's width of the world and grows
    // in height; a showroom camera asks for less, so that its car fills a phone held upright.
    float narrowestAspect = 4.0f / 3.0f;
};

// Full-screen motion blur on a camera's object: the boost switches it on and off.
class MotionBlur : public Component {
public:
    float amount = 0.6f;
};

// A particle emitter; the renderer simulates the particles it draws.
class ParticleSystem : public Component {
public:
    void play() {
        playing_ = true;
        ++playCount_;
    }
    void stop() { playing_ = false; }
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] int playCount() const { return playCount_; }

    Colour colour{1, 0.6f, 0.1f, 1};
    float rate = 60;       // particles per second
    float lifetime = 1.0f; // seconds
    float speed = 5.0f;
    float size = 0.3f;
    bool loop = true; // a one-shot burst stops by itself after `duration`
    float duration = 1.0f;
    // Confetti: flat paper scraps in the emitter's colour and a few festive ones, thrown up,
    // tumbling and fluttering down, in place of glowing sparks.
    bool paper = false;

private:
    bool playing_ = false;
    int playCount_ = 0;
};

// The procedural sky: one controller with a profile of colour groups, each a list of colour
// keyframes over the time of day. The renderer draws the gradient from the current keys.
struct ColourKey {
    Colour colour;
    float time = 0; // time of day, 0..1
};
struct SkyProfile {
    std::vector<std::pair<std::string, std::vector<ColourKey>>> groups;
    std::vector<ColourKey>* group(std::string_view key);
    [[nodiscard]] const std::vector<ColourKey>* group(std::string_view key) const;
};
class SkyController {
public:
    SkyProfile profile;
    float timeOfDay = 0.5f;
    // Recompute the drawn colours for the current time of day.
    void updateSky();
    [[nodiscard]] Colour middle() const { return middle_; }
    [[nodiscard]] Colour upper() const { return upper_; }
    [[nodiscard]] Colour lower() const { return lower_; }
    [[nodiscard]] int redrawCount() const { return redraws_; }

private:
    Colour middle_{0.6f, 0.75f, 0.95f, 1}, upper_{0.3f, 0.5f, 0.9f, 1}, lower_{0.85f, 0.85f, 0.9f, 1};
    int redraws_ = 0;
};
SkyProfile defaultSkyProfile();

} // namespace ht
