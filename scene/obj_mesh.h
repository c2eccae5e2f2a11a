// Wavefront OBJ files as scene objects, read with tinyobjloader. Polygons are split into
// triangles; the file's materials are not read, the scene gives the object's.
#pragma once

#include <string>

#include "scene/scene.h"

// The triangles of the OBJ file at path. Every corner of a triangle becomes a vertex of its own;
// the normals are kept when every corner has one, and a corner whose normal has no length (vn 0 0
// 0) takes its face's. Throws SceneError naming shownName and the
// line at fault for a missing or malformed file, one that is not a regular file or is larger
// than 1 GiB, or one without faces. Its material library is never opened.
TriangleMesh LoadObjMesh(const std::string& path, const std::string& shownName);
