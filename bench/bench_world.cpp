// What dressing a level costs: the time to build its land, scenery, course surfaces and props
// (paid once as the level loads) and the triangles that each frame then draws, per mesh.
//
//   ./build/bench_world [mode index]      (default: every level of both modes)
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "gameplay/level_file.h"
#include "gameplay/world/theme.h"
#include "gameplay/world/world_builder.h"
#include "platform/core/content_dir.h"
#include "platform/render/render.h"

using namespace ht;

namespace {

void dress(const LevelData& level, bool detail) {
    Engine e;
    GameObject& layout = e.create("Layout");
    const auto t0 = std::chrono::steady_clock::now();
    world::buildLevelWorld(e, level, layout);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::size_t total = 0;
    std::string parts;
    for (GameObject* root : layout.children())
        for (GameObject* c : root->children())
            if (const auto* m = c->get<MeshLook>(); m && m->mesh) {
                total += m->mesh->triangleCount();
                parts += "  " + c->name() + " " + std::to_string(m->mesh->triangleCount());
            }
    std::cout << level.file << " (" << world::themeName(world::themeOf(level)) << "): " << ms << " ms, "
              << total << " triangles" << (detail ? parts : "") << "\n";
}

} // namespace

int main(int argc, char** argv) {
    const LevelSet set = loadLevelSet(contentDir() / "levels");
    if (argc >= 3) {
        if (const LevelData* l = set.playable(std::atoi(argv[1]), std::atoi(argv[2]))) dress(*l, true);
        return 0;
    }
    for (const auto& mode : set.modes)
        for (const auto& l : mode)
            if (l) dress(*l, false);
}
