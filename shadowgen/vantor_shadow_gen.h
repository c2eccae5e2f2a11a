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

  // ShadowGenerator.
  int Update(TimeValue t, const RendContext& rendContext, RenderGlobals* globals,
             const Matrix3& lightToWorld) override;
  int UpdateForView(const Matrix3& worldToCam) override;
  void FreeBuffers() override;
  void DeleteThis() override;

  // AreaShadowGenerator.
  int SamplerSize() override { return kSamplerSize; }
  int SampleCount() override { return mode <= Simple ? 1 : pass1Count; }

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
  int sampleCount = 0;  // pass1Count + pass2Count
  Point3* pass1Points = nullptr;  // host heap
  Point3* pass2Points = nullptr;  // host heap
  float* pass1SpreadU = nullptr;  // ordinary heap, like the three below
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
  int isParallel;                       // non-zero for a light with parallel rays
  Point3 lightDirection{0, 0, 0};       // the light's -z axis in camera space, unit length
  Color aaThreshold{0, 0, 0};
  LightRenderDesc* lightDesc;           // the light's render description (not owned)

 private:
  void RebuildExclusionList(RenderGlobals* globals);
  void TakeSnapshot(TimeValue t, const RenderGlobals* globals);
  void ScalePassDensities();
  // Appends a sample to a pass's arrays at index count, which it advances.
  static void AppendSample(Point3* points, float* spreadU, float* spreadV, int& count,
                           const Point3& position, float u, float v);
};
