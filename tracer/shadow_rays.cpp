#include "tracer/shadow_rays.h"

#include <cstdint>

#include "tracer/embree_ray.h"

namespace {

// The face that a hit names: in the frame's scene its primitive id, in a culled scene the face
// that its primitive id stands for.
struct SceneFaces {
  std::uint32_t operator()(std::uint32_t, std::uint32_t prim) const { return prim; }
};
struct CulledFaces {
  const CulledScene* culled;
  std::uint32_t operator()(std::uint32_t item, std::uint32_t prim) const {
    return culled->Face(item, prim);
  }
};

// Embree hands the context back to the filter functions, so the per-ray state follows it.
template <typename Faces>
struct OpaqueRay {
  OpaqueRay(const ItemView& items, ISectPacket& packet, const Point3& direction, ShadeContext& sc,
            Faces faces)
      : rules(items, packet, direction, sc), faces(faces) {
    rtcInitIntersectContext(&embree);
    embree.filter = OpaqueFilter;
  }
  static void OpaqueFilter(const RTCFilterFunctionNArguments* args);

  RTCIntersectContext embree;  // first
  BlockingRules rules;
  Faces faces;
};

struct CrossedFace {
  std::uint32_t item, face;
};

// The record of crossed faces is left uninitialised: only its first `crossings` entries are read.
template <typename Faces>
struct FilteredRay {
  FilteredRay(const ItemView& items, ISectPacket& packet, const Point3& direction, ShadeContext& sc,
              Faces faces)
      : rules(items, packet, direction, sc), faces(faces) {
    rtcInitIntersectContext(&embree);
    embree.filter = TransparentFilter;
  }
  static void TransparentFilter(const RTCFilterFunctionNArguments* args);

  RTCIntersectContext embree;  // first
  BlockingRules rules;
  Faces faces;
  Color filter{1, 1, 1};  // the product of the transparent faces crossed so far
  int crossings = 0;
  // Embree may call the filter more than once for a face: a tree that splits large faces keeps
  // one face in several leaves.
  CrossedFace crossed[kMaxTransparentCrossings];

