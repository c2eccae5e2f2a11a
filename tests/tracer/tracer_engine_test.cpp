#include <embree3/rtcore.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/degenerate_rays.h"
#include "tests/fixtures/tracer_scene.h"
#include "tracer/embree_device.h"
#include "tracer/shadow_rays.h"

#if defined(__SANITIZE_THREAD__)
// Embree builds its trees on TBB's worker threads. Neither library is built for
// ThreadSanitizer, which cannot see their own synchronisation and so reports their internals
// racing with themselves.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libtbb.so\nrace:libembree3.so\n";
}
#endif

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class TracerEngineTest : public ::testing::Test {
 protected:
  TracerEngineTest() : engine(NewRayEngine()) {
    sc.renderGlobals = &globals;
    sc.instanceIndex = -1;  // no shaded face, unless a test names one
  }
  ~TracerEngineTest() override { engine->DeleteThis(); }

  void AddItem(TracerItem& item) { globals.items.push_back(&item); }
  // An update of the light's generator: the list refilled in place and handed over again.
  void Update() { engine->SetShadowExclusions(&exclusions); }

  VantorEngine* engine;
  TracerGlobals globals;
  ScriptedShadeContext sc;
  ExclList exclusions;
};

TEST_F(TracerEngineTest, AQuadBlocksOnlyBetweenTheLightAndThePoint) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  struct Case {
    ShadowShot shot;
    int blocked;
  } cases[] = {
      {{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}}, 1},
      {{.light = {5, 10, 0}, .point = {5, 0, 0}}, 0},        // beside it
      {{.light = {0, 10, 0}, .point = {0.3f, 7, 0.1f}}, 0},  // beyond the point
      {{.light = {0, 10, 0}, .point = {0.3f, 4.99f, 0.1f}, .rayBias = 0.02f}, 0},  // within bias
      {{.light = {0, 10, 0}, .point = {0.3f, 4.99f, 0.1f}, .rayBias = 0.005f}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShootOpaque(*engine, sc, c.shot) != 0, c.blocked != 0) << ShotText(c.shot);
  }
}

// A square in the object's x-y plane, facing +z, turned by the item's transform to lie level at
// height 5 facing up (object z becomes camera y, object y camera -z).
TEST_F(TracerEngineTest, TheItemsTransformPlacesItsMeshInCameraSpace) {
  TracerItem square;
  square.AddQuad({-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0});
  square.objToCam = Matrix3(Point3(1, 0, 0), Point3(0, 0, -1), Point3(0, 1, 0), Point3(0, 5, 0));
  AddItem(square);
  EXPECT_EQ(ShootOpaque(*engine, sc, {.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}}), 1);
  EXPECT_EQ(ShootOpaque(*engine, sc, {.light = {0, 10, 0}, .point = {0.3f, 0, 3}}), 0);
  EXPECT_EQ(ShootOpaque(*engine, sc, {.light = {0.3f, 0.2f, 3}, .point = {0.3f, 0.2f, -3}}), 0)
      << "through where the untransformed mesh lies";
}

TEST_F(TracerEngineTest, ALimitDistanceOfZeroOrLessOrNotANumberMeetsNothing) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  for (float limit : {0.0f, -1.0f, -kInf, kNaN}) {
    IntersectionInfo info;
    ISectPacket packet = ShotPacket({.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}}, sc, info);
    packet.limitDistance = limit;
    const engineShadowRay ray{packet.rayOrigin, packet.rayDirection};
    EXPECT_EQ(engine->TraceShadowRay(ray, sc, packet, 1), 0) << "limit " << limit;
    Color filter(0.25f, 0.5f, 0.75f);
    EXPECT_EQ(engine->TraceShadowRayFiltered(ray, filter, sc, packet, 1), 0) << "limit " << limit;
    EXPECT_EQ(filter, Color(0.25f, 0.5f, 0.75f));
  }
}

