// The triangle engine follows the Embree engine's rules: both trace the same scenes and shots and
// must give the same answers. Filters are powers of two, so that no order of multiplication can
// change a product.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/fixtures/degenerate_rays.h"
#include "tests/fixtures/tracer_scene.h"
#include "tracer/triangle_engine.h"

namespace {

class TriangleEngineTest : public testing::Test {
 protected:
  TriangleEngineTest() : triangles(NewTriangleEngine()), embree(NewRayEngine()) {
    sc.renderGlobals = &globals;
    sc.instanceIndex = -1;
  }
  ~TriangleEngineTest() override {
    triangles->DeleteThis();
    embree->DeleteThis();
  }

  void Update() {
    triangles->SetShadowExclusions(&exclusions);
    embree->SetShadowExclusions(&exclusions);
  }

  // Both engines' answers to the shot, opaque and filtered; returns the opaque one.
  int ExpectSameAnswers(const ShadowShot& shot) {
    const int blocked = ShootOpaque(*triangles, sc, shot);
    EXPECT_EQ(blocked, ShootOpaque(*embree, sc, shot)) << ShotText(shot);
    Color filter(0.1f, 0.2f, 0.3f), embreeFilter(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(ShootFiltered(*triangles, sc, shot, filter),
              ShootFiltered(*embree, sc, shot, embreeFilter))
        << ShotText(shot);
    EXPECT_EQ(filter, embreeFilter) << ShotText(shot);
    return blocked;
  }

  VantorEngine* triangles;
  VantorEngine* embree;
  TracerGlobals globals;
  ScriptedShadeContext sc;
  ExclList exclusions;
};

// Tilted triangles, some tinted, some items excluded, under shots from above toward a floor whose
// faces are shaded; every flag of the packet varies from shot to shot.
TEST_F(TriangleEngineTest, RandomScenesAreAnsweredAsTheEmbreeEngineAnswersThem) {
  std::mt19937 random(20261231);
  std::uniform_real_distribution<float> across(-3, 3), height(1, 6), spread(-1.5f, 1.5f);
  std::uniform_int_distribution<int> coin(0, 1), tint(0, 3);
  const Color tints[] = {Color(0.5f, 1, 0.25f), Color(1, 0.5f, 1), Color(0.25f, 0.25f, 1)};
  TracerItem floor, items[4];
  floor.AddLevelSquare(0, 0, 0, 5, true);
  globals.items = {&floor};
  for (TracerItem& item : items) {
    for (int t = 0; t < 8; ++t) {
      const Point3 centre(across(random), height(random), across(random));
      const auto material = static_cast<std::uint16_t>(tint(random));
      item.AddTriangle(centre + Point3(spread(random), spread(random), spread(random)),
                       centre + Point3(spread(random), spread(random), spread(random)),
                       centre + Point3(spread(random), spread(random), spread(random)), material);
    }
    for (int m = 1; m <= 3; ++m)
      item.filters[m] = tints[m - 1];
    globals.items.push_back(&item);
  }
  int blocked = 0, shots = 0;
  for (int frame = 0; frame < 4; ++frame) {
    exclusions.SetSize(0);
    for (TracerItem& item : items) {
      if (coin(random) != 0 && frame > 0) exclusions.AddNode(&item.node);
    }
    Update();
    for (int s = 0; s < 300; ++s, ++shots) {
      const ShadowShot shot{.light = {across(random), 9, across(random)},
                            .point = {across(random), 0, across(random)},
                            .rayBias = 0.01f,
                            .twoSided = static_cast<std::uint8_t>(coin(random)),
                            .skipCoplanar = coin(random)};
      sc.instanceIndex = coin(random) != 0 ? 0 : -1;
      sc.faceIndex = shot.point.x > shot.point.z ? 1 : 0;
      blocked += ExpectSameAnswers(shot);
    }
  }
  EXPECT_GT(blocked, shots / 10) << "the shots meet faces";
  EXPECT_LT(blocked, shots * 9 / 10) << "and pass by them";
}

// The cases where the rules decide: a ray within the bias, the shaded face, a grazing ray over the
// shaded face's coplanar neighbour, back faces, and a stack of panes one over the capacity.
TEST_F(TriangleEngineTest, TheRulesDecideAsInTheEmbreeEngine) {
  TracerItem floor, quad, back, stack;
  floor.AddLevelSquare(0, 0, 0, 1, true);
  quad.AddLevelSquare(5, 0, 0, 1, true);
  back.AddLevelSquare(6, 3, 0, 1, false);
  stack.AddLevelSquare(0.5f, -3, 0, 1, true, 4);
  for (int i = 0; i < kMaxTransparentCrossings; ++i)
    stack.AddLevelSquare(1.0f + 0.05f * i, -3, 0, 1, true, 4);
  stack.filters[4] = Color(0.5f, 1, 0.5f);
  globals.items = {&floor, &quad, &back, &stack};
  Update();

  const Point3 justBelow(-0.001f, -1e-5f, 0.001f);
  const Point3 grazing = justBelow + Point3(10, 0.05f, -10);
  struct Case {
    int instance, face;
    ShadowShot shot;
  } cases[] = {
      {-1, 0, {.light = {0, 10, 0}, .point = {0.3f, 4.99f, 0.1f}, .rayBias = 0.02f}},
      {-1, 0, {.light = {0, 10, 0}, .point = {0.3f, 4.99f, 0.1f}, .rayBias = 0.005f}},
      {1, 1, {.light = {0.5f, 10, -0.5f}, .point = {0.5f, 0, -0.5f}}},
      {1, 0, {.light = {0.5f, 10, -0.5f}, .point = {0.5f, 0, -0.5f}}},
      {0, 0, {.light = grazing, .point = justBelow}},
      {0, 0, {.light = grazing, .point = justBelow, .skipCoplanar = 1}},
      {0, 0, {.light = grazing, .point = justBelow, .skipCoplanar = 1, .coplanarLimit = 1.0f}},
      {-1, 0, {.light = {3, 10, 0.2f}, .point = {3, 0, 0.1f}}},
      {-1, 0, {.light = {3, 10, 0.2f}, .point = {3, 0, 0.1f}, .twoSided = 1}},
      {-1, 0, {.light = {-3, 20, 0.2f}, .point = {-3, 0, 0.1f}}},
      {-1, 0, {.light = {-3, 20, 0.2f}, .point = {-3, 0.8f, 0.1f}}},
  };
  for (const Case& c : cases) {
    sc.instanceIndex = c.instance;
    sc.faceIndex = c.face;
    ExpectSameAnswers(c.shot);
  }
  Color filter(1, 1, 1);
  sc.instanceIndex = -1;
  ASSERT_EQ(
      ShootFiltered(*triangles, sc, {.light = {-3, 20, 0.2f}, .point = {-3, 0.8f, 0.1f}}, filter),
      1);
  const float product = std::ldexp(1.0f, -kMaxTransparentCrossings);
  EXPECT_EQ(filter, Color(product, 1, product)) << "the capacity's worth of panes";
}

TEST_F(TriangleEngineTest, DegenerateRaysAndMeshesMeetNothing) {
  ExpectDegenerateRaysAndMeshesMeetNothing(*triangles, globals, sc);
}

// One scene per frame's globals, kept until an update; a failed build disables queries until the
// next update instead of being retried by every ray.
TEST_F(TriangleEngineTest, ScenesLastAFrameAndAFailedBuildWaitsForTheNextUpdate) {
  const HostHeapCounters before = HostHeapCount();
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  globals.items = {&quad};
  const ShadowShot shot{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}};
  EXPECT_EQ(ShootOpaque(*triangles, sc, shot), 1);
  EXPECT_EQ(ShootOpaque(*triangles, sc, shot), 1);
  EXPECT_EQ(globals.instanceCountCalls, 1);
  TracerGlobals other;
  sc.renderGlobals = &other;
  EXPECT_EQ(ShootOpaque(*triangles, sc, shot), 0) << "another frame's globals";
  sc.renderGlobals = &globals;

  Update();
  testing::internal::CaptureStderr();
  HostHeapFailAllocation(1);  // the scene's tables, after the scene itself
  EXPECT_EQ(triangles->BeginShadowQuery(sc), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be built"), std::string::npos);
  EXPECT_EQ(triangles->ShadowQueryEnabled(), 0);
  EXPECT_EQ(ShootOpaque(*triangles, sc, shot), 0);
  EXPECT_EQ(globals.instanceCountCalls, 2) << "not retried within the frame";
  Update();
  EXPECT_EQ(triangles->ShadowQueryEnabled(), 1);
  EXPECT_EQ(ShootOpaque(*triangles, sc, shot), 1);

  RemapDir remap;
  auto* clone = static_cast<VantorEngine*>(triangles->Clone(remap));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->ClassID(), triangles->ClassID());
  EXPECT_EQ(ShootOpaque(*clone, sc, shot), 1);
  clone->DeleteThis();
  triangles->SetShadowExclusions(nullptr);
  const HostHeapCounters after = HostHeapCount();
  EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
      << "every scene is released";
}

}  // namespace
