// The renderer's two ways into a generator, the direct query and the per-context sampler, and
// the dispatch both end in: a single ray (Simple mode, or a sampler without antialiasing) or
// the area sampling, opaque or transparent.
#include <new>

#include "shadowgen/area_shadow_params.h"
#include "shadowgen/vantor_shadow_gen.h"

// The sampler's layout is the renderer's allocation: kSamplerSize bytes, fields in this order.
static_assert(sizeof(VantorShadowGen::Sampler) == kSamplerSize);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(VantorShadowGen::Sampler, generator) == 8);
static_assert(offsetof(VantorShadowGen::Sampler, info) == 16);
static_assert(offsetof(VantorShadowGen::Sampler, packet) == 104);
static_assert(offsetof(VantorShadowGen::Sampler, queryMode) == 256);
#pragma GCC diagnostic pop

namespace {

// Renderer commands sent after every query: whether it wants the single ray traced once more,
// and how it is told of that ray's contribution.
constexpr int kShadeCommandQueryExtraRay = 0x3001;
constexpr int kShadeCommandRayContribution = 0x4000;

}  // namespace

void VantorShadowGen::PreparePacket(ISectPacket& packet, ShadeContext& sc) const {
  packet.faceIndex = sc.FaceIndex();
  packet.instanceIndex = sc.InstanceIndex();
  packet.rayKind = 1;
  packet.castersOnly = 1;
  packet.coplanarLimit = coplanarThreshold;
  packet.twoSidedFlag = shadowType->twoSided != 0 ? 1 : 0;
}

float VantorShadowGen::ShadowQuery(ShadeContext& sc, const Point3&, Color& colour) {
  // Without an engine (its reference cleared by the host) no ray can be traced: full light.
  VantorEngine* engine = shadowType->rayEngine;
  if (engine == nullptr || !engine->ShadowQueryEnabled()) return 1.0f;
  engine->BeginShadowQuery(sc);
  IntersectionInfo info;
  ISectPacket packet(&info, nullptr, &sc, 0.0f);
  PreparePacket(packet, sc);
  const Point3 lightPoint = isParallel ? Point3(0, 0, 0) : lightDesc->position;
  return ShadeShadow(sc, packet, lightPoint, mode, colour);
}

AreaShadowSampler* VantorShadowGen::InitializeSampler(void* memory, ShadeContext& sc,
                                                      bool antialias) {
  VantorEngine* engine = shadowType->rayEngine;
  if (engine == nullptr || !engine->ShadowQueryEnabled()) return nullptr;
  engine->BeginShadowQuery(sc);
  if (memory == nullptr) return nullptr;
  return ::new (memory) Sampler(this, sc, antialias ? mode : Simple);
}

VantorShadowGen::Sampler::Sampler(VantorShadowGen* generator, ShadeContext& sc, int queryMode)
    : generator(generator), packet(&info, nullptr, &sc, 0.0f), queryMode(queryMode) {
  generator->PreparePacket(packet, sc);
}

float VantorShadowGen::Sampler::SampleShadow(ShadeContext& sc, const Point3& lightPoint,
                                             const Point3&, Color& colour) {
  return generator->ShadeShadow(sc, packet, lightPoint, queryMode, colour);
}

float VantorShadowGen::ShadeShadow(ShadeContext& sc, ISectPacket& packet, const Point3& lightPoint,
                                   int m, Color& colour) const {
  float attenuation;
  if (transparentShadows) {
    attenuation =
        m < 1 ? TraceSingleFiltered(sc, packet, lightPoint, colour)
              : SampleTransparentArea(sc, packet, colour, SuppressSecondPass(sc) ? 0 : pass2Count);
  } else {
    attenuation = m == Simple
                      ? TraceSingleOpaque(sc, packet, lightPoint)
                      : SampleOpaqueArea(sc, packet, SuppressSecondPass(sc) ? 0 : pass2Count);
  }
  if (sc.ShadeCommand(kShadeCommandQueryExtraRay, 0, 0, 0)) {
    float contribution = 0.0f;
    sc.ShadeCommand(kShadeCommandRayContribution, reinterpret_cast<std::intptr_t>(&contribution), 0,
                    0);
    TraceSingleOpaque(sc, packet, lightPoint);
  }
  return attenuation;
}

// A parallel light's ray starts on the light's plane straight above the shaded point; any other
// light's ray starts at the light point.
engineShadowRay VantorShadowGen::BuildSingleRay(ShadeContext& sc, ISectPacket& packet,
                                                const Point3& lightPoint) const {
  const Point3 p = sc.ShadedPoint();
  Point3 origin, direction;
  if (isParallel) {
    direction = lightDirection;
    Point3 q = p * camToLight;
    q.z = lightPoint.z;
    origin = q * lightToCam;
  } else {
    origin = lightPoint;
    direction = Normalize(p - origin);
  }
  packet.rayOrigin = origin;
  packet.rayDirection = direction;
  packet.segmentLength = Length(origin - sc.ShadedPoint());
  packet.limitDistance = packet.segmentLength - rayBias;
  return {origin, direction};
}

float VantorShadowGen::TraceSingleOpaque(ShadeContext& sc, ISectPacket& packet,
                                         const Point3& lightPoint) const {
  const engineShadowRay ray = BuildSingleRay(sc, packet, lightPoint);
  return shadowType->rayEngine->TraceShadowRay(ray, sc, packet, 1) ? 0.0f : 1.0f;
}

float VantorShadowGen::TraceSingleFiltered(ShadeContext& sc, ISectPacket& packet,
                                           const Point3& lightPoint, Color& colour) const {
  const engineShadowRay ray = BuildSingleRay(sc, packet, lightPoint);
  Color filter(1, 1, 1);
  if (!shadowType->rayEngine->TraceShadowRayFiltered(ray, filter, sc, packet, 1)) return 1.0f;
  const float mean = (filter.g + filter.b + filter.r) * 0.33333334f;
  if (mean == 0.0f) return 0.0f;
  // mean times the new colour is the filter applied to the old one, channel by channel.
  colour.r = (1.0f / mean * filter.r) * colour.r;
  colour.g = (1.0f / mean * filter.g) * colour.g;
  colour.b = (1.0f / mean * filter.b) * colour.b;
  return mean;
}

bool VantorShadowGen::SuppressSecondPass(ShadeContext& sc) const {
  if (suppressMatAA && sc.InstanceIndex() >= 0 && sc.renderGlobals != nullptr) {
    const int flags = ShadedMaterialFlags(sc);
    if ((flags & materialSupersampled) &&
        (!(flags & supersampleConditional) || SupersampleCondition(*sc.renderGlobals))) {
      return true;
    }
  }
  return suppressReflAA && sc.reflectionLevel > 0;
}

int VantorShadowGen::ShadedMaterialFlags(ShadeContext& sc) const {
  RenderGlobals& globals = *sc.renderGlobals;
  const int instance = sc.InstanceIndex();
  if (instance >= globals.InstanceCount()) return 0;
  RenderItem* item = globals.GetInstance(instance);
  if (item == nullptr || item->mesh == nullptr || item->mesh->faces == nullptr) return 0;
  const int face = sc.FaceIndex();
  if (face < 0 || face >= item->mesh->numFaces) return 0;
  return item->MaterialFlags(item->mesh->faces[face].materialId, face);
}