TEST_F(TracerEngineTest, AnExcludedNodeCastsNoShadowUntilAnUpdateDropsIt) {
  TracerItem near, far;
  near.AddLevelSquare(5, 0, 0, 1, true);
  far.AddLevelSquare(8, 0, 0, 1, true);
  AddItem(near);
  AddItem(far);
  const ShadowShot shot{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}};

  exclusions.AddNode(&near.node);
  Update();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 1) << "the other item still blocks";
  exclusions.AddNode(&far.node);
  Update();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 0);
  exclusions.SetSize(0);
  Update();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 1);
}

TEST_F(TracerEngineTest, BackFacesBlockOnlyWithTwoSidedShadows) {
  TracerItem up, down;
  up.AddLevelSquare(5, 0, 0, 1, true);
  down.AddLevelSquare(5, 0, 0, 1, false);
  struct Case {
    TracerItem* item;
    std::uint8_t twoSided;
    int blocked;
  } cases[] = {{&up, 0, 1}, {&down, 0, 0}, {&up, 1, 1}, {&down, 1, 1}};
  for (const Case& c : cases) {
    globals.items = {c.item};
    Update();
    const ShadowShot shot{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}, .twoSided = c.twoSided};
    EXPECT_EQ(ShootOpaque(*engine, sc, shot), c.blocked)
        << (c.item == &up ? "front" : "back") << " seen, twoSided " << int(c.twoSided);
  }
}

