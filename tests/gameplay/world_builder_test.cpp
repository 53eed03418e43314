#include "gameplay/world/world_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/level_file.h"
#include "gameplay/loop_course.h"
#include "gameplay/world/theme.h"
#include "platform/physics/collider.h"
#include "platform/render/atmosphere.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render.h"

namespace ht::world {
namespace {

// A straight road with a gap, a checkpoint, a crate and a fall zone under it all.
LevelData smallLevel(const std::string& theme) {
    const LevelLoad load = parseLevel(R"({"timer": {"minutes": 1, "seconds": 0},
        "spawn": {"position": [0, 1, 0]}, "path": [[0, 0, 0], [0, 0, 200]],
        "pieces": [{"position": [0, -0.5, 40], "size": [14, 1, 90]},
                   {"position": [7.3, 0.1, 40], "size": [0.6, 1.4, 90]},
                   {"position": [0, -0.5, 160], "size": [14, 1, 70]},
                   {"shape": "ramp", "position": [0, 0, 70], "size": [14, 2, 12]}],
        "volumes": [{"tag": "GameOver", "position": [0, -20, 100], "size": [400, 6, 600]},
                    {"tag": "SavePoint", "position": [0, 1.5, 30], "size": [14, 4, 3]},
                    {"tag": "Box", "position": [0, 0.6, 50], "size": [1.2, 1.2, 1.2]},
                    {"tag": "FinishPlace", "position": [0, 2, 180], "size": [14, 6, 3]}]})",
                                      "content/levels/ramps_04.json");
    EXPECT_TRUE(load.level);
    LevelData l = load.level ? *load.level : LevelData{};
    l.theme = theme;
    return l;
}

void visit(GameObject& o, const std::function<void(GameObject&)>& f) {
    f(o);
    for (GameObject* c : o.children())
        visit(*c, f);
}

// Far off, the scenery, the stands and the course are drawn as plainer stand-ins: fewer faces,
// in the same place (a stand-in that wandered off or swelled would show as it takes over).
TEST(WorldBuilder, FarStandInsArePlainerAndStayWhereTheirMeshIs) {
    for (const char* theme : {"canyon", "countryside", "seaside", "city", "quarry", "snow"}) {
        SCOPED_TRACE(theme);
        Engine e;
        GameObject& layout = e.create("Layout");
        buildLevelWorld(e, smallLevel(theme), layout);
        std::size_t near = 0, far = 0;
        int withFar = 0;
        visit(layout, [&](GameObject& o) {
            const MeshLook* look = o.get<MeshLook>();
            if (!look || !look->mesh || !look->farMesh) return;
            ++withFar;
            EXPECT_GT(look->farFrom, 50.0f) << o.name();
            near += look->mesh->triangleCount();
            far += look->farMesh->triangleCount();
            EXPECT_LE(look->farMesh->triangleCount(), look->mesh->triangleCount()) << o.name();
            if (look->farMesh->empty()) return;
            Vec3 lo, hi, flo, fhi;
            look->mesh->bounds(lo, hi);
            look->farMesh->bounds(flo, fhi);
            for (int k = 0; k < 3; ++k) {
                const float slack = 0.5f;
                EXPECT_GE((&flo.x)[k], (&lo.x)[k] - slack) << o.name() << " axis " << k;
                EXPECT_LE((&fhi.x)[k], (&hi.x)[k] + slack) << o.name() << " axis " << k;
            }
        });
        EXPECT_GT(withFar, 3);
        EXPECT_LT(far * 2, near) << "the stand-ins have under half the faces";
    }
}

TEST(WorldBuilder, EveryThemeBuildsFewMeshesWithoutColliders) {
    for (const char* theme :
         {"canyon", "desert", "countryside", "seaside", "city", "nightcity", "quarry", "snow"}) {
        SCOPED_TRACE(theme);
        const LevelData level = smallLevel(theme);
        Engine e;
        GameObject& layout = e.create("Layout");
        GameObject& crate = e.create("Box0", &layout);
        crate.setTag("Box");
        crate.add<BoxCollider>(Vec3{1.2f, 1.2f, 1.2f}).setTrigger(true);
        buildLevelWorld(e, level, layout);
        GameObject* world = nullptr;
        for (GameObject* c : layout.children())
            if (c->name() == "World") world = c;
        ASSERT_NE(world, nullptr);
        int meshes = 0, colliders = 0;
        std::size_t triangles = 0;
        visit(*world, [&](GameObject& o) {
            if (const MeshLook* m = o.get<MeshLook>()) {
                ++meshes;
                ASSERT_TRUE(m->mesh);
                EXPECT_FALSE(m->mesh->empty()) << o.name();
                triangles += m->mesh->triangleCount();
            }
            if (o.get<BoxCollider>() || o.get<MeshCollider>()) ++colliders;
        });
        EXPECT_EQ(colliders, 0) << "scenery no car can reach has no colliders";
        // Merged by tile of the ground, not a mesh per tree or house.
        EXPECT_GT(triangles / static_cast<std::size_t>(std::max(meshes, 1)), 100u) << meshes << " meshes";
        EXPECT_GT(triangles, 2000u) << "a place is built around the course";
        ASSERT_NE(world->get<Atmosphere>(), nullptr);
        EXPECT_GT(world->get<Atmosphere>()->shadowRange, 0);
        // The crate's look hangs under its volume, so breaking the box hides it.
        ASSERT_EQ(crate.children().size(), 1u);
        EXPECT_NE(crate.children().front()->get<MeshLook>(), nullptr);
        EXPECT_EQ(crate.get<MeshLook>(), nullptr);
    }
}

