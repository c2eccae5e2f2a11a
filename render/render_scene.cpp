#include "render/render_scene.h"

#include <chrono>
#include <memory>
#include <vector>

#include "render/camera.h"
#include "render/frame.h"

RenderResult RenderScene(ClassDesc2& classDesc, const EmbreeDevice& device, const Scene& scene,
                         const std::string& sceneName, const ShadowOverrides& overrides,
                         const RenderOptions& options) {
  Frame frame(scene);
  std::vector<std::unique_ptr<RenderLight>> lights;
  for (const SceneLight& light : scene.lights)
    lights.push_back(std::make_unique<RenderLight>(classDesc, light, sceneName, overrides));
  const Camera camera(scene.camera, options.width, options.height);

  const auto start = std::chrono::steady_clock::now();
  frame.SetView(camera.WorldToCam());
  for (const auto& light : lights)
    light->Update(frame, camera.WorldToCam());
  const ViewScene view(device, frame);
  RenderResult result;
  const RenderInputs inputs{frame, view, camera, lights, scene.ambient, scene.background};
  result.image = RenderFrame(inputs, options, result.stats);
  for (const auto& light : lights)
    light->CheckShadowsTraced();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
