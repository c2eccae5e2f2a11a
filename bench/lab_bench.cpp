// The shadow lab's answer to a change, in process as its server calls it: the default scene
// rendered and its picture made, the preview (half the width and height) and the full image of
// the lab's default 1280x720, on one thread per core. `render_s` is the render's own time within
// each answer, so that the rest is what making the picture adds:
//
//   build/bin/lab_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/plugin_module.h"
#include "render/render_limits.h"
#include "scene/default_scene.h"

namespace {

const char* const kSizes[] = {"preview", "full"};

void BM_LabPicture(benchmark::State& state) {
  static PluginModule module(DefaultModulePath());
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  LabSession session{module, classDesc, DefaultScene(classDesc), kDefaultSceneJson,
                     "the default scene"};
  const int threads = DefaultThreadCount();
  LabHandler handler{session, {.width = 1280, .height = 720, .threads = threads}};
  const LabRequest change{"POST", "/set", {{"light", "0"}, {"name", "pass1"}, {"value", "2"}}};
  double renderSeconds = 0;
  for (auto _ : state) {
    // A new version of the same settings each time: the handler keeps the last picture, which
    // a second request of one version would be given.
    state.PauseTiming();
    const std::string version = std::to_string(
        nlohmann::json::parse(handler.Handle(change).body).at("version").get<std::uint64_t>());
    state.ResumeTiming();
    const LabResponse response = handler.Handle(
        {"GET", "/render", {{"version", version}, {"size", kSizes[state.range(0)]}}});
    if (response.status != 200) {
      state.SkipWithError(response.body.c_str());
      return;
    }
    for (const auto& [name, value] : response.headers) {
      if (name == "X-Seconds") renderSeconds += std::stod(value);
    }
  }
  state.counters["render_s"] =
      benchmark::Counter(renderSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LabPicture)
    ->ArgName("full")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
