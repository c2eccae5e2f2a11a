// The host's bases of shadow types and shadow generators.
//
// A shadow type is what the host attaches to a light; at render time it makes one generator per
// light, which the renderer updates per frame and per view and then asks about shaded points.
#pragma once

#include <cstdint>

#include "host/color.h"
#include "host/host_api.h"
#include "host/interval.h"
#include "host/matrix3.h"
#include "host/references.h"

class LightObject;      // the light in the scene; shadow types do not look into it
class LightRenderDesc;  // the renderer's description of a light
class RendContext;      // the renderer's context of one render; not consulted
class RenderGlobals;    // the renderer's global context of one frame
class ShadeContext;     // the renderer's context of one shaded point

class HOST_INLINE_CLASS ShadowGenerator : public OrlaHeapOperators {
 public:
  virtual ~ShadowGenerator() = default;
  // Per frame: the time, the render and frame contexts and the light's light-to-world matrix.
  virtual int Update(TimeValue t, const RendContext& rendContext, RenderGlobals* globals,
                     const Matrix3& lightToWorld) = 0;
  // Per view: the world-to-camera matrix; called after Update.
  virtual int UpdateForView(const Matrix3& worldToCam) = 0;
  // Releases what Update built; a later Update builds it again.
  virtual void FreeBuffers() = 0;
  virtual void DeleteThis() = 0;
  // The queries of the host's own shadow algorithms hold their places in the table around
  // ShadowQuery. A generator that answers through ShadowQuery and its samplers leaves them to
  // these defaults: full light, 1.0 or 1.
  virtual float HostSampleQuery() { return 1.0f; }
  // How much of the light reaches the shaded point: 1 fully lit, 0 fully shadowed. With
  // transparent shadows, colour (the light's) is rewritten to the colour that gets through.
  // The second argument is the renderer's and is not read by area shadows.
  virtual float ShadowQuery(ShadeContext& sc, const Point3& normal, Color& colour) = 0;
  virtual int HostIntQuery() { return 1; }
  virtual float HostSampleQuery2() { return 1.0f; }
  virtual float HostSampleQuery3() { return 1.0f; }
};

// A generator's answerer for one shading context, built in memory that the renderer provides
// and never released by the generator.
class HOST_INLINE_CLASS AreaShadowSampler {
 public:
  // As ShadowQuery, toward lightPoint; the third argument is the renderer's and is not read.
  virtual float SampleShadow(ShadeContext& sc, const Point3& lightPoint, const Point3& normal,
                             Color& colour) = 0;
};

class HOST_INLINE_CLASS AreaShadowGenerator : public ShadowGenerator {
 public:
  // Bytes the renderer provides for one sampler.
  virtual int SamplerSize() = 0;
  // A sampler built in memory of SamplerSize bytes for queries from sc; null when the engine
  // takes no queries now or memory is null. Without antialias it answers with a single ray.
  virtual AreaShadowSampler* InitializeSampler(void* memory, ShadeContext& sc, bool antialias) = 0;
  // Number of samples of the first pass, the fewest a query traces.
  virtual int SampleCount() = 0;
};

class Interface;

// The parameter dialog of a shadow type, on display in the light's command panel.
class HOST_INLINE_CLASS ShadowParamDlg : public OrlaHeapOperators {
 public:
  // The host no longer shows the light's parameters.
  virtual void DeleteThis() = 0;

 protected:
  ~ShadowParamDlg() = default;
};

class HOST_INLINE_CLASS ShadowType : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() override { return SHADOW_TYPE_CLASS_ID; }
  // The dialog that shows the shadow's parameters in ip's command panel, or null.
  virtual ShadowParamDlg* CreateParamDialog(Interface*) { return nullptr; }
  // A generator for one light and render, or null. Flags bit 2: the light's rays are parallel.
  virtual ShadowGenerator* CreateGenerator(LightObject* light, LightRenderDesc* desc,
                                           std::uint32_t flags) = 0;
  // An operation of the host's that holds its place in the table; it does nothing by default.
  virtual void HostOperation() {}
  // A yes/no query of the host's; no by default.
  virtual int HostYesNoQuery() { return 0; }
};

inline constexpr Interface_ID AREA_SHADOW_TYPE_INTERFACE_ID(0x68436888, 0x5b5b2ab0);

// What a shadow type offers the host for area lights.
class HOST_INLINE_CLASS IAreaShadowType : public BaseInterface {
 public:
  virtual AreaShadowGenerator* CreateAreaGenerator(LightObject* light, LightRenderDesc* desc,
                                                   std::uint32_t flags) = 0;
  // Whether the user may edit the light's dimensions in the shadow's rollout.
  virtual void SetDimensionsEnabled(bool enabled) = 0;
  // Two value queries of the host's, each followed by an operation of the host's.
  virtual float HostValue1() = 0;
  virtual void HostOperation1() = 0;
  virtual float HostValue2() = 0;
  virtual void HostOperation2() = 0;
};
