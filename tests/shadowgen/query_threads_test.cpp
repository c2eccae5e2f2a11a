#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "tests/fixtures/scene_fakes.h"
#include "tests/fixtures/scripted_shade_context.h"
#include "tests/fixtures/test_shadow_type.h"

namespace {

const Matrix3 kLightToWorld(Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, -1, 0), Point3(1, 8, 2));
const Matrix3 kWorldToCam(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(-1, 0, 3));

constexpr int kThreads = 8;
constexpr int kPoints = 64;

// An engine whose answer is a pure function of the ray and that keeps no state, so that any
// number of threads may trace through it at once. Rays are blocked on one side of a slanted
// plane near the light, so that lit, shadowed and penumbra points all occur.
class PureEngine : public VantorEngine {
 public:
  int BeginShadowQuery(ShadeContext&) override { return 1; }
  void SetShadowExclusions(ExclList*) override {}
  int ShadowQueryEnabled() override { return 1; }
  int TraceShadowRay(const engineShadowRay& ray, ShadeContext&, ISectPacket&, int) override {
    return Blocked(ray);
  }
  int TraceShadowRayFiltered(const engineShadowRay& ray, Color& filter, ShadeContext&, ISectPacket&,
                             int) override {
    if (!Blocked(ray)) return 0;
    filter = Color(0.5f, 0.25f + 0.5f * ray.direction.y * ray.direction.y, 1.0f);
    return 1;
  }

  Class_ID ClassID() override { return Class_ID(0x7e57e461, 3); }
  void DeleteThis() override { delete this; }
  ReferenceTarget* Clone(RemapDir&) override { return new PureEngine; }

 private:
  static int Blocked(const engineShadowRay& ray) {
    return ray.origin.x + 4.0f * ray.direction.x > 0.0f ? 1 : 0;
  }
};

// What one thread saw of every query: the answers and colours of the direct query, the
// antialiased sampler and the plain sampler, point by point and generator by generator.
struct Answers {
  std::vector<float> attenuations;
  std::vector<Color> colours;
  bool operator==(const Answers&) const = default;
};

class QueryThreadsTest : public ::testing::Test {
 protected:
  QueryThreadsTest() {
    type.ReplaceReference(2, new PureEngine);
    desc.position = kLightToWorld.GetTrans() * kWorldToCam;
    type.mainParamBlock->SetValue(kJitterAmountParam, 0, 0.0f);
    for (int transparent : {0, 1}) {
      type.optimizationParamBlock->SetValue(kShadowTransparentParam, 0, transparent);
      for (int mode = Simple; mode <= SphereLight; ++mode) {
        type.mainParamBlock->SetValue(kShadowModeParam, 0, mode);
        for (std::uint32_t flags : {0u, kParallelLightFlag}) {
          generators.push_back(type.MakeGenerator(&desc, flags));
          generators.back()->Update(0, RendContext(), &globals, kLightToWorld);
          generators.back()->UpdateForView(kWorldToCam);
        }
      }
    }
  }

  // Every query of every generator at every point, on the calling thread, with its own shading
  // context and sampler memory.
  Answers QueryAll() {
    ScriptedShadeContext sc;
    alignas(8) unsigned char memory[kSamplerSize];
    Answers answers;
    auto record = [&](float attenuation, const Color& colour) {
      answers.attenuations.push_back(attenuation);
      answers.colours.push_back(colour);
    };
    for (auto& generator : generators) {
      for (int i = 0; i < kPoints; ++i) {
        sc.point = Point3(static_cast<float>(i - kPoints / 2) * 2.0f, 20, 4.5f);
        sc.reflectionLevel = i % 2;
        Color colour(0.2f, 0.4f, 0.8f);
        record(generator->ShadowQuery(sc, Point3(0, 0, 1), colour), colour);
        for (bool antialias : {true, false}) {
          colour = Color(0.2f, 0.4f, 0.8f);
          AreaShadowSampler* sampler = generator->InitializeSampler(memory, sc, antialias);
          record(sampler->SampleShadow(sc, desc.position, Point3(0, 0, 1), colour), colour);
        }
      }
    }
    return answers;
  }

  TestShadowType type;
  LightRenderDesc desc;
  FakeRenderGlobals globals;
  std::vector<TestShadowType::GeneratorPtr> generators;
};

TEST_F(QueryThreadsTest, ConcurrentQueriesAnswerAsOnOneThread) {
  const Answers expected = QueryAll();
  // The scene has lit, shadowed and penumbra points.
  int lit = 0, dark = 0, penumbra = 0;
  for (float a : expected.attenuations)
    (a == 1.0f ? lit : a == 0.0f ? dark : penumbra)++;
  EXPECT_GT(lit, 0);
  EXPECT_GT(dark, 0);
  EXPECT_GT(penumbra, 0);

  std::vector<Answers> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = QueryAll();
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_TRUE(seen[t] == expected) << "thread " << t;
}

}  // namespace