TEST(WorldBuilder, RoadsBarriersAndPillarsAreDrawnByTheWorldRampsByThemselves) {
    const LevelData level = smallLevel("city");
    ASSERT_EQ(level.pieces.size(), 4u);
    EXPECT_TRUE(drawsPiece(level.pieces[0]));  // road
    EXPECT_TRUE(drawsPiece(level.pieces[1]));  // barrier
    EXPECT_FALSE(drawsPiece(level.pieces[3])); // ramp
    LevelPiece kicker = level.pieces[0];
    kicker.pose.rotation = {-6, 0, 0}; // a tilted kicker keeps its own look
    EXPECT_FALSE(drawsPiece(kicker));
    for (LevelPiece::Kind kind :
         {LevelPiece::Kind::Loop, LevelPiece::Kind::Bank, LevelPiece::Kind::HalfPipe}) {
        LevelPiece kit = level.pieces[0];
        kit.kind = kind; // the stunt kit draws itself: a loop is no slab of road
        EXPECT_FALSE(drawsPiece(kit)) << pieceKindName(kind);
    }
}

// ---- corner warnings

// A deck `height` over the land: 100 m straight along +Z, then a corner of `degrees` to the
// right (negative: left) on a 20 m radius, then straight on.
LevelData cornerLevel(float height, float degrees) {
    LevelData l;
    const float sign = degrees < 0 ? -1.0f : 1.0f, turn = std::fabs(degrees) * kDeg2Rad;
    l.path = {{0, height, 0}, {0, height, 50}, {0, height, 100}};
    constexpr int kSteps = 6;
    for (int i = 1; i <= kSteps; ++i) {
        const float a = turn * static_cast<float>(i) / kSteps;
        l.path.push_back({sign * (20 - 20 * std::cos(a)), height, 100 + 20 * std::sin(a)});
    }
    const Vec3 end = l.path.back(), dir{sign * std::sin(turn), 0, std::cos(turn)};
    l.path.push_back(end + dir * 60);
    LevelPiece deck;
    deck.pose.position = {0, height - 0.5f, 50};
    deck.size = {10, 1, 100};
    l.pieces.push_back(deck);
    LevelVolume fall;
    fall.tag = "GameOver";
    fall.pose.position = {0, -3, 100};
    fall.size = {600, 6, 600};
    l.volumes.push_back(fall);
    return l;
}

TEST(CornerWarnings, ASharpCornerHighUpGetsASignAndChevronsOnItsOutside) {
    struct Case {
        float height, degrees;
        bool warned;
    } cases[] = {
        {20, 90, true},  {20, -90, true}, {20, 45, true}, // sharp corners on a deck
        {20, 15, false},                                  // a gentle bend
        {0, 90, false},                                   // on the land: nothing to fall from
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " m, " + std::to_string(c.degrees) + " degrees");
        const auto warnings = cornerWarnings(cornerLevel(c.height, c.degrees));
        if (!c.warned) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        int signs = 0, chevrons = 0;
        for (const CornerWarning& w : warnings) {
            EXPECT_FLOAT_EQ(w.turn, c.degrees > 0 ? 1.0f : -1.0f);
            // Outside the turn, just past the road's edge (the deck is 10 m wide).
            const Vec3 heading{std::sin(w.yaw * kDeg2Rad), 0, std::cos(w.yaw * kDeg2Rad)};
            const Vec3 right{heading.z, 0, -heading.x};
            const Vec3 line = w.position - Vec3{0, c.height, 0};
            if (w.kind == CornerWarning::Kind::Sign) {
                ++signs;
                EXPECT_NEAR(w.yaw, 0, 0.5f) << "faces the way in";
                EXPECT_NEAR(w.position.z, 100 - 30, 0.5f) << "a stretch before the corner";
                EXPECT_NEAR(dot(line, right) * w.turn, -(5 + 1.2f), 0.3f);
            } else {
                ++chevrons;
                EXPECT_GE(w.position.z, 99.0f) << "in the corner";
                EXPECT_LT(dot(line, right) * w.turn, -5.0f);
            }
        }
        EXPECT_EQ(signs, 1);
        EXPECT_GE(chevrons, 3);
    }
}

