/*
 * Renders one frame from start to finish and times it. Both public overloads differ only in how a
 * light gets its shadow type, so each passes a callback to one shared routine. That routine builds
 * the frame and lights, updates every light for the camera's view, traces the image, and then asks
 * each light whether its shadows were traced.
 */
#include "render/render_scene.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "render/camera.h"
#include "render/frame.h"
#include "render/render_lights.h"

namespace {

// The render's light for the scene's light at index i.
using MakeLight =
    std::function<std::unique_ptr<RenderLight>(const SceneLight& light, std::size_t i)>;

// The frame with a light made by makeLight for each of the scene's lights.
RenderResult RenderLights(const EmbreeDevice& device, const Scene& scene,
                          const MakeLight& makeLight, const RenderOptions& options) {
  Frame frame(scene);
  // Declared after frame, so the lights are destroyed before it, also when something below throws.
  std::vector<std::unique_ptr<RenderLight>> lights;
  for (std::size_t i = 0; i < scene.lights.size(); ++i)
    lights.push_back(makeLight(scene.lights[i], i));
  const Camera camera(scene.camera, options.width, options.height);

  // The time covers the light updates and the building of the view scene, but not the making of
  // the lights.
  const auto start = std::chrono::steady_clock::now();
  frame.SetView(camera.WorldToCam());
  for (const auto& light : lights)
    light->Update(frame, camera.WorldToCam(), options.time);
  const ViewScene view(device, frame);
  RenderResult result;
  const RenderInputs inputs{frame, view, camera, lights, scene.ambient, scene.background};
  result.image = RenderFrame(inputs, options, result.stats);
  // Only known once the queries have run; a throw here discards the finished image.
  for (const auto& light : lights)
    light->CheckShadowsTraced();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

}  // namespace

RenderResult RenderScene(ClassDesc2& classDesc, const EmbreeDevice& device, const Scene& scene,
                         std::span<const std::vector<ParameterSetting>> overrides,
                         const RenderOptions& options) {
  // Checked up front because indexing a span has no bounds check.
  if (overrides.size() != scene.lights.size())
    throw std::invalid_argument("the overrides are not one list per light");
  return RenderLights(
      device, scene,
      [&](const SceneLight& light, std::size_t i) {
        return std::make_unique<RenderLight>(classDesc, light, overrides[i]);
      },
      options);
}

RenderResult RenderScene(const EmbreeDevice& device, const Scene& scene,
                         std::vector<ShadowTypePtr> shadowTypes, const RenderOptions& options) {
  return RenderLights(
      device, scene,
      [&](const SceneLight& light, std::size_t i) {
        // Each index is visited once, so no shadow type is moved from twice; at() throws
        // std::out_of_range when there are fewer shadow types than lights.
        return std::make_unique<RenderLight>(light, std::move(shadowTypes.at(i)));
      },
      options);
}
