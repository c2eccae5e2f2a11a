#include "tracer/culled_scenes.h"

#include <embree3/rtcore.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/fixtures/tracer_scene.h"
#include "tracer/embree_device.h"
#include "tracer/shadow_rays.h"

namespace {

// The light's rays start in this box.
constexpr float kLightLower[3] = {-1, 19, -1};
constexpr float kLightUpper[3] = {1, 21, 1};

// The six faces of the box [lo, hi], fronts outward.
void AddBox(TracerItem& item, const Point3& lo, const Point3& hi, std::uint16_t material = 0) {
  const Point3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                       {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                       {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  item.AddQuad(p[0], p[3], p[2], p[1], material);  // -z
  item.AddQuad(p[4], p[5], p[6], p[7], material);  // +z
  item.AddQuad(p[0], p[4], p[7], p[3], material);  // -x
  item.AddQuad(p[1], p[2], p[6], p[5], material);  // +x
  item.AddQuad(p[0], p[1], p[5], p[4], material);  // -y
  item.AddQuad(p[3], p[7], p[6], p[2], material);  // +y
}

// A sphere of rings x segments quads, fronts outward.
void AddSphere(TracerItem& item, const Point3& centre, float radius, int rings, int segments) {
  auto at = [&](int ring, int segment) {
    const float theta = 3.14159265f * ring / rings;
    const float phi = 2 * 3.14159265f * segment / segments;
    return centre + Point3(std::sin(theta) * std::cos(phi), std::cos(theta),
                           std::sin(theta) * std::sin(phi)) *
                        radius;
  };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s)
      item.AddQuad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
  }
}

// A frame whose faces hide each other from a light above: closed meshes, whose far sides the
// light sees from behind; tinted panes, one of them facing away, so that rays cross one to
// four; walls that stand just behind the light's box, nearly edge-on to it; and a floor.
class CulledSceneTest : public ::testing::Test {
 protected:
  CulledSceneTest() : device(AcquireEmbreeDevice()) {
    AddBox(box, {-1, 1, -1}, {1, 3, 1});
    AddSphere(sphere, {3, 2, 1}, 1.5f, 8, 16);
    panes.AddLevelSquare(5.0f, 0, 0, 4, true, 1);
    panes.AddLevelSquare(5.2f, 0.5f, 0, 4, false, 2);
    panes.AddLevelSquare(5.4f, 0, 0.5f, 3, true, 3);
    panes.AddLevelSquare(5.6f, -0.5f, 0, 3, true, 4);
    panes.AddLevelSquare(5.8f, 0, -0.5f, 2, true, 5);
    panes.filters[1] = Color(0.9f, 0.7f, 0.3f);
    panes.filters[2] = Color(0.3f, 0.95f, 0.6f);
    panes.filters[3] = Color(0.55f, 0.45f, 0.85f);
    panes.filters[4] = Color(0.7f, 0.35f, 0.65f);
    panes.filters[5] = Color(0.15f, 0.85f, 0.95f);
    // Walls facing away from the light, around the side of the region that the learner makes
    // of the box of origins, which it widens by some 0.1 on each side here: within it, and
    // 1e-6 to 0.25 behind it.
    float behind = 1e-6f;
    for (int i = 0; i < 6; ++i, behind *= 12) {
      const float x = kLightLower[0] - 0.1f - behind;
      walls.AddQuad({x, 0, -6}, {x, 0, 6}, {x, 24, 6}, {x, 24, -6});
    }
    floor.AddLevelSquare(0, 0, 0, 8, true);
    globals.items = {&box, &sphere, &panes, &walls, &floor};
    scene.reset(TraceScene::Build(device, &globals, nullptr));
    sc.renderGlobals = &globals;
    sc.instanceIndex = -1;
  }
  ~CulledSceneTest() override {
    scene.reset();
    ReleaseEmbreeDevice();
  }