TEST(CornerWarnings, ALoopsClimbIsNoCornerAndAStraightDeckHasNone) {
    LevelData straight = cornerLevel(20, 0);
    EXPECT_TRUE(cornerWarnings(straight).empty());
    // The line over a loop: its entry, its top and its exit 10 m to the right.
    LevelData loop = cornerLevel(20, 0);
    const LevelData course = test::loopCourse(20);
    loop.path = course.path;
    loop.pieces.insert(loop.pieces.end(), course.pieces.begin(), course.pieces.end());
    EXPECT_TRUE(cornerWarnings(loop).empty());
}

// The closed shapes the level is made of: every face looks away from the shape's centre.
TEST(WorldBuilder, ClosedShapesFaceOut) {
    const std::vector<std::pair<const char*, std::function<void(MeshBuilder&)>>> shapes = {
        {"box",
         [](MeshBuilder& b) {
             b.box({}, {2, 1, 3}, {});
         }},
        {"tapered box",
         [](MeshBuilder& b) {
             b.taperedBox({}, {2, 1, 3}, 0.3f, 0.5f, {});
         }},
        {"cylinder along X", [](MeshBuilder& b) { b.cylinderX({}, 1, 2, 7, {}, {}); }},
        {"cylinder along Y", [](MeshBuilder& b) { b.cylinderY({}, 1, 2, 7, {}, {}); }},
        {"cone", [](MeshBuilder& b) { b.coneY({}, 1, 2, 7, {}); }},
        {"turned and squashed box",
         [](MeshBuilder& b) {
             b.setTransform({}, Quat::angleAxis(30, {0, 1, 0}), {2, 0.5f, 1});
             b.box({}, {1, 1, 1}, {});
         }},
    };
    for (const auto& [name, build] : shapes) {
        SCOPED_TRACE(name);
        MeshData m;
        MeshBuilder b(m);
        build(b);
        ASSERT_FALSE(m.empty());
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const Vec3 a = m.positions[m.indices[t]], bb = m.positions[m.indices[t + 1]],
                       c = m.positions[m.indices[t + 2]];
            EXPECT_GT(dot(cross(bb - a, c - a), (a + bb + c) * (1.0f / 3.0f)), 0) << "face " << t / 3;
        }
    }
}

// The renderer skips the back faces of the meshes marked solid: a face wound the wrong way
// round would be missing from the picture. The land faces up, and every face of a road or a
// barrier faces out of its piece.
TEST(WorldBuilder, SolidMeshesFaceOutwards) {
    for (const char* theme : {"countryside", "city", "seaside"}) {
        SCOPED_TRACE(theme);
        const LevelData level = smallLevel(theme);
        Engine e;
        GameObject& layout = e.create("Layout");
        buildLevelWorld(e, level, layout);
        int solids = 0, checked = 0;
        visit(layout, [&](GameObject& o) {
            const MeshLook* look = o.get<MeshLook>();
            if (!look || !look->mesh) return;
            const bool land = o.name().rfind("Ground", 0) == 0 || o.name() == "Sea";
            const bool course = o.name().rfind("CourseSurface", 0) == 0 ||
                                o.name().rfind("Roadside", 0) == 0 || o.name().rfind("Scenery", 0) == 0;
            if (land || course) {
                EXPECT_TRUE(look->cullBackFaces) << o.name();
            }
            if (!look->cullBackFaces) return;
            ++solids;
            // The far stand-in, drawn the same way, faces out as well.
            for (const MeshData* each : {look->mesh.get(), look->farMesh.get()}) {
                if (!each) continue;
                const MeshData& m = *each;
                for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                    const Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                               c = m.positions[m.indices[t + 2]];
                    const Vec3 n = cross(b - a, c - a), centroid = (a + b + c) * (1.0f / 3.0f);
                    if (land) {
                        EXPECT_GT(n.y, 0) << o.name() << " face " << t / 3 << " faces down";
                        ++checked;
                        continue;
                    }
                    // A face on a side of a road or barrier piece faces out of that side.
                    bool onSide = false, outwards = false;
                    for (const LevelPiece& p : level.pieces) {
                        if (!drawsPiece(p)) continue;
                        const Vec3 local = centroid - p.pose.position, half = p.size * 0.5f;
                        const float d[3] = {local.x, local.y, local.z}, hs[3] = {half.x, half.y, half.z};
                        const float nn[3] = {n.x, n.y, n.z};
                        for (int axis = 0; axis < 3; ++axis) {
                            bool within = std::fabs(std::fabs(d[axis]) - hs[axis]) < 0.05f;
                            for (int other = 0; other < 3; ++other)
                                if (other != axis)
                                    within = within && std::fabs(d[other]) <= hs[other] + 0.05f;
                            if (!within) continue;
                            onSide = true;
                            outwards = outwards || nn[axis] * d[axis] > 0;
                        }
                    }
                    if (!onSide) continue;
                    ++checked;
                    EXPECT_TRUE(outwards) << o.name() << " face " << t / 3 << " at " << centroid.x << ","
                                          << centroid.y << "," << centroid.z << " faces into its piece";
                }
            }
        });
        EXPECT_GT(solids, 0);
        EXPECT_GT(checked, 100);
    }
}

} // namespace
} // namespace ht::world