TEST_F(TracerEngineTest, TheShadedFaceNeverBlocksItself) {
  TracerItem other, quad;  // the quad is instance 1; the ray crosses its face 1 (x > z)
  other.AddLevelSquare(-5, 0, 0, 1, true);
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(other);
  AddItem(quad);
  struct Case {
    int instance, face, blocked;
  } cases[] = {{1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {-1, 1, 1}};
  for (const Case& c : cases) {
    sc.instanceIndex = c.instance;
    sc.faceIndex = c.face;
    for (std::uint8_t twoSided : {0, 1}) {
      const ShadowShot shot{
          .light = {0.5f, 10, -0.5f}, .point = {0.5f, 0, -0.5f}, .twoSided = twoSided};
      EXPECT_EQ(ShootOpaque(*engine, sc, shot), c.blocked)
          << "shaded " << c.instance << "/" << c.face << " twoSided " << int(twoSided);
    }
  }
}

// A floor of two triangles meeting on the diagonal x = z; the shaded point lies on face 0 (x < z)
// just below the floor's plane, as rounding leaves it, and a grazing ray from a low light crosses
// the plane in face 1 on its way there.
TEST_F(TracerEngineTest, TheCoplanarSkipPassesTheShadedFacesNeighbourOnly) {
  TracerItem floor;
  floor.AddLevelSquare(0, 0, 0, 1, true);
  AddItem(floor);
  sc.instanceIndex = 0;
  sc.faceIndex = 0;
  const Point3 justBelow(-0.001f, -1e-5f, 0.001f);  // within the plane tolerance
  const Point3 farBelow(-0.001f, -0.01f, 0.001f);   // beyond it
  const Point3 grazing = justBelow + Point3(10, 0.05f, -10);
  const Point3 steeper = farBelow + Point3(10, 5, -10);
  struct Case {
    ShadowShot shot;
    int blocked;
  } cases[] = {
      {{.light = grazing, .point = justBelow}, 1},
      {{.light = grazing, .point = justBelow, .skipCoplanar = 1}, 0},
      {{.light = grazing, .point = justBelow, .skipCoplanar = 1, .coplanarLimit = 1.0f}, 1},
      {{.light = steeper, .point = farBelow}, 1},
      {{.light = steeper, .point = farBelow, .skipCoplanar = 1}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShootOpaque(*engine, sc, c.shot), c.blocked) << ShotText(c.shot);
  }
}

// A pane whose plane passes 5e-5 above the shaded point (within the plane tolerance), its normal
// at the cosine c to the shaded face's, crossed by a grazing ray on its way to the point: the
// coplanar skip passes it exactly when c is above the limit, for limits large and small, and for
// normals along an axis and across them.
TEST_F(TracerEngineTest, TheCoplanarSkipWeighsEachCosineAgainstTheLimit) {
  TracerItem shadedFloor;
  shadedFloor.AddLevelSquare(0, 100, 0, 1, true);  // the shaded face's normal is +y
  AddItem(shadedFloor);
  sc.instanceIndex = 0;
  sc.faceIndex = 0;
  const Point3 point(0, 0, 0);
  const float offset = 5e-5f;
  for (const float limit : {0.9f, 0.5f, 0.01f, 1e-3f, 5e-4f, 0.0f}) {
    for (const float factor : {-0.5f, 0.3f, 0.6f, 0.98f, 1.02f, 1.5f}) {
      const float c = limit == 0.0f ? 0.1f * factor : limit * factor;
      if (c > 1.0f) continue;
      for (const bool acrossAxes : {false, true}) {
        const double s = std::sqrt(1.0 - double(c) * c);
        // The normal n and the pane's in-plane directions t and w, with t x w = n its front.
        const Point3 n = acrossAxes
                             ? Point3(float(s / std::sqrt(2.0)), c, float(s / std::sqrt(2.0)))
                             : Point3(float(s), c, 0);
        const Point3 t = Normalize(acrossAxes ? Point3(-1, 0, 1) : Point3(0, 0, 1));
        const Point3 w = Normalize(Cross(n, t));
        const Point3 crossing = point + n * offset + t * 5.0f;
        TracerItem pane;
        pane.AddTriangle(crossing - t * 2.0f - w * 2.0f, crossing + t * 2.0f - w * 2.0f,
                         crossing + w * 2.0f);
        globals.items = {&shadedFloor, &pane};
        Update();
        const ShadowShot shot{.light = point + n * (2 * offset) + t * 10.0f,
                              .point = point,
                              .skipCoplanar = 1,
                              .coplanarLimit = limit};
        EXPECT_EQ(ShootOpaque(*engine, sc, shot), c > limit ? 0 : 1)
            << "limit " << limit << " cosine " << c << (acrossAxes ? " across the axes" : "");
      }
    }
  }
}

TEST_F(TracerEngineTest, FilteredRaysMultiplyEachTintedPaneOnceAndStopAtAnOpaqueWall) {
  TracerItem cyan, yellow, wall;
  cyan.AddLevelSquare(6, 0, 0, 1, true, 2);
  cyan.filters[2] = Color(0.5f, 1, 1);
  yellow.AddLevelSquare(4, 0, 0, 1, false, 0);  // seen from the back: it filters all the same
  yellow.filters[0] = Color(1, 0.5f, 0.25f);
  wall.AddLevelSquare(2, 0, 0, 1, true);
  const ShadowShot shot{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}, .twoSided = 1};
  struct Case {
    std::vector<RenderItem*> items;
    int met;
    Color filter;
  } cases[] = {
      {{}, 0, Color(0.1f, 0.2f, 0.3f)},  // untouched
      {{&cyan}, 1, Color(0.5f, 1, 1)},
      {{&cyan, &yellow}, 1, Color(0.5f, 0.5f, 0.25f)},
      {{&cyan, &yellow, &wall}, 1, Color(0, 0, 0)},
      {{&wall, &yellow}, 1, Color(0, 0, 0)},
  };
  for (const Case& c : cases) {
    globals.items = c.items;
    Update();
    Color filter(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(ShootFiltered(*engine, sc, shot, filter), c.met) << c.items.size() << " items";
    EXPECT_EQ(filter, c.filter) << c.items.size() << " items";
    EXPECT_EQ(ShootOpaque(*engine, sc, shot), c.met) << "an opaque ray stops at any face";
  }
}

// A stack of tinted panes: every face crossed counts exactly once, up to the record's capacity;
// a ray that crosses one face more is taken as stopped.
TEST_F(TracerEngineTest, ManyTintedFacesMultiplyEachOnceUpToTheRecordsCapacity) {
  for (int panes : {kMaxTransparentCrossings, kMaxTransparentCrossings + 1}) {
    TracerItem stack;
    for (int i = 0; i < panes; ++i)
      stack.AddLevelSquare(1.0f + 0.1f * i, 0, 0, 1, true, 4);
    stack.filters[4] = Color(0.5f, 1, 0.5f);
    globals.items = {&stack};
    Update();
    const float product = std::ldexp(1.0f, -kMaxTransparentCrossings);
    const Color expected =
        panes == kMaxTransparentCrossings ? Color(product, 1, product) : Color(0, 0, 0);
    Color filter(1, 1, 1);
    EXPECT_EQ(ShootFiltered(*engine, sc, {.light = {0, 20, 0}, .point = {0.3f, 0, 0.1f}}, filter),
              1);
    EXPECT_EQ(filter, expected) << panes << " panes";
  }
}

TEST_F(TracerEngineTest, DegenerateRaysAndMeshesMeetNothingAndDoNotCrash) {
  ExpectDegenerateRaysAndMeshesMeetNothing(*engine, globals, sc);
}

TEST_F(TracerEngineTest, ANewFramesGlobalsReplaceTheScene) {
  const HostHeapCounters before = HostHeapCount();
  VantorEngine* own = NewRayEngine();
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  const ShadowShot shot{.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}};
  {
    TracerGlobals first, second;
    first.items = {&quad};
    sc.renderGlobals = &first;
    EXPECT_EQ(ShootOpaque(*own, sc, shot), 1);
    sc.renderGlobals = &second;
    EXPECT_EQ(ShootOpaque(*own, sc, shot), 0) << "other globals, without an update";
    sc.renderGlobals = &first;
    EXPECT_EQ(ShootOpaque(*own, sc, shot), 1);
    // The same globals object serves the next frame with different items.
    own->SetShadowExclusions(&exclusions);
    first.items.clear();
    EXPECT_EQ(ShootOpaque(*own, sc, shot), 0) << "the next frame";
    EXPECT_EQ(first.instanceCountCalls, 2) << "the first frame's scene of first is taken up again";
  }
  own->DeleteThis();
  const HostHeapCounters after = HostHeapCount();
  EXPECT_EQ(after.allocations - before.allocations, after.releases - before.releases)
      << "every scene is released";
}

