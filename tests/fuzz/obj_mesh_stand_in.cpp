// LoadObjMesh for the scene parser's fuzz target, in place of the OBJ loader: a fuzzed scene
// may name any file, and none may be read. Every OBJ file is one triangle with corners as far
// out as an OBJ file may place them, so that the fields after an object's file are parsed too
// and its transform meets the largest mesh; the loader has a fuzz target of its own.
#include "scene/obj_mesh.h"
#include "scene/scene_values.h"

TriangleMesh LoadObjMesh(const std::string&, const std::string&) {
  constexpr auto far = static_cast<float>(kLargestSceneValue);
  TriangleMesh mesh;
  mesh.positions = {Point3(-far, -far, -far), Point3(far, -far, far), Point3(far, far, -far)};
  mesh.triangles = {{0, 1, 2}};
  return mesh;
}
