// A frame's progress reports: the last one says how much was shaded, and comes when the workers
// end, also when a stop is asked midway (which once left the reports waiting for tiles that no
// worker would shade).
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "render/plugin_module.h"
#include "render/render_scene.h"
#include "render/view_scene.h"
#include "scene/default_scene.h"

namespace {

struct Reported {
  std::vector<double> shares;
};

RenderResult RenderWithProgress(bool stopAfterFirstTile, Reported& reported) {
  PluginModule module{AREASHADOWS_MODULE};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  const EmbreeDevice device;
  const Scene scene = DefaultScene(classDesc);
  RenderOptions options;
  options.width = 320;
  options.height = 180;
  options.threads = 2;
  std::atomic<int> tilesDone{0};
  options.tileDone = [&tilesDone](const RenderedImage&, const TileRect&) { ++tilesDone; };
  if (stopAfterFirstTile) options.stopRequested = [&tilesDone] { return tilesDone > 0; };
  options.progress = [&reported](double share, double) { reported.shares.push_back(share); };
  const std::vector<std::vector<ParameterSetting>> none(scene.lights.size());
  return RenderScene(classDesc, device, scene, none, options);
}

TEST(RendererProgressTest, TheLastReportIsTheShareShadedWhenTheWorkersEnd) {
  Reported whole;
  RenderWithProgress(false, whole);
  ASSERT_FALSE(whole.shares.empty());
  EXPECT_EQ(whole.shares.back(), 1.0);

  Reported stopped;
  RenderWithProgress(true, stopped);
  ASSERT_FALSE(stopped.shares.empty());
  EXPECT_GT(stopped.shares.back(), 0.0);
  EXPECT_LT(stopped.shares.back(), 1.0);
}

}  // namespace
