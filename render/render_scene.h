// One frame of a scene, from its lights' shadow types to their generators' release: what the
// render command, the contact sheet and the lab each render.
#pragma once

#include <span>
#include <vector>

#include "host/class_desc.h"
#include "render/host_objects.h"
#include "render/renderer.h"
#include "render/view_scene.h"
#include "scene/parameter_settings.h"
#include "scene/scene.h"

struct RenderResult {
  RenderedImage image;
  RenderStats stats;
  double seconds = 0;
};

// Each light's shadow type made from classDesc with the light's settings, then the overrides at
// its index (the command line's for that light), one list per light. Throws as RenderLight and
// RenderFrame do.
RenderResult RenderScene(ClassDesc2& classDesc, const EmbreeDevice& device, const Scene& scene,
                         std::span<const std::vector<ParameterSetting>> overrides,
                         const RenderOptions& options);

// Each light with the shadow type of shadowTypes at its index, as it is: the lab's clones of its
// own. Throws as RenderLight and RenderFrame do.
RenderResult RenderScene(const EmbreeDevice& device, const Scene& scene,
                         std::vector<ShadowTypePtr> shadowTypes, const RenderOptions& options);
