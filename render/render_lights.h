// The scene's lights during a render, each with its area shadow type and generator, made and
// driven as a host drives them: the shadow type from the module's class descriptor, its
// parameters set, a generator per light, Update per frame and UpdateForView per view, and
// FreeBuffers and DeleteThis at the end.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/render_objects.h"
#include "host/class_desc.h"
#include "host/interval.h"
#include "render/counting_engine.h"
#include "render/host_objects.h"
#include "scene/parameter_settings.h"
#include "scene/scene.h"

// The shadow parameters of the light's shadow type as the render sets them up, its settings then
// overrides, at time t, as SettingsText gives them. Throws std::runtime_error, naming the light,
// when the module cannot make the shadow type.
std::string LightShadowSettings(ClassDesc2& classDesc, const SceneLight& light,
                                std::span<const ParameterSetting> overrides, TimeValue t);

class RenderLight {
 public:
  // The light with a shadow type made from classDesc, the scene's settings applied to it, then
  // overrides (the command line's). Throws std::runtime_error, naming the light, when the module
  // cannot supply an object.
  RenderLight(ClassDesc2& classDesc, const SceneLight& light,
              std::span<const ParameterSetting> overrides);
  // The light with ownedShadowType as it is (null fails as the module's failure to make one);
  // throws as above.
  RenderLight(const SceneLight& light, ShadowTypePtr ownedShadowType);
  RenderLight(const RenderLight&) = delete;
  RenderLight& operator=(const RenderLight&) = delete;
  ~RenderLight();

  // The frame of globals at the host's time, seen through worldToCam. Throws std::runtime_error,
  // naming the light, when its generator cannot build its exclusion list and sample arrays.
  void Update(RenderGlobals& globals, const Matrix3& worldToCam, TimeValue time);
  // After the frame: throws std::runtime_error, naming the light, when its ray-trace engine
  // declined the frame's queries (it could not build the shadow scene), which left the light
  // unshadowed.
  void CheckShadowsTraced() const;

  AreaShadowGenerator& Generator() const { return *generator; }
  ShadowType& Shadow() const { return *shadowType; }
  // The light's point for samplers: its position, or the origin of its plane for a parallel one.
  Point3 SamplerPoint() const { return parallel ? Point3(0, 0, 0) : desc.position; }
  // The first pass's count, the fewest rays that a query traces; valid after Update.
  int SampleCount() const { return sampleCount; }

  // Camera space, valid after Update: the unit vector from p toward the light and the light's
  // share at p from its cone (1 outside spot lights).
  Point3 ToLight(const Point3& p) const;
  float Cone(const Point3& p) const;
  Color Colour() const { return colour; }

 private:
  // Throws std::runtime_error: the light's name, then what.
  [[noreturn]] void Fail(const std::string& what) const;

  std::string name;  // "lights[0] (point light)" or "key (point light)", for messages
  ShadowTypePtr shadowType;
  CountingEngine* engine = nullptr;  // owned by shadowType
  LightRenderDesc desc;              // the generator keeps a pointer to it
  std::unique_ptr<AreaShadowGenerator, DeleteThisDeleter> generator;
  Matrix3 lightToWorld;
  bool parallel;
  SceneLight::Kind kind;
  Color colour;
  float cosHotspot, cosFalloff;
  Point3 shineDirection{0, 0, -1};  // the light's -z axis, camera space
  int sampleCount = 1;
};