// The engine keeps a query's scene in its packet; a packet kept beyond its query must still be
// answered by the scene of the globals, update and engine of each ray, never a released one.
TEST_F(TracerEngineTest, APacketKeptBeyondItsQueryFollowsTheGlobalsUpdatesAndEnginesOfItsRays) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  TracerGlobals empty;
  VantorEngine* other = NewRayEngine();
  IntersectionInfo info;
  ISectPacket packet = ShotPacket({.light = {0, 10, 0}, .point = {0.3f, 0, 0.1f}}, sc, info);
  const engineShadowRay ray{packet.rayOrigin, packet.rayDirection};
  EXPECT_EQ(engine->TraceShadowRay(ray, sc, packet, 1), 1);
  sc.renderGlobals = &empty;
  EXPECT_EQ(engine->TraceShadowRay(ray, sc, packet, 1), 0) << "other globals";
  sc.renderGlobals = &globals;
  EXPECT_EQ(engine->TraceShadowRay(ray, sc, packet, 1), 1) << "the first globals again";
  exclusions.AddNode(&quad.node);
  Update();
  EXPECT_EQ(engine->TraceShadowRay(ray, sc, packet, 1), 0) << "after an update";
  EXPECT_EQ(other->TraceShadowRay(ray, sc, packet, 1), 1) << "another engine";
  Color filter(1, 1, 1);
  EXPECT_EQ(engine->TraceShadowRayFiltered(ray, filter, sc, packet, 1), 0) << "back again";
  other->DeleteThis();
}

