/*
 * Sets up one scene light for rendering: a shadow type with its settings, a counting ray-trace
 * engine and a shadow generator, created in that order. Update must run before the light is used
 * for a view, since it moves the light's position and direction into camera space and refreshes
 * the generator. ToLight and Cone read those values, so their points must be in camera space too.
 */
#include "render/render_lights.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "host/point3.h"

namespace {

// Bit of CreateGenerator's flags: the light's rays are parallel.
constexpr std::uint32_t kParallelLight = 2;

// The light's -z axis toward the target, its y axis taken from up.
Matrix3 LightToWorld(const SceneLight& light) {
  // Points from the target back to the light, so that the light shines along -z. The position must
  // differ from the target, and up must not be parallel to this axis, or there is no direction to
  // normalize.
  const Point3 z = Normalize(light.position - light.target);
  const Point3 x = Normalize(Cross(light.up, z));
  return Matrix3(x, Cross(z, x), z, light.position);
}

float HalfAngleCosine(float degrees) {
  // Dividing by 360 halves the full cone angle and converts it to radians at once: 60 degrees
  // gives cos 30, about 0.866.
  return static_cast<float>(std::cos(degrees * std::numbers::pi / 360));
}

// Null when the module could not create one.
AreaShadowGenerator* CreateAreaGenerator(ShadowType& shadowType, LightRenderDesc& desc,
                                         bool parallel) {
  auto* area =
      static_cast<IAreaShadowType*>(shadowType.GetInterface(AREA_SHADOW_TYPE_INTERFACE_ID));
  if (area == nullptr) throw std::runtime_error("the shadow type offers no area generators");
  return area->CreateAreaGenerator(nullptr, &desc, parallel ? kParallelLight : 0);
}

// A new shadow type with the light's settings, then overrides; null when the module could not
// make one.
ShadowTypePtr SetUpShadowType(ClassDesc2& classDesc, const SceneLight& light,
                              std::span<const ParameterSetting> overrides) {
  ShadowTypePtr shadowType(classDesc.CreateShadowType(0));
  if (shadowType) {
    ApplySettings(*shadowType, light.shadow);
    // Applied last, so an override replaces the scene's value for the same parameter.
    ApplySettings(*shadowType, overrides);
  }
  return shadowType;
}

}  // namespace

std::string LightShadowSettings(ClassDesc2& classDesc, const SceneLight& light,
                                std::span<const ParameterSetting> overrides, TimeValue t) {
  // This shadow type serves only to read the settings back and is released on return.
  const ShadowTypePtr shadowType = SetUpShadowType(classDesc, light, overrides);
  if (!shadowType)
    throw std::runtime_error(light.Label() + ": the module could not create its shadow type");
  return SettingsText(classDesc, *shadowType, t);
}

RenderLight::RenderLight(ClassDesc2& classDesc, const SceneLight& light,
                         std::span<const ParameterSetting> overrides)
    : RenderLight(light, SetUpShadowType(classDesc, light, overrides)) {}

RenderLight::RenderLight(const SceneLight& light, ShadowTypePtr ownedShadowType)
    : name(light.Label() + " (" + kLightKindNames[static_cast<int>(light.kind)] + " light)"),
      shadowType(std::move(ownedShadowType)),
      lightToWorld(LightToWorld(light)),
      parallel(light.kind == SceneLight::Kind::directional),
      kind(light.kind),
      colour(light.color.r * light.intensity, light.color.g * light.intensity,
             light.color.b * light.intensity),
      cosHotspot(HalfAngleCosine(light.hotspotDegrees)),
      cosFalloff(HalfAngleCosine(light.falloffDegrees)) {
  // The shadow type may arrive null from SetUpShadowType, so it is checked before Install
  // dereferences it.
  if (!shadowType) Fail("the module could not create its shadow type");
  // Installed before the generator is created, so the generator comes from a shadow type that
  // already has this engine.
  engine = CountingEngine::Install(*shadowType);
  if (engine == nullptr) Fail("its shadow type has no ray-trace engine");
  generator.reset(CreateAreaGenerator(*shadowType, desc, parallel));
  if (!generator) Fail("the module could not create its shadow generator");
}

RenderLight::~RenderLight() {
  // The body runs before the members are destroyed, so the buffers are freed while the generator
  // still exists.
  if (generator) generator->FreeBuffers();
}

void RenderLight::Update(RenderGlobals& globals, const Matrix3& worldToCam, TimeValue time) {
  // The generator was given the address of desc, so the new position is in place before its Update
  // is called.
  desc.position = lightToWorld.GetTrans() * worldToCam;
  // Row 2 is the z axis, and its negative is the way the light shines. VectorTransform leaves out
  // the camera's translation, which must not affect a direction.
  shineDirection = Normalize(VectorTransform(-lightToWorld.GetRow(2), worldToCam));
  if (!generator->Update(time, RendContext(), &globals, lightToWorld))
    Fail("its shadow generator could not build its exclusion list and sample arrays");
  generator->UpdateForView(worldToCam);
  sampleCount = generator->SampleCount();
}

void RenderLight::CheckShadowsTraced() const {
  if (engine->Declined()) Fail("the ray-trace engine could not build its shadow scene");
}

void RenderLight::Fail(const std::string& what) const {
  throw std::runtime_error(name + ": " + what);
}

Point3 RenderLight::ToLight(const Point3& p) const {
  // Parallel rays give the same direction for any p; otherwise it runs from p to the light's
  // position.
  return parallel ? -shineDirection : Normalize(desc.position - p);
}

// Full light within the hotspot, none beyond the falloff, a smooth step between.
float RenderLight::Cone(const Point3& p) const {
  if (kind != SceneLight::Kind::spot) return 1;
  // The cosine of the angle off the axis: it shrinks as the angle grows, so "inside the hotspot"
  // is c >= cosHotspot.
  const float c = Dot(Normalize(p - desc.position), shineDirection);
  if (c >= cosHotspot) return 1;
  if (c <= cosFalloff) return 0;
  // When hotspot and falloff are equal, one of the two returns above has been taken, so the
  // divisor is not zero here. With cosines 0.9 and 0.7, c = 0.75 gives s = 0.25 and a result of
  // about 0.156.
  const float s = (c - cosFalloff) / (cosHotspot - cosFalloff);
  return s * s * (3 - 2 * s);
}
