/*
 * Copies a scene object into a render item once, then places the items in camera space anew for
 * each view. The Mesh record that an item shows to the engines points into the item's own vectors,
 * so these must keep their storage. SmoothNormal reads the normals that SetView leaves, so SetView
 * has to come first.
 */
#include "render/frame.h"

namespace {

// The linear part of the inverse transposed: what carries normals along with m.
Matrix3 NormalTransform(const Matrix3& m) {
  const Matrix3 inverse = Inverse(m);
  Point3 rows[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      rows[i][j] = inverse.GetRow(j)[i];
  }
  // A zero translation row, since normals are directions and must not move with the object.
  return Matrix3(rows[0], rows[1], rows[2], Point3(0, 0, 0));
}

}  // namespace

SceneItem::SceneItem(const SceneObject& object)
    : node(object.material.castsShadows),
      material(object.material),
      objToWorld(object.objToWorld),
      vertices(object.mesh.positions),
      objectNormals(object.mesh.normals) {
  faces.reserve(object.mesh.triangles.size());
  for (const auto& triangle : object.mesh.triangles) {
    Face face{};
    for (int c = 0; c < 3; ++c)
      face.v[c] = triangle[c];
    faces.push_back(face);
  }
  // The record takes its pointers last, when faces has stopped growing: a later reallocation would
  // leave them dangling.
  meshRecord.numVerts = static_cast<int>(vertices.size());
  meshRecord.verts = vertices.data();
  meshRecord.numFaces = static_cast<int>(faces.size());
  meshRecord.faces = faces.data();
  mesh = &meshRecord;
}

int SceneItem::MaterialShadowFilter(int, Color& filter) {
  if (!material.filter) return 0;
  filter = *material.filter;
  return 1;
}

void SceneItem::SetView(const Matrix3& worldToCam) {
  objToCam = objToWorld * worldToCam;
  const Matrix3 normalToCam = NormalTransform(objToCam);
  cameraNormals.resize(objectNormals.size());
  for (std::size_t i = 0; i < objectNormals.size(); ++i)
    cameraNormals[i] = Normalize(VectorTransform(objectNormals[i], normalToCam));
}

bool SceneItem::SmoothNormal(int face, float u, float v, Point3& normal) const {
  // Empty for a mesh without normals, and also before the first SetView.
  if (cameraNormals.empty()) return false;
  const std::uint32_t* corner = faces[face].v;
  // At u = v = 0.25 the corners weigh 0.5, 0.25 and 0.25. A blend of differing unit vectors is
  // shorter than 1, hence the second normalisation.
  normal = Normalize(cameraNormals[corner[0]] * (1 - u - v) + cameraNormals[corner[1]] * u +
                     cameraNormals[corner[2]] * v);
  return true;
}

Frame::Frame(const Scene& scene) {
  for (const SceneObject& object : scene.objects)
    items.push_back(std::make_unique<SceneItem>(object));
}

void Frame::SetView(const Matrix3& worldToCam) {
  for (const auto& item : items)
    item->SetView(worldToCam);
}
