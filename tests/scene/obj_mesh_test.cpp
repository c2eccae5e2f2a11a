#include "scene/obj_mesh.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/fixtures/render/render_run.h"

namespace {

void ExpectSameMesh(const TriangleMesh& a, const TriangleMesh& b) {
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.normals, b.normals);
  EXPECT_EQ(a.triangles, b.triangles);
}

// The fixture's tetrahedron written with signs, all three line ends and a material library that
// would never end if it were opened: the same mesh as the plain file.
TEST(ObjMeshTest, ReadsSignsAndEveryLineEndAndNeverOpensTheMaterials) {
  const RenderFolder folder;
  WriteText(folder / "tetrahedron.obj",
            "mtllib wait.mtl\r\nv -5 -5 +10\rv +5 -5 10\nv 0 +5 10\r\nv 0 0 20\r"
            "f 1 3 2\nf 1 2 4\r\nf 2 3 4\rf 3 1 4");
  ASSERT_EQ(mkfifo((folder / "wait.mtl").c_str(), 0600), 0);

  const TriangleMesh written = LoadObjMesh((folder / "tetrahedron.obj").string(), "written");
  const TriangleMesh plain =
      LoadObjMesh(std::string(RENDER_FIXTURES) + "/tetrahedron.obj", "tetrahedron.obj");
  ASSERT_EQ(plain.triangles.size(), 4u);
  ExpectSameMesh(written, plain);
}

// A square given the normal 0 0 0 at every corner takes its faces' own normal, as if each corner
// had been given 0 0 1.
TEST(ObjMeshTest, ACornerNormalWithoutLengthTakesItsFacesNormal) {
  const RenderFolder folder;
  const std::string corners = "v -5 -5 10\nv 5 -5 10\nv 5 5 10\nv -5 5 10\n";
  const std::string faces = "f 1//1 2//1 3//1\nf 1//1 3//1 4//1\n";
  WriteText(folder / "zero.obj", corners + "vn 0 0 0\n" + faces);
  WriteText(folder / "up.obj", corners + "vn 0 0 1\n" + faces);

  const TriangleMesh zero = LoadObjMesh((folder / "zero.obj").string(), "zero.obj");
  ASSERT_EQ(zero.normals.size(), zero.positions.size());
  ExpectSameMesh(zero, LoadObjMesh((folder / "up.obj").string(), "up.obj"));
}

}  // namespace