  bool Crossed(std::uint32_t item, std::uint32_t face) const {
    for (int i = 0; i < crossings; ++i) {
      if (crossed[i].item == item && crossed[i].face == face) return true;
    }
    return false;
  }
};

// Every shadow ray takes the steps from here to the two calls below; GCC left them out of line
// (a call each, and its spills, on every ray), so they are forced inline.
[[gnu::always_inline]] inline bool MakeRay(const engineShadowRay& ray, const ISectPacket& packet,
                                           RTCRay& out) {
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

template <typename Faces>
void OpaqueRay<Faces>::OpaqueFilter(const RTCFilterFunctionNArguments* args) {
  auto* ray = reinterpret_cast<OpaqueRay*>(args->context);
  const std::uint32_t item = HitGeomId(args);
  if (!ray->rules.MayBlock(item, ray->faces(item, HitPrimId(args)), HitNormal(args)))
    args->valid[0] = 0;
}

// A transparent face is recorded and passed; an opaque face, or one crossing too many, is kept
// as the hit that ends the ray.
template <typename Faces>
void FilteredRay<Faces>::TransparentFilter(const RTCFilterFunctionNArguments* args) {
  auto* ray = reinterpret_cast<FilteredRay*>(args->context);
  const std::uint32_t item = HitGeomId(args);
  const std::uint32_t face = ray->faces(item, HitPrimId(args));
  const bool passes = !ray->rules.MayBlock(item, face, HitNormal(args));
  if (passes || ray->Crossed(item, face)) {
    args->valid[0] = 0;
    return;
  }
  const MaterialFilter* material = ray->rules.Items().Item(item)->TransparentFilter(face);
  if (material == nullptr || ray->crossings == kMaxTransparentCrossings) return;
  args->valid[0] = 0;
  ray->crossed[ray->crossings++] = {item, face};
  ray->filter = Color(ray->filter.r * material->filter.r, ray->filter.g * material->filter.g,
                      ray->filter.b * material->filter.b);
}

// Whether a face of scene, the frame's or a culled one, blocks the ray; embreeRay is spent. The
// items are read from the frame's scene where the rules are made, not passed in: a copy on the
// stack, written in parts, would stall their load as a whole.
template <typename Faces>
[[gnu::always_inline]] inline bool Occluded(RTCScene scene, Faces faces, const TraceScene& frame,
                                            const engineShadowRay& ray, ISectPacket& packet,
                                            ShadeContext& sc, RTCRay& embreeRay) {
  OpaqueRay<Faces> context(frame.Items(), packet, ray.direction, sc, faces);
  rtcOccluded1(scene, &context.embree, &embreeRay);
  return embreeRay.tfar < 0.0f;
}

// TraceFiltered's answer in scene (the frame's or a culled one): -1 when the ray is blocked, else
// the number of transparent faces crossed, with their product of filters in filter when there are
// any; embreeRay is spent.
template <typename Faces>
[[gnu::always_inline]] inline int Crossings(RTCScene scene, Faces faces, const TraceScene& frame,
                                            const engineShadowRay& ray, ISectPacket& packet,
                                            ShadeContext& sc, RTCRay& embreeRay, Color& filter) {
  FilteredRay<Faces> context(frame.Items(), packet, ray.direction, sc, faces);
  rtcOccluded1(scene, &context.embree, &embreeRay);
  if (embreeRay.tfar < 0.0f) return -1;
  if (context.crossings > 0) filter = context.filter;
  return context.crossings;
}

// The culled scene for the ray, when it is one-sided and within the reach of the culling.
[[gnu::always_inline]] inline const CulledScene* CulledFor(const TraceScene& scene,
                                                           CullingLearner& culling,
                                                           const engineShadowRay& ray,
                                                           const ISectPacket& packet,
                                                           const RTCRay& embreeRay) {
  return packet.twoSidedFlag == 0 ? culling.For(scene, ray, embreeRay.tfar) : nullptr;
}

// TraceFiltered's answer from that of Crossings.
bool Answer(int crossings, Color& filter) {
  if (crossings < 0) filter = Color(0, 0, 0);
  return crossings != 0;
}

}  // namespace

bool TraceOpaque(const TraceScene& scene, CullingLearner& culling, const engineShadowRay& ray,
                 ISectPacket& packet, ShadeContext& sc) {
  RTCRay embreeRay;
  if (!MakeRay(ray, packet, embreeRay)) return false;
  const CulledScene* culled = CulledFor(scene, culling, ray, packet, embreeRay);
  if (culled == nullptr)
    return Occluded(scene.Handle(), SceneFaces{}, scene, ray, packet, sc, embreeRay);
  return Occluded(culled->Handle(), CulledFaces{culled}, scene, ray, packet, sc, embreeRay);
}

// The product of one or two filters is the same in any order; a ray that crosses more in the
// culled scene is traced again in the frame's scene, whose order of crossing is the answer's.
bool TraceFiltered(const TraceScene& scene, CullingLearner& culling, const engineShadowRay& ray,
                   ISectPacket& packet, ShadeContext& sc, Color& filter) {
  RTCRay embreeRay;
  if (!MakeRay(ray, packet, embreeRay)) return false;
  const CulledScene* culled = CulledFor(scene, culling, ray, packet, embreeRay);
  if (culled != nullptr) {
    Color crossed;
    const int crossings = Crossings(culled->Handle(), CulledFaces{culled}, scene, ray, packet, sc,
                                    embreeRay, crossed);
    if (crossings <= 2) {
      if (crossings > 0) filter = crossed;
      return Answer(crossings, filter);
    }
    MakeRay(ray, packet, embreeRay);
  }
  return Answer(Crossings(scene.Handle(), SceneFaces{}, scene, ray, packet, sc, embreeRay, filter),
                filter);
}
