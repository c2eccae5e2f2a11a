// The host renderer's objects as a shadow generator sees them: the shading context of a query,
// the global context of a frame, its render items, their nodes and meshes, and a light's
// render description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/color.h"
#include "host/ids.h"
#include "host/matrix3.h"
#include "host/point3.h"
#include "host/references.h"

class RenderGlobals;

// One face of a mesh.
struct Face {
  std::uint32_t v[3];  // vertex indices
  std::uint32_t smoothingGroups;
  std::uint16_t flags;
  std::uint16_t materialId;  // the face's material within the item's material
};
static_assert(sizeof(Face) == 20);
static_assert(offsetof(Face, materialId) == 18);

class Mesh {
 public:
  int numVerts = 0;
  Point3* verts = nullptr;
  int numFaces = 0;
  Face* faces = nullptr;  // may be absent
};

class INode {
 public:
  virtual ~INode() = default;
  // Non-zero when the node casts shadows at all.
  virtual int CastsShadows() = 0;
};

// The renderer's description of one light.
class LightRenderDesc {
 public:
  Point3 position{0, 0, 0};  // the light's position, camera space
};

// Bits of RenderItem::MaterialFlags.
inline constexpr int materialSupersampled = 0x200000;
inline constexpr int supersampleConditional = 0x4000000;

// One object instance of the frame.
class RenderItem {
 public:
  virtual ~RenderItem() = default;
  // Non-zero when the item casts shadows from the light of desc.
  virtual int CastsShadowsFrom(LightRenderDesc* desc) = 0;
  virtual INode* GetNode() = 0;
  // Flags of the material with the given id on the given face.
  virtual int MaterialFlags(int materialId, int faceIndex) = 0;
  // Non-zero when the material with the given id lets shadow rays through, with filter set to
  // the colour of the light it passes; 0 (the default) when it is opaque.
  virtual int MaterialShadowFilter(int /*materialId*/, Color& /*filter*/) { return 0; }

  Mesh* mesh = nullptr;
  Matrix3 objToCam;  // the mesh's object space to camera space
};

// The renderer's context of one render. Shadow generators are handed it and do not consult it.
class RendContext {};

// The renderer's global context of one frame.
class RenderGlobals {
 public:
  virtual ~RenderGlobals() = default;
  virtual int InstanceCount() = 0;
  virtual RenderItem* GetInstance(int index) = 0;

  InterfaceServer* services = nullptr;  // the renderer's services, or null
  std::uint8_t simpleShadowsOnly = 0;   // non-zero: every shadow takes the single-ray mode
};

// The interface of the renderer's services that says whether conditional supersampling is on.
inline constexpr Interface_ID SUPERSAMPLE_CONDITION_INTERFACE_ID(0x00342323, 0x00551665);

class ISupersampleCondition : public BaseInterface {
 public:
  // Non-zero when materials whose supersampling is conditional are supersampled now.
  virtual int ConditionHolds() = 0;
};

// Whether conditional supersampling holds in the frame of globals; 0 when its services are
// absent or do not offer the interface.
int SupersampleCondition(const RenderGlobals& globals);

// The context of one shaded point.
class ShadeContext {
 public:
  virtual ~ShadeContext() = default;
  // Index of the shaded item in RenderGlobals::GetInstance; negative: none.
  virtual int InstanceIndex() = 0;
  // Index of the shaded face in that item's mesh.
  virtual int FaceIndex() = 0;
  // The shaded point, camera space.
  virtual Point3 ShadedPoint() = 0;
  // Two camera-space vectors spanning the receiving surface around the shaded point.
  virtual void ReceiverDirections(Point3& first, Point3& second) = 0;
  // A command to the renderer; what the codes mean is the renderer's.
  virtual std::intptr_t ShadeCommand(int code, std::intptr_t a1, std::intptr_t a2,
                                     std::intptr_t a3) = 0;

  int reflectionLevel = 0;                 // above 0 when seen through a reflection or refraction
  RenderGlobals* renderGlobals = nullptr;  // the frame being rendered
};