  // A one-sided shot from the light's box, or from around it, to a point among the faces.
  ShadowShot RandomShot(float spread) { return RandomShot(spread, random); }
  static ShadowShot RandomShot(float spread, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0, 1);
    ShadowShot shot;
    shot.light = Point3(kLightLower[0] - spread + (2 + 2 * spread) * unit(random),
                        kLightLower[1] - spread + (2 + 2 * spread) * unit(random),
                        kLightLower[2] - spread + (2 + 2 * spread) * unit(random));
    shot.point = Point3(-7 + 14 * unit(random), 6 * unit(random), -7 + 14 * unit(random));
    shot.rayBias = 0.01f;
    shot.skipCoplanar = unit(random) < 0.5f ? 1 : 0;
    return shot;
  }

  // A shot like RandomShot(0) but aimed at a point on a face's edge, at or next to one of its
  // corners, or a few float steps off it, where the triangle test and the walk through the
  // tree are nearest to their limits.
  ShadowShot EdgeShot() {
    std::uniform_int_distribution<int> pick(0, static_cast<int>(globals.items.size()) - 1);
    const Mesh& mesh = *globals.items[pick(random)]->mesh;
    std::uniform_int_distribution<int> face(0, mesh.numFaces - 1), corner(0, 2);
    const Face& f = mesh.faces[face(random)];
    const Point3 a = mesh.verts[f.v[corner(random)]], b = mesh.verts[f.v[corner(random)]];
    std::uniform_int_distribution<int> along(0, 4), steps(-40, 40);
    Point3 point = a + (b - a) * (0.25f * along(random));
    const int step = steps(random);
    point.x = std::nextafter(point.x, step < 0 ? -INFINITY : INFINITY);
    for (int k = 0; k < std::abs(step) / 4; ++k)
      point.z = std::nextafter(point.z, step < 0 ? -INFINITY : INFINITY);
    ShadowShot shot = RandomShot(0);
    shot.point = point;
    return shot;
  }

  struct Answer {
    bool opaque, filtered;
    Color filter;
  };

  // The shot's answers with the learner's culling.
  Answer Trace(CullingLearner& learner, const ShadowShot& shot) { return Trace(learner, shot, sc); }
  Answer Trace(CullingLearner& learner, const ShadowShot& shot, ScriptedShadeContext& sc) {
    sc.point = shot.point;
    IntersectionInfo info;
    ISectPacket packet = ShotPacket(shot, sc, info);
    const engineShadowRay ray{packet.rayOrigin, packet.rayDirection};
    Answer answer{TraceOpaque(*scene, learner, ray, packet, sc), false, Color(7, 7, 7)};
    answer.filtered = TraceFiltered(*scene, learner, ray, packet, sc, answer.filter);
    return answer;
  }

  RTCDevice device;
  TracerItem box, sphere, panes, walls, floor;
  TracerGlobals globals;
  std::unique_ptr<TraceScene> scene;
  ScriptedShadeContext sc;
  std::mt19937 random{20261231};
};

// Every ray gets the frame's scene's answer, bit for bit, whether the culled scene covers it or
// not: the reference is traced with a learner of its own each time, which never gets past its
// first ray and so never culls.
TEST_F(CulledSceneTest, EveryRayGetsTheAnswerOfTheWholeScene) {
  ASSERT_NE(scene, nullptr);
  CullingLearner learner(device, CullingLearner::kLearnedRays);
  for (int i = 0; i < CullingLearner::kLearnedRays; ++i)
    Trace(learner, RandomShot(0));
  int covered = 0, blocked = 0, tinted = 0;
  for (int i = 0; i < 20000; ++i) {
    const ShadowShot shot = i % 3 == 0 ? EdgeShot() : RandomShot(0.6f);
    sc.point = shot.point;
    const engineShadowRay ray{shot.light, Normalize(shot.point - shot.light)};
    covered += learner.For(*scene, ray, Length(shot.point - shot.light) - shot.rayBias) != nullptr;
    CullingLearner whole(device, CullingLearner::kLearnedRays);
    const Answer expected = Trace(whole, shot);
    const Answer culled = Trace(learner, shot);
    ASSERT_EQ(culled.opaque, expected.opaque) << ShotText(shot);
    ASSERT_EQ(culled.filtered, expected.filtered) << ShotText(shot);
    ASSERT_EQ(std::memcmp(&culled.filter, &expected.filter, sizeof(Color)), 0) << ShotText(shot);
    blocked += expected.opaque;
    tinted += expected.filtered && expected.filter.r > 0;
  }
  // The test means something only if both paths ran and the faces hid each other.
  EXPECT_GT(covered, 8000);
  EXPECT_LT(covered, 19000);
  EXPECT_GT(blocked, 2000);
  EXPECT_GT(tinted, 2000);
}