TEST_F(TracerEngineTest, QueriesAreEnabledBeforeAnySceneAndWithoutGlobalsMeetNothing) {
  EXPECT_EQ(engine->ShadowQueryEnabled(), 1);
  sc.renderGlobals = nullptr;
  EXPECT_EQ(engine->BeginShadowQuery(sc), 0);
  EXPECT_EQ(ShootOpaque(*engine, sc, {}), 0);
  EXPECT_EQ(engine->ShadowQueryEnabled(), 1);
  EXPECT_EQ(engine->SuperClassID(), 0x10b0u);
}

TEST_F(TracerEngineTest, AFailedBuildDisablesQueriesUntilTheNextUpdate) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  testing::internal::CaptureStderr();
  HostHeapFailAllocation();
  EXPECT_EQ(engine->BeginShadowQuery(sc), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be built"), std::string::npos);
  EXPECT_EQ(engine->ShadowQueryEnabled(), 0);
  EXPECT_EQ(ShootOpaque(*engine, sc, {}), 0);
  EXPECT_EQ(globals.instanceCountCalls, 0) << "not retried within the frame";
  Update();
  EXPECT_EQ(engine->ShadowQueryEnabled(), 1);
  EXPECT_EQ(ShootOpaque(*engine, sc, {.point = {0.3f, 0, 0.1f}}), 1);
}

// The scene's build, its entry in the shared list and the engine's hold on it each take host
// memory; whichever of them fails, the light is said to go unshadowed, once.
TEST_F(TracerEngineTest, EveryFailedAllocationOfTheFramesSceneIsSaidOnce) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  const std::uint64_t before = HostHeapCount().allocations;
  ASSERT_EQ(engine->BeginShadowQuery(sc), 1);
  const auto allocations = static_cast<int>(HostHeapCount().allocations - before);
  ASSERT_GE(allocations, 3);
  for (int skip = 0; skip < allocations; ++skip) {
    Update();
    testing::internal::CaptureStderr();
    HostHeapFailAllocation(skip);
    EXPECT_EQ(engine->BeginShadowQuery(sc), 0) << skip;
    EXPECT_EQ(engine->BeginShadowQuery(sc), 0) << skip;
    const std::string said = testing::internal::GetCapturedStderr();
    const std::size_t first = said.find("could not be built");
    EXPECT_NE(first, std::string::npos) << skip;
    EXPECT_EQ(said.find("could not be built", first + 1), std::string::npos) << skip;
  }
  Update();
  EXPECT_EQ(engine->BeginShadowQuery(sc), 1);
}

TEST_F(TracerEngineTest, AClonedEngineSharesTheFramesScene) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  RemapDir remap;
  auto* clone = static_cast<VantorEngine*>(engine->Clone(remap));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->ClassID(), engine->ClassID());
  EXPECT_EQ(ShootOpaque(*clone, sc, {.point = {0.3f, 0, 0.1f}}), 1);
  EXPECT_EQ(ShootOpaque(*engine, sc, {.point = {0.3f, 0, 0.1f}}), 1);
  EXPECT_EQ(globals.instanceCountCalls, 1);
  clone->DeleteThis();
}

