// One frame of a scene as the module and the engines see it: the render globals, one render item
// per scene object with its node, mesh and material, all placed in camera space by SetView.
#pragma once

#include <memory>
#include <vector>

#include "engine/render_objects.h"
#include "scene/scene.h"

class SceneNode : public INode {
 public:
  explicit SceneNode(bool castsShadows) : castsShadows(castsShadows) {}
  int CastsShadows() override { return castsShadows ? 1 : 0; }

 private:
  bool castsShadows;
};

// A scene object as a render item. Every face has material id 0, the object's material.
class SceneItem : public RenderItem {
 public:
  explicit SceneItem(const SceneObject& object);
  SceneItem(const SceneItem&) = delete;
  SceneItem& operator=(const SceneItem&) = delete;

  // Whether the item casts shadows is its node's to say, the same for every light.
  int CastsShadowsFrom(LightRenderDesc*) override { return 1; }
  INode* GetNode() override { return &node; }
  int MaterialFlags(int, int) override { return material.supersampled ? materialSupersampled : 0; }
  int MaterialShadowFilter(int materialId, Color& filter) override;

  const SurfaceMaterial& Material() const { return material; }
  // Sets objToCam and the camera-space normals.
  void SetView(const Matrix3& worldToCam);
  // The interpolated unit normal of a face at barycentric (u, v), camera space; false when the
  // item shades flat.
  bool SmoothNormal(int face, float u, float v, Point3& normal) const;

 private:
  SceneNode node;
  SurfaceMaterial material;
  Matrix3 objToWorld;
  std::vector<Point3> vertices;
  std::vector<Face> faces;
  Mesh meshRecord;
  std::vector<Point3> objectNormals;
  std::vector<Point3> cameraNormals;
};

class Frame : public RenderGlobals {
 public:
  explicit Frame(const Scene& scene);

  int InstanceCount() override { return static_cast<int>(items.size()); }
  RenderItem* GetInstance(int index) override {
    return index >= 0 && index < InstanceCount() ? items[index].get() : nullptr;
  }

  SceneItem& Item(int index) const { return *items[index]; }
  void SetView(const Matrix3& worldToCam);

 private:
  std::vector<std::unique_ptr<SceneItem>> items;
};
