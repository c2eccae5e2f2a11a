// LoadObjMesh for the scene parser's fuzz target, in place of the OBJ loader: a fuzzed scene
// may name any file, and none may be read. Every OBJ file is one triangle, so that the fields
// after an object's file are parsed too; the loader has a fuzz target of its own.
#include "render/obj_mesh.h"

TriangleMesh LoadObjMesh(const std::string&, const std::string&) {
  TriangleMesh mesh;
  mesh.positions = {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)};
  mesh.triangles = {{0, 1, 2}};
  return mesh;
}