// Threads that share a learner, and see its scene built among their rays, get the whole scene's
// answers.
TEST_F(CulledSceneTest, ThreadsSharingALearnerGetTheWholeScenesAnswers) {
  ASSERT_NE(scene, nullptr);
  CullingLearner learner(device, 4096);
  std::atomic<int> differ{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      ScriptedShadeContext own;
      own.renderGlobals = &globals;
      own.instanceIndex = -1;
      for (int i = 0; i < 2000; ++i) {
        const ShadowShot shot = RandomShot(0.6f, random);
        CullingLearner whole(device, CullingLearner::kLearnedRays);
        const Answer expected = Trace(whole, shot, own);
        const Answer culled = Trace(learner, shot, own);
        differ += culled.opaque != expected.opaque || culled.filtered != expected.filtered ||
                  std::memcmp(&culled.filter, &expected.filter, sizeof(Color)) != 0;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(differ, 0);
  const ShadowShot covered{.light = {0, 20, 0}, .point = {0, 0, 0}, .rayBias = 0.01f};
  EXPECT_NE(learner.For(*scene, {covered.light, Point3(0, -1, 0)}, 19.99f), nullptr);
}

// The culled scene waits for the rays it is to be worth: none before the count is reached, and
// one soon after.
TEST_F(CulledSceneTest, TheSceneIsBuiltOnlyOnceItsLightHasTracedTheRaysAskedFor) {
  ASSERT_NE(scene, nullptr);
  constexpr int kRaysBeforeBuild = 4096;
  CullingLearner learner(device, kRaysBeforeBuild);
  const ShadowShot covered{.light = {0, 20, 0}, .point = {0, 0, 0}, .rayBias = 0.01f};
  const engineShadowRay ray{covered.light, Normalize(covered.point - covered.light)};
  // Each shot is two rays, an opaque and a filtered one.
  for (int i = 1; i < kRaysBeforeBuild / 2; ++i)
    Trace(learner, RandomShot(0));
  EXPECT_EQ(learner.For(*scene, ray, 19.99f), nullptr) << "built before its rays";
  for (int i = 0; i < 1024; ++i)
    Trace(learner, RandomShot(0));
  EXPECT_NE(learner.For(*scene, ray, 19.99f), nullptr) << "not built after its rays";
}

// Which faces a box of origins culls: those whose plane lies behind the whole box by more than
// the rounding could ever make up for, and none that the light might see the front of.
TEST_F(CulledSceneTest, OnlyFacesSurelyBehindEveryOriginAreCulled) {
  struct Case {
    const char* what;
    Point3 a, b, c;
    bool culled;
  } cases[] = {
      {"a wall facing away, 0.5 behind", {-1.5f, 0, -6}, {-1.5f, 24, 6}, {-1.5f, 24, -6}, true},
      {"the same wall facing the box", {-1.5f, 0, -6}, {-1.5f, 24, -6}, {-1.5f, 24, 6}, false},
      {"a wall facing away, 1e-6 behind",
       {-1.000001f, 0, -6},
       {-1.000001f, 24, 6},
       {-1.000001f, 24, -6},
       false},
      {"a wall facing away through the box", {0, 0, -6}, {0, 24, 6}, {0, 24, -6}, false},
      {"a floor far below, facing down", {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, true},
      {"a floor far below, facing up", {-5, 0, -5}, {5, 0, 5}, {5, 0, -5}, false},
      {"a sliver below, facing down", {-5, 0, 0}, {5, 0, 0}, {5, 1e-6f, 1e-5f}, false},
      {"a degenerate face", {-5, 0, 0}, {5, 0, 0}, {0, 0, 0}, false},
  };
  const RayReach reach{{kLightLower[0], kLightLower[1], kLightLower[2]},
                       {kLightUpper[0], kLightUpper[1], kLightUpper[2]},
                       30.0f};
  for (const Case& c : cases) {
    TracerItem face;
    face.AddTriangle(c.a, c.b, c.c);
    TracerGlobals one;
    one.items = {&face};
    std::unique_ptr<TraceScene> single(TraceScene::Build(device, &one, nullptr));
    ASSERT_NE(single, nullptr);
    // A reach that culls nothing builds nothing.
    std::unique_ptr<CulledScene> culled(CulledScene::Build(device, *single, reach));
    EXPECT_EQ(culled != nullptr, c.culled) << c.what;
  }
}

// The margin leans on Embree's normal of a hit being the face's own, the float cross product of
// its edges from corner 0, whatever the ray: a normal found from the corners less the ray's
// origin would be rounded by the distance, and could turn a far small face round.
TEST_F(CulledSceneTest, EmbreeGivesEveryRayTheFacesOwnNormal) {
  const Point3 a(1000.123f, 2000.456f, 50.789f), b(1000.127f, 2000.459f, 50.791f),
      c(1000.121f, 2000.461f, 50.795f);
  TracerItem small;
  small.AddTriangle(a, b, c);
  TracerGlobals one;
  one.items = {&small};
  std::unique_ptr<TraceScene> far(TraceScene::Build(device, &one, nullptr));
  ASSERT_NE(far, nullptr);
  const Point3 normal = Cross(b - a, c - a);
  const Point3 centre = (a + b + c) * (1.0f / 3);
  std::uniform_real_distribution<float> offset(-50, 50);
  int hits = 0;
  for (int i = 0; i < 500; ++i) {
    const Point3 origin = centre + Point3(offset(random), offset(random), 30 + offset(random) / 2);
    const Point3 d = Normalize(centre - origin);
    RTCRayHit hit{};
    hit.ray = {origin.x, origin.y, origin.z, 0, d.x, d.y, d.z, 0, 1e30f, ~0u, 0, 0};
    hit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcIntersect1(far->Handle(), &context, &hit);
    if (hit.hit.geomID == RTC_INVALID_GEOMETRY_ID) continue;
    ++hits;
    ASSERT_EQ(Point3(hit.hit.Ng_x, hit.hit.Ng_y, hit.hit.Ng_z), normal) << i;
  }
  EXPECT_GT(hits, 400);
}

// A ray is covered only when it starts in the box, reaches no farther than the reach and has a
// unit direction; any other takes the frame's scene.
TEST_F(CulledSceneTest, TheReachCoversOnlyRaysFromItsBoxWithinItsLength) {
  ASSERT_NE(scene, nullptr);
  const RayReach reach{{-1, 19, -1}, {1, 21, 1}, 30.0f};
  std::unique_ptr<CulledScene> culled(CulledScene::Build(device, *scene, reach));
  ASSERT_NE(culled, nullptr);
  const Point3 down(0, -1, 0);
  struct Case {
    Point3 origin, direction;
    float farthest;
    bool covered;
  } cases[] = {
      {{0, 20, 0}, down, 20, true},      {{1, 21, -1}, down, 30, true},
      {{1.01f, 20, 0}, down, 20, false}, {{0, 18.9f, 0}, down, 20, false},
      {{0, 20, 0}, down, 30.5f, false},  {{0, 20, 0}, Point3(0, -2, 0), 10, false},
      {{NAN, 20, 0}, down, 20, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(culled->Covers({c.origin, c.direction}, c.farthest), c.covered)
        << c.origin.x << " " << c.origin.y << " " << c.farthest;
  }
}

}  // namespace
