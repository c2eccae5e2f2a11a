#include "tracer/shadow_rays.h"

#include <cstdint>

#include "tracer/embree_ray.h"

namespace {

// Embree hands the context back to the filter functions, so the per-ray state follows it.
struct OpaqueRay {
  OpaqueRay(const ItemView& items, ISectPacket& packet, const Point3& direction, ShadeContext& sc)
      : rules(items, packet, direction, sc) {
    rtcInitIntersectContext(&embree);
    embree.filter = OpaqueFilter;
  }
  static void OpaqueFilter(const RTCFilterFunctionNArguments* args);

  RTCIntersectContext embree;  // first
  BlockingRules rules;
};

struct CrossedFace {
  std::uint32_t geomId, primId;
};

// The record of crossed faces is left uninitialised: only its first `crossings` entries are read.
struct FilteredRay {
  FilteredRay(const ItemView& items, ISectPacket& packet, const Point3& direction, ShadeContext& sc)
      : rules(items, packet, direction, sc) {
    rtcInitIntersectContext(&embree);
    embree.filter = TransparentFilter;
  }
  static void TransparentFilter(const RTCFilterFunctionNArguments* args);

  RTCIntersectContext embree;  // first
  BlockingRules rules;
  Color filter{1, 1, 1};  // the product of the transparent faces crossed so far
  int crossings = 0;
  // Embree may call the filter more than once for a face: a tree that splits large faces keeps
  // one face in several leaves.
  CrossedFace crossed[kMaxTransparentCrossings];

  bool Crossed(std::uint32_t geomId, std::uint32_t primId) const {
    for (int i = 0; i < crossings; ++i) {
      if (crossed[i].geomId == geomId && crossed[i].primId == primId) return true;
    }
    return false;
  }
};

bool MakeRay(const engineShadowRay& ray, const ISectPacket& packet, RTCRay& out) {
  RaySpan span;
  if (!FindRaySpan(ray, packet, span)) return false;
  WriteEmbreeRay(ray, span.nearest, span.farthest, out);
  return true;
}

// Embree calls the filters with single rays (N = 1) from rtcOccluded1.
std::uint32_t HitGeomId(const RTCFilterFunctionNArguments* args) {
  return RTCHitN_geomID(args->hit, args->N, 0);
}

std::uint32_t HitPrimId(const RTCFilterFunctionNArguments* args) {
  return RTCHitN_primID(args->hit, args->N, 0);
}

Point3 HitNormal(const RTCFilterFunctionNArguments* args) {
  return Point3(RTCHitN_Ng_x(args->hit, args->N, 0), RTCHitN_Ng_y(args->hit, args->N, 0),
                RTCHitN_Ng_z(args->hit, args->N, 0));
}

void OpaqueRay::OpaqueFilter(const RTCFilterFunctionNArguments* args) {
  auto* ray = reinterpret_cast<OpaqueRay*>(args->context);
  if (!ray->rules.MayBlock(HitGeomId(args), HitPrimId(args), HitNormal(args))) args->valid[0] = 0;
}

// A transparent face is recorded and passed; an opaque face, or one crossing too many, is kept
// as the hit that ends the ray.
void FilteredRay::TransparentFilter(const RTCFilterFunctionNArguments* args) {
  auto* ray = reinterpret_cast<FilteredRay*>(args->context);
  const std::uint32_t geomId = HitGeomId(args);
  const std::uint32_t primId = HitPrimId(args);
  const bool passes = !ray->rules.MayBlock(geomId, primId, HitNormal(args));
  if (passes || ray->Crossed(geomId, primId)) {
    args->valid[0] = 0;
    return;
  }
  const MaterialFilter* material = ray->rules.Items().Item(geomId)->TransparentFilter(primId);
  if (material == nullptr || ray->crossings == kMaxTransparentCrossings) return;
  args->valid[0] = 0;
  ray->crossed[ray->crossings++] = {geomId, primId};
  ray->filter = Color(ray->filter.r * material->filter.r, ray->filter.g * material->filter.g,
                      ray->filter.b * material->filter.b);
}

}  // namespace

bool TraceOpaque(const TraceScene& scene, const engineShadowRay& ray, ISectPacket& packet,
                 ShadeContext& sc) {
  RTCRay embreeRay;
  if (!MakeRay(ray, packet, embreeRay)) return false;
  OpaqueRay context(scene.Items(), packet, ray.direction, sc);
  rtcOccluded1(scene.Handle(), &context.embree, &embreeRay);
  return embreeRay.tfar < 0.0f;
}

bool TraceFiltered(const TraceScene& scene, const engineShadowRay& ray, ISectPacket& packet,
                   ShadeContext& sc, Color& filter) {
  RTCRay embreeRay;
  if (!MakeRay(ray, packet, embreeRay)) return false;
  FilteredRay context(scene.Items(), packet, ray.direction, sc);
  rtcOccluded1(scene.Handle(), &context.embree, &embreeRay);
  if (embreeRay.tfar < 0.0f) {
    filter = Color(0, 0, 0);
    return true;
  }
  if (context.crossings == 0) return false;
  filter = context.filter;
  return true;
}
