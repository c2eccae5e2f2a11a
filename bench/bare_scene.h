// Bare Embree, for the engine's benchmarks to be measured against: the camera-space triangles of
// a frame's render items in a scene of Embree's own, built with the engine's build quality, and
// traced by rtcOccluded1 without filter functions, or with one that applies the one-sided rule
// alone, the least that a filter must do for the engine's default rules.
#pragma once

#include <embree3/rtcore.h>

#include <cstdint>

#include "engine/render_objects.h"
#include "tracer/embree_ray.h"
#include "tracer/trace_scene.h"

class BareScene {
 public:
  explicit BareScene(RenderGlobals& globals)
      : device(rtcNewDevice(nullptr)), scene(rtcNewScene(device)) {
    rtcSetSceneBuildQuality(scene, kSceneBuildQuality);
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
    for (int index = 0; index < globals.InstanceCount(); ++index)
      Add(*globals.GetInstance(index));
    rtcCommitScene(scene);
  }
  BareScene(const BareScene&) = delete;
  BareScene& operator=(const BareScene&) = delete;
  ~BareScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }

  // Whether a face meets the ray within [nearest, farthest]. The ray is written as the engine
  // writes its own, so that a ratio to bare Embree does not hold the cost of writing it one way
  // or another.
  bool Occluded(const engineShadowRay& shadowRay, float nearest, float farthest) const {
    RTCRay ray;
    WriteEmbreeRay(shadowRay, nearest, farthest, ray);
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcOccluded1(scene, &context, &ray);
    return ray.tfar < 0.0f;
  }

  // Occluded, but a face stops the ray only when the light sees its front.
  bool OccludedOneSided(const engineShadowRay& shadowRay, float nearest, float farthest) const {
    RTCRay ray;
    WriteEmbreeRay(shadowRay, nearest, farthest, ray);
    OneSidedContext context{{}, shadowRay.direction};
    rtcInitIntersectContext(&context.embree);
    context.embree.filter = PassBackFaces;
    rtcOccluded1(scene, &context.embree, &ray);
    return ray.tfar < 0.0f;
  }

 private:
  struct OneSidedContext {
    RTCIntersectContext embree;  // first: Embree hands it back to the filter
    Point3 direction;
  };

  static void PassBackFaces(const RTCFilterFunctionNArguments* args) {
    const Point3& d = reinterpret_cast<const OneSidedContext*>(args->context)->direction;
    const Point3 ng(RTCHitN_Ng_x(args->hit, args->N, 0), RTCHitN_Ng_y(args->hit, args->N, 0),
                    RTCHitN_Ng_z(args->hit, args->N, 0));
    if (Dot(ng, d) >= 0.0f) args->valid[0] = 0;
  }

  void Add(RenderItem& item) {
    const Mesh& mesh = *item.mesh;
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                          RTC_FORMAT_FLOAT3, 12, mesh.numVerts));
    auto* i = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, mesh.numFaces));
    for (int k = 0; k < mesh.numVerts; ++k) {
      const Point3 p = mesh.verts[k] * item.objToCam;
      v[3 * k] = p.x, v[3 * k + 1] = p.y, v[3 * k + 2] = p.z;
    }
    for (int k = 0; k < mesh.numFaces; ++k) {
      for (int c = 0; c < 3; ++c)
        i[3 * k + c] = mesh.faces[k].v[c];
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
  }

  RTCDevice device;
  RTCScene scene;
};
