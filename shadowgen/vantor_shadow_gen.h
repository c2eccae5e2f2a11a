// The area shadow generator: what one light's shadow queries need during one render. The
// renderer updates it per frame (a snapshot of the parameters, the exclusion list and the
// sample patterns) and per view (the camera-to-light transforms).
#pragma once

#include <cstdint>

#include "engine/render_objects.h"
#include "engine/vantor_engine.h"
#include "host/color.h"
#include "host/excl_list.h"
#include "host/matrix3.h"
#include "host/shadow_bases.h"
#include "shadowgen/area_ray_setup.h"
#include "shadowgen/shadow_mode.h"
#include "shadowgen/vantor_shadow_type_state.h"

// Bytes that the renderer provides for one sampler.
inline constexpr int kSamplerSize = 264;

// Creation flag of a light whose rays are parallel.
inline constexpr std::uint32_t kParallelLightFlag = 2;

class VantorShadowGen : public AreaShadowGenerator {
 public:
  // The light object is not kept; of the flags only kParallelLightFlag is used.
  VantorShadowGen(VantorShadowTypeState* shadowType, LightObject* light, LightRenderDesc* lightDesc,
                  std::uint32_t flags);
  // Releases the sample arrays, then the exclusion list's storage.
  ~VantorShadowGen() override { FreeBuffers(); }

  // ShadowGenerator.
  //
  // 0 when the exclusion list or the sample arrays could not be had; without the arrays the
  // area queries answer with the one ray from the light's centre. 0 also when the shadow type
  // has lost a reference: a missing block gives its defaults, and without an engine every query
  // answers full light.
  int Update(TimeValue t, const RendContext& rendContext, RenderGlobals* globals,
             const Matrix3& lightToWorld) override;
  int UpdateForView(const Matrix3& worldToCam) override;
  void FreeBuffers() override;
  void DeleteThis() override;

  float ShadowQuery(ShadeContext& sc, const Point3& normal, Color& colour) override;

  // AreaShadowGenerator.
  int SamplerSize() override { return kSamplerSize; }
  AreaShadowSampler* InitializeSampler(void* memory, ShadeContext& sc, bool antialias) override;
  // The rays of the first pass; 1 in the Simple mode and where the first pass is empty, which the
  // Simple mode's ray then answers.
  int SampleCount() override { return mode <= Simple || pass1Count < 1 ? 1 : pass1Count; }

  // The answerer of one shading context: its packet is built, and the engine readied, once.
  class Sampler : public AreaShadowSampler {
   public:
    Sampler(VantorShadowGen* generator, ShadeContext& sc, int queryMode);
    float SampleShadow(ShadeContext& sc, const Point3& lightPoint, const Point3& normal,
                       Color& colour) override;

    VantorShadowGen* generator;  // the generator that built it (not owned)
    IntersectionInfo info;       // the hit record of packet
    ISectPacket packet;          // reused, and overwritten, by every query
    int queryMode;               // the generator's mode if built with antialiasing, else 0
  };

  // Queries. They only read the generator, so queries on different shading contexts, each
  // with its own packet, may run at once.
  //
  // Picks the single ray or the area sampling, opaque or transparent, for mode m.
  float ShadeShadow(ShadeContext& sc, ISectPacket& packet, const Point3& lightPoint, int m,
                    Color& colour) const;
  // One ray from lightPoint: 1 when unblocked, 0 when blocked.
  float TraceSingleOpaque(ShadeContext& sc, ISectPacket& packet, const Point3& lightPoint) const;
  // One ray through transparent surfaces: their mean transmission, with colour taking the hue.
  float TraceSingleFiltered(ShadeContext& sc, ISectPacket& packet, const Point3& lightPoint,
                            Color& colour) const;
  // Whether the renderer already antialiases this point (a supersampled material, or a
  // reflection), so that the second pass can be left out.
  bool SuppressSecondPass(ShadeContext& sc) const;
  // Two-pass adaptive sampling of the light shape: the unblocked fraction of the rays traced.
  float SampleOpaqueArea(ShadeContext& sc, ISectPacket& packet, int secondPassCount) const;
  // The same through transparent surfaces: the mean grey level, with colour taking the hue.
  float SampleTransparentArea(ShadeContext& sc, ISectPacket& packet, Color& colour,
                              int secondPassCount) const;

