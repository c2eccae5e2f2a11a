// The renderer's lights when memory runs out: every allocation that a light's frame asks of the
// host heap and of the ordinary heap fails in turn, from the making of its shadow type to its
// first query. Each frame either answers as an undisturbed one does or fails with a message that
// names the light; nothing leaks. A light that the scene names is called by its name.
#include <gtest/gtest.h>

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/crt_rand.h"
#include "render/frame.h"
#include "render/plugin_module.h"
#include "render/render_lights.h"
#include "scene/parameter_settings.h"
#include "tests/fixtures/failing_heaps.h"
#include "tests/fixtures/parsed_settings.h"
#include "tests/fixtures/scripted_shade_context.h"

namespace {

// A spot light 10 above the floor point (0, 0, 0), and a square whose edge runs under the light
// halfway up, so that the light's shape is partly hidden from that point.
Scene EdgeScene(const ClassDesc2& desc) {
  Scene scene;
  SceneLight light;
  light.kind = SceneLight::Kind::spot;
  light.position = Point3(0, 0, 10);
  light.field = "lights[0]";
  light.shadow = ParsedSettings(desc, {"shadow_width=2", "shadow_length=2", "shadow_height=2"});
  scene.lights.push_back(light);
  SceneObject square;
  square.field = "objects[0]";
  square.mesh.positions = {Point3(0, -5, 5), Point3(5, -5, 5), Point3(5, 5, 5), Point3(0, 5, 5)};
  square.mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
  scene.objects.push_back(square);
  return scene;
}

struct Outcome {
  float attenuation = 0;
  Color colour{1, 1, 1};
  std::string failure;  // the message of a failed frame
};

// One frame of the light as the render command drives it: made, updated, asked once, checked.
Outcome LightFrame(ClassDesc2& desc, const Scene& scene,
                   std::span<const ParameterSetting> overrides) {
  Outcome outcome;
  // The sphere light jitters its samples with the thread's sequence of draws; each frame starts
  // it afresh, as the renderer does for each tile, so that frames compare whatever ran before.
  CrtSeedRand(1);
  try {
    Frame frame(scene);
    frame.SetView(Matrix3());
    RenderLight light(desc, scene.lights[0], overrides);
    light.Update(frame, Matrix3(), 0);
    ScriptedShadeContext sc;
    sc.renderGlobals = &frame;
    sc.instanceIndex = -1;
    outcome.attenuation = light.Generator().ShadowQuery(sc, Point3(0, 0, 1), outcome.colour);
    light.CheckShadowsTraced();
  } catch (const std::runtime_error& error) {
    outcome.failure = error.what();
  }
  return outcome;
}

TEST(RenderLightTest, EveryFailedAllocationOfAFrameNamesTheLight) {
  PluginModule module(AREASHADOWS_MODULE);
  ClassDesc2& desc = *module.AreaShadowClassDesc();
  const Scene scene = EdgeScene(desc);
  for (int mode = 0; mode < static_cast<int>(kModeNames.size()); ++mode) {
    for (const char* transparent : {"false", "true"}) {
      const std::vector<ParameterSetting> overrides =
          ParsedSettings(desc, {"shadow_Mode=" + std::to_string(mode),
                                std::string("shadow_Transparent=") + transparent});
      Outcome expected;
      const auto allocations =
          AllocationsDuring([&] { expected = LightFrame(desc, scene, overrides); });
      ASSERT_EQ(expected.failure, "");

      for (std::size_t h = 0; h < kFailingHeaps.size(); ++h) {
        const FailingHeap& heap = kFailingHeaps[h];
        int reported = 0;
        for (int k = 0; k < allocations[h]; ++k) {
          SCOPED_TRACE(testing::Message() << kModeNames[mode] << ", transparent " << transparent
                                          << ", " << heap.name << ", allocation " << k);
          const auto held = HeldNow();
          heap.fail(k);
          const Outcome outcome = LightFrame(desc, scene, overrides);
          heap.fail(-1);
          EXPECT_EQ(HeldNow(), held) << "leaked";
          if (outcome.failure.empty()) {
            EXPECT_EQ(outcome.attenuation, expected.attenuation);
            EXPECT_EQ(outcome.colour, expected.colour);
          } else {
            ++reported;
            EXPECT_EQ(outcome.failure.rfind("lights[0] (spot light): ", 0), 0u) << outcome.failure;
          }
        }
        EXPECT_GT(reported, 0) << kModeNames[mode] << ", " << heap.name;
      }
    }
  }
}

// The render's messages call a light by its name where the scene gives one.
TEST(RenderLightTest, AMessageCallsANamedLightByItsName) {
  SceneLight light;
  light.kind = SceneLight::Kind::directional;
  light.field = "lights[2]";
  light.name = "rim";
  std::string failure;
  try {
    RenderLight made(light, ShadowTypePtr());
  } catch (const std::runtime_error& error) {
    failure = error.what();
  }
  EXPECT_EQ(failure, "rim (directional light): the module could not create its shadow type");
}

}  // namespace