// Each light's engine is updated once a frame; builds are counted by the globals' InstanceCount.
TEST_F(TracerEngineTest, LightsThatExcludeTheSameItemsShareOneScenePerFrame) {
  TracerItem quad;
  quad.AddLevelSquare(5, 0, 0, 1, true);
  AddItem(quad);
  VantorEngine* other = NewRayEngine();
  ExclList otherExclusions;
  const ShadowShot shot{.point = {0.3f, 0, 0.1f}};
  auto updateBoth = [&] {
    Update();
    other->SetShadowExclusions(&otherExclusions);
  };

  updateBoth();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 1);
  EXPECT_EQ(ShootOpaque(*other, sc, shot), 1);
  EXPECT_EQ(globals.instanceCountCalls, 1) << "one scene for both lights";

  otherExclusions.AddNode(&quad.node);
  updateBoth();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 1);
  EXPECT_EQ(ShootOpaque(*other, sc, shot), 0) << "the other light leaves the quad out";
  EXPECT_EQ(globals.instanceCountCalls, 3);

  // A scene built before an engine's update is not that engine's frame, though the render
  // globals are the same object: here the quad is gone by the other light's update.
  otherExclusions.SetSize(0);
  Update();
  EXPECT_EQ(ShootOpaque(*engine, sc, shot), 1);
  globals.items.clear();
  other->SetShadowExclusions(&otherExclusions);
  EXPECT_EQ(ShootOpaque(*other, sc, shot), 0);
  EXPECT_EQ(globals.instanceCountCalls, 5);
  other->DeleteThis();
}

TEST(EmbreeDeviceTest, AnEmbreeErrorBecomesAMessageAndStaysVisibleToItsCaller) {
  RTCDevice device = AcquireEmbreeDevice();
  ASSERT_NE(device, nullptr);
  rtcGetDeviceError(device);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rtcNewGeometry(device, static_cast<RTCGeometryType>(12345)), nullptr);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("vantor: Embree error ("), std::string::npos) << message;
  EXPECT_NE(rtcGetDeviceError(device), RTC_ERROR_NONE);
  ReleaseEmbreeDevice();
}

// Threads that start together on a fresh engine: one builds the scene, once, the others wait for
// it, and every answer matches the scene, frame after frame.
// The threads query two lights' engines, which share the frame's scene.
TEST(TracerThreadTest, ManyThreadsOfTwoLightsShareOneBuildPerFrame) {
  constexpr int kThreads = 8;
  constexpr int kRays = 400;
  VantorEngine* engines[] = {NewRayEngine(), NewRayEngine()};
  TracerItem panes;  // a row of squares at x = 0, 4, 8, ...; odd ones tinted
  for (int i = 0; i < 8; ++i) {
    panes.AddLevelSquare(5, 4.0f * i, 0, 1, true, i % 2);
  }
  panes.filters[1] = Color(0.5f, 0.25f, 1);
  ExclList exclusions;
  for (int frame = 0; frame < 3; ++frame) {
    TracerGlobals globals;
    globals.items = {&panes};
    exclusions.SetSize(0);
    if (frame == 1) exclusions.AddNode(&panes.node);
    for (VantorEngine* engine : engines)
      engine->SetShadowExclusions(&exclusions);
    std::latch start(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        VantorEngine* engine = engines[t % 2];
        ScriptedShadeContext sc;
        sc.renderGlobals = &globals;
        sc.instanceIndex = -1;
        start.arrive_and_wait();
        engine->BeginShadowQuery(sc);
        for (int r = 0; r < kRays; ++r) {
          const int square = (r + t) % 16;  // 8 squares, then 8 gaps between them
          const float x = square < 8 ? 4.0f * square : 4.0f * (square - 8) + 2.0f;
          const ShadowShot shot{.light = {x + 0.3f, 10, -0.1f}, .point = {x, 0, 0.2f}};
          const bool blocked = frame != 1 && square < 8;
          Color filter(1, 1, 1);
          const Color expected = !blocked          ? Color(1, 1, 1)
                                 : square % 2 == 1 ? Color(0.5f, 0.25f, 1)
                                                   : Color(0, 0, 0);
          if ((ShootOpaque(*engine, sc, shot) != 0) != blocked) ++wrong;
          if ((ShootFiltered(*engine, sc, shot, filter) != 0) != blocked) ++wrong;
          if (!(filter == expected)) ++wrong;
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    EXPECT_EQ(wrong.load(), 0) << "frame " << frame;
    EXPECT_EQ(globals.instanceCountCalls, 1) << "frame " << frame;
  }
  for (VantorEngine* engine : engines)
    engine->DeleteThis();
}

}  // namespace