  // Sample patterns, rebuilt by every Update.
  //
  // Allocates the six sample arrays with one capacity, releasing the old ones first. When one
  // cannot be had, none is kept, every count is 0 and the answer is false.
  bool AllocSampleBuffers(int capacity);
  void BuildPlanarSamples();  // Rectangle and Disc
  void BuildVolumeSamples();  // Simple, Box and Sphere
  // Drops the samples outside the radius lightWidth, for Disc and Sphere only.
  void TrimSamplesToRadius();
  // A random light-space offset that shrinks as level grows; zero, drawing nothing, when jitter
  // is off.
  Point3 JitterOffset(int level) const;

  // The area rays one at a time: the readable construction, which the batches of the sampling
  // (area_ray_batch.h) follow to the bit.
  //
  // What an area query asks of its shading context, once: the shaded point P (camera space)
  // and in light space, and the two receiver directions.
  struct Receiver {
    Point3 point, lightSpacePoint, directionU, directionV;
  };
  Receiver FetchReceiver(ShadeContext& sc) const;
  // The ray from sample point p + jitter toward the receiving point offset by (u, v), stored
  // in the packet.
  engineShadowRay BuildAreaRay(ISectPacket& packet, const Receiver& receiver, const Point3& p,
                               const Point3& jitter, float u, float v) const;
  // The second pass's jitter: JitterOffset's distribution in its own order of operations, at
  // the first pass's level for a parallel light.
  Point3 SecondPassJitter() const;

  // The shadow type that created the generator (not owned).
  VantorShadowTypeState* shadowType;

  // Transforms, set by Update and UpdateForView.
  Matrix3 lightToWorld;
  Matrix3 worldToLight;
  Matrix3 lightToCam;
  Matrix3 camToLight;

  // Nodes that cast no shadow from this light; the engine keeps a pointer to it.
  ExclList exclusionList;

  // Snapshot of the parameters, taken by Update.
  int mode = Simple;     // ShadowMode
  int pass1Density = 0;  // pass1 clamped to 1..15, scaled for Disc and Sphere
  int pass2Density = 0;  // pass2, treated the same way

  // The sample set: positions in light space and the receiver offset coefficients. All six
  // arrays exist together or none does (pass1Points null).
  int pass2Count = 0;
  int pass1Count = 0;
  int sampleCount = 0;            // pass1Count + pass2Count
  Point3* pass1Points = nullptr;  // host heap
  Point3* pass2Points = nullptr;  // host heap
  float* pass1SpreadU = nullptr;  // ordinary heap (host/crt_heap.h), like the three below
  float* pass1SpreadV = nullptr;
  float* pass2SpreadU = nullptr;
  float* pass2SpreadV = nullptr;

  float spreadRadius = 0.0f;  // half of blur
  float rayBias = 0.0f;
  float lightWidth = 0.0f;
  float lightLength = 0.0f;
  float lightHeight = 0.0f;
  float jitterAmount = 0.0f;
  float coplanarThreshold = 0.0f;
  int transparentShadows = 0;
  int skipCoplanar = 0;
  int suppressMatAA = 0;
  int suppressReflAA = 0;
  int isParallel;                  // non-zero for a light with parallel rays
  Point3 lightDirection{0, 0, 0};  // the light's -z axis in camera space, unit length
  Color aaThreshold{0, 0, 0};
  LightRenderDesc* lightDesc;  // the light's render description (not owned)

  // The area rays' transforms and passes as the batches read them (area_ray_setup.h), found
  // again by both updates.
  AreaRayFrame areaRays;

 private:
  // Finds areaRays from the transforms, the snapshot and the sample set.
  void PrepareAreaRayFrame();
  // Sets the packet's fields that stay the same for every ray of a shading context.
  void PreparePacket(ISectPacket& packet, ShadeContext& sc) const;
  // The single ray toward the shaded point, stored in the packet.
  engineShadowRay BuildSingleRay(ShadeContext& sc, ISectPacket& packet,
                                 const Point3& lightPoint) const;
  // The unjittered ray from the light's centre to the shaded point itself, stored in the packet.
  engineShadowRay BuildCentreRay(ISectPacket& packet, const Receiver& receiver) const;
  // The material flags of the shaded face, 0 when there is no such item, mesh or face.
  int ShadedMaterialFlags(ShadeContext& sc) const;

  // Releases whichever of the six sample arrays exist, each to its own heap.
  void ReleaseSampleArrays();
  // False when the host heap could not hold the list, which then lacks nodes.
  bool RebuildExclusionList(RenderGlobals* globals);
  void TakeSnapshot(TimeValue t, const RenderGlobals* globals);
  void ScalePassDensities();
  // Appends a sample to a pass's arrays at index count, which it advances.
  static void AppendSample(Point3* points, float* spreadU, float* spreadV, int& count,
                           const Point3& position, float u, float v);
};
