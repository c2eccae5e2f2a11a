// The render command on glTF scenes: the example, a .gltf and the same scene as .glb, and a
// file cut short.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/fixtures/gltf_files.h"
#include "tests/fixtures/render/render_run.h"

namespace {

// The example's cube fills the middle of the picture, blue above the grey floor, under a black
// sky.
TEST(RenderGltfTest, RendersTheExample) {
  const RenderFolder folder;
  const ProgramRun run = folder.Run(std::string("render '") + AREASHADOWS_EXAMPLES +
                                    "/cube.gltf' --width 160 --height 90 --out cube.png");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("cube.gltf -> cube.png: 160x90"), std::string::npos) << run.out;
  const ColourImage image = ReadPng(folder / "cube.png");
  ASSERT_EQ(image.width, 160);
  const LinearRgb cube = image.At(90, 40);
  EXPECT_GT(cube.b, 1.5f * cube.r) << "the cube is blue";
  const LinearRgb floor = image.At(10, 80);
  EXPECT_GT(floor.r, 0.2f) << "the floor is lit";
  const LinearRgb sky = image.At(10, 5);
  EXPECT_EQ(sky.r + sky.g + sky.b, 0) << "the background is black";
}

// The triangle under a point light, as .gltf with its buffer in the file and as .glb, renders
// the same picture.
TEST(RenderGltfTest, AGltfAndItsGlbRenderAlike) {
  const RenderFolder folder;
  nlohmann::json document = TriangleGltf();
  document["extensions"]["KHR_lights_punctual"]["lights"] = {{{"type", "point"}}};
  document["nodes"].push_back(
      {{"translation", {0, 0, 5}}, {"extensions", {{"KHR_lights_punctual", {{"light", 0}}}}}});
  document["scenes"][0]["nodes"].push_back(2);
  WriteText(folder / "scene.gltf", document.dump());
  WriteText(folder / "scene.glb", Glb(document, TriangleBuffer()));

  for (const char* scene : {"scene.gltf", "scene.glb"}) {
    const ProgramRun run = folder.Run(std::string("render ") + scene +
                                      " --width 64 --height 48 --out " + scene + ".png");
    ASSERT_EQ(run.status, 0) << scene << ": " << run.err;
  }
  const std::string text = ReadText(folder / "scene.gltf.png");
  EXPECT_EQ(text, ReadText(folder / "scene.glb.png"));
  const ColourImage image = ReadPng(folder / "scene.gltf.png");
  ASSERT_EQ(image.width, 64);
  float lit = 0;
  for (const LinearRgb& pixel : image.pixels)
    lit += pixel.b;
  EXPECT_GT(lit, 0) << "the triangle shows";
}

TEST(RenderGltfTest, ATruncatedGlbFailsWithStatus2AndWritesNothing) {
  const RenderFolder folder;
  const std::string glb = Glb(TriangleGltf(), TriangleBuffer());
  WriteText(folder / "scene.glb", glb.substr(0, glb.size() / 2));
  const ProgramRun run = folder.Run("render scene.glb --out out.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "areashadows: scene.glb: Invalid glTF binary.\n");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"scene.glb"});
}

}  // namespace
