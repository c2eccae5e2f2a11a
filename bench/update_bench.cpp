// How long one Update of a generator takes: the snapshot of the parameter blocks and the rebuild
// of the sample patterns, in an empty scene, for each mode at its default densities and at the
// largest ones (pass1 = pass2 = 15).
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "render/empty_scene.h"
#include "render/host_objects.h"
#include "render/plugin_module.h"
#include "scene/parameter_settings.h"

namespace {

// The module, loaded once for every benchmark.
const PluginModule& Module() {
  static const PluginModule module(DefaultModulePath());
  return module;
}

void TimeUpdate(benchmark::State& state, bool largest) {
  ClassDesc2* classDesc = Module().AreaShadowClassDesc();
  ShadowTypePtr shadowType(classDesc->CreateShadowType(0));
  std::vector<std::string> settings = {"shadow_Mode=" + std::to_string(state.range(0))};
  if (largest) settings.insert(settings.end(), {"pass1=15", "pass2=15"});
  for (const std::string& setting : settings) {
    const auto parsed = ParseSetting(*classDesc, setting);
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
      state.SkipWithError(error->c_str());
      return;
    }
    ApplySettings(*shadowType, {&std::get<ParameterSetting>(parsed), 1});
  }
  LightRenderDesc lightDesc;
  ShadowGeneratorPtr generator(shadowType->CreateGenerator(nullptr, &lightDesc, 0));
  EmptyRenderGlobals scene;
  const RendContext rendContext;
  const Matrix3 lightToWorld;
  for (auto _ : state) {
    benchmark::DoNotOptimize(generator->Update(0, rendContext, &scene, lightToWorld));
  }
}

void BM_UpdateDefaults(benchmark::State& state) {
  TimeUpdate(state, false);
}
void BM_UpdateLargest(benchmark::State& state) {
  TimeUpdate(state, true);
}

}  // namespace

BENCHMARK(BM_UpdateDefaults)->DenseRange(0, 4)->ArgName("mode");
BENCHMARK(BM_UpdateLargest)->DenseRange(0, 4)->ArgName("mode");
