// The glTF reader on small files: where nodes place meshes, cameras and lights in the scene's
// z-up world, what lights and materials become, the shadow settings of extras.areaShadow, and a
// table of malformed and unsafe files, each refused with one SceneError naming the file.
#include "scene/gltf_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <ostream>
#include <string>
#include <variant>

#include "render/plugin_module.h"
#include "scene/scene_error.h"
#include "tests/fixtures/gltf_files.h"
#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

class GltfSceneTest : public testing::Test {
 protected:
  Scene Read(const json& document) const {
    return ParseGltfScene(classDesc, document.dump(), false, "scene.gltf", "/nonexistent");
  }

  PluginModule module{AREASHADOWS_MODULE};
  const ClassDesc2& classDesc = *module.AreaShadowClassDesc();
};

// Adds light to the file's KHR_lights_punctual lights and a node that holds it, with node's
// fields; answers the node's index.
int AddLight(json& document, const json& light, json node = json::object()) {
  json& lights = document["extensions"]["KHR_lights_punctual"]["lights"];
  lights.push_back(light);
  node["extensions"]["KHR_lights_punctual"]["light"] = lights.size() - 1;
  document["nodes"].push_back(node);
  document["scenes"][0]["nodes"].push_back(document["nodes"].size() - 1);
  return static_cast<int>(document["nodes"].size()) - 1;
}

void ExpectNear(const Point3& actual, const Point3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << "y";
  EXPECT_NEAR(actual.z, expected.z, 1e-5) << "z";
}

// glTF's (x, y, z) is the scene's (x, -z, y): a parent's translation and a child's quarter turn
// about glTF's y axis carry the triangle's corners to known places, given as TRS or as a matrix.
TEST_F(GltfSceneTest, NodesPlaceMeshesInTheSceneAxes) {
  json document = TriangleGltf();
  const double half = std::sqrt(0.5);
  document["nodes"][1] = {{"translation", {1, 2, 3}}, {"children", {2}}};
  document["nodes"].push_back({{"mesh", 0}, {"rotation", {0, half, 0, half}}});
  json asMatrix = document;
  // The child's rotation as a column-major matrix: x goes to -z, z to x.
  asMatrix["nodes"][2] = {{"mesh", 0},
                          {"matrix", {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}}};

  for (const json& file : {document, asMatrix}) {
    const Scene scene = Read(file);
    ASSERT_EQ(scene.objects.size(), 1u);
    const SceneObject& object = scene.objects[0];
    EXPECT_EQ(object.field, "nodes[2]");
    ExpectNear(Point3(0, 0, 0) * object.objToWorld, Point3(1, -3, 2));
    ExpectNear(Point3(1, 0, 0) * object.objToWorld, Point3(1, -2, 2));
    ExpectNear(Point3(0, 1, 0) * object.objToWorld, Point3(1, -3, 3));
    EXPECT_EQ(object.material.diffuse, Color(0.5f, 0.25f, 1));
  }
}

// A mirroring node turns the corners' order so that the front stays the side glTF says.
TEST_F(GltfSceneTest, AMirroringNodeKeepsTheFrontFacing) {
  json document = TriangleGltf();
  EXPECT_EQ(Read(document).objects[0].mesh.triangles[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
  document["nodes"][1]["scale"] = {-1, 1, 1};
  EXPECT_EQ(Read(document).objects[0].mesh.triangles[0], (std::array<std::uint32_t, 3>{0, 2, 1}));
}

// The camera looks down its node's -z with its y up; the scene's field of view is the horizontal
// one of glTF's vertical yfov at its aspect ratio, 16:9 when it gives none.
TEST_F(GltfSceneTest, TheCameraLooksDownItsNodesMinusZ) {
  json document = TriangleGltf();
  const auto horizontal = [](double aspect) {
    return static_cast<float>(2 * std::atan(std::tan(0.4) * aspect) * 180 / std::numbers::pi);
  };
  const SceneCamera camera = Read(document).camera;
  EXPECT_EQ(camera.projection, SceneCamera::Projection::perspective);
  ExpectNear(camera.position, Point3(0, -10, 0));
  ExpectNear(Normalize(camera.target - camera.position), Point3(0, 1, 0));
  ExpectNear(camera.up, Point3(0, 0, 1));
  EXPECT_FLOAT_EQ(camera.fovDegrees, horizontal(1.5));

  document["cameras"][0]["perspective"].erase("aspectRatio");
  EXPECT_FLOAT_EQ(Read(document).camera.fovDegrees, horizontal(16.0 / 9.0));

  document["cameras"][0] = {
      {"type", "orthographic"},
      {"orthographic", {{"xmag", 3}, {"ymag", 2}, {"zfar", 9}, {"znear", 0}}}};
  const SceneCamera orthographic = Read(document).camera;
  EXPECT_EQ(orthographic.projection, SceneCamera::Projection::orthographic);
  EXPECT_EQ(orthographic.width, 6);
}

// Of several cameras the scene's is the first met depth first: a child before its parent's
// next sibling.
TEST_F(GltfSceneTest, TheFirstCameraIsTheFirstMetDepthFirst) {
  json document = TriangleGltf();
  document["cameras"].push_back(document["cameras"][0]);
  document["cameras"][1]["perspective"]["yfov"] = 0.2;
  document["nodes"][1]["children"] = {2};
  document["nodes"].push_back({{"camera", 1}});
  document["scenes"][0]["nodes"] = {1, 0};
  EXPECT_FLOAT_EQ(Read(document).camera.fovDegrees,
                  static_cast<float>(2 * std::atan(std::tan(0.1) * 1.5) * 180 / std::numbers::pi));
}

TEST_F(GltfSceneTest, PunctualLightsBecomeTheScenesLights) {
  json document = TriangleGltf();
  AddLight(document,
           {{"type", "point"}, {"name", "bulb"}, {"color", {1, 0.5, 0.25}}, {"intensity", 2}},
           {{"name", "key"}, {"translation", {0, 5, 0}}});
  AddLight(document,
           {{"type", "spot"}, {"spot", {{"innerConeAngle", 0.25}, {"outerConeAngle", 0.5}}}},
           {{"translation", {0, 4, 4}}});
  AddLight(document, {{"type", "directional"}, {"name", "sun"}}, {{"translation", {0, 0, -5}}});
  const Scene scene = Read(document);
  ASSERT_EQ(scene.lights.size(), 3u);

  const SceneLight& point = scene.lights[0];
  EXPECT_EQ(point.kind, SceneLight::Kind::point);
  EXPECT_EQ(point.name, "key");
  ExpectNear(point.position, Point3(0, 0, 5));
  ExpectNear(Normalize(point.target - point.position), Point3(0, 1, 0));
  ExpectNear(point.up, Point3(0, 0, 1));
  EXPECT_EQ(point.color, Color(1, 0.5f, 0.25f));
  EXPECT_EQ(point.intensity, 2);

  const SceneLight& spot = scene.lights[1];
  EXPECT_EQ(spot.kind, SceneLight::Kind::spot);
  EXPECT_EQ(spot.Label(), "nodes[3]");
  EXPECT_FLOAT_EQ(spot.hotspotDegrees, static_cast<float>(0.5 * 180 / std::numbers::pi));
  EXPECT_FLOAT_EQ(spot.falloffDegrees, static_cast<float>(1.0 * 180 / std::numbers::pi));

  // The sun at scene y = 5 shines toward +y with the triangle (y = 0) behind it, so it moves
  // back to a unit before the triangle along its direction.
  const SceneLight& sun = scene.lights[2];
  EXPECT_EQ(sun.kind, SceneLight::Kind::directional);
  EXPECT_EQ(sun.name, "sun");
  ExpectNear(sun.position, Point3(0, -1, 0));
  ExpectNear(Normalize(sun.target - sun.position), Point3(0, 1, 0));
}

// extras.areaShadow of the light and of its node, whose values replace the light's; a light
// without them keeps the shadow type's defaults.
TEST_F(GltfSceneTest, ExtrasGiveTheShadowSettings) {
  json document = TriangleGltf();
  AddLight(
      document,
      {{"type", "point"}, {"extras", {{"areaShadow", {{"pass1", 3}, {"shadow_Mode", "disc"}}}}}},
      {{"extras", {{"areaShadow", {{"pass1", 7}}}}}});
  AddLight(document, {{"type", "point"}, {"extras", {{"author", "someone"}}}});
  const Scene scene = Read(document);
  ASSERT_EQ(scene.lights.size(), 2u);
  const std::vector<ParameterSetting>& shadow = scene.lights[0].shadow;
  ASSERT_EQ(shadow.size(), 2u);
  EXPECT_STREQ(shadow[0].param.def->internalName, "shadow_Mode");
  EXPECT_EQ(std::get<int>(shadow[0].value), 2);
  EXPECT_STREQ(shadow[1].param.def->internalName, "pass1");
  EXPECT_EQ(std::get<int>(shadow[1].value), 7);
  EXPECT_TRUE(scene.lights[1].shadow.empty());
}

// Blending shows alpha of the colour and lets the rest through, a mask below its cutoff leaves
// the primitive out, and a primitive without a material takes the scene's default.
TEST_F(GltfSceneTest, MaterialsGiveColourAndTransparency) {
  json document = TriangleGltf();
  json& material = document["materials"][0];
  material["pbrMetallicRoughness"]["baseColorFactor"] = {1, 0.5, 0, 0.25};
  const SurfaceMaterial opaque = Read(document).objects[0].material;
  EXPECT_EQ(opaque.diffuse, Color(1, 0.5f, 0));
  EXPECT_FALSE(opaque.filter);

  material["alphaMode"] = "BLEND";
  const SurfaceMaterial blended = Read(document).objects[0].material;
  EXPECT_EQ(blended.diffuse, Color(0.25f, 0.125f, 0));
  EXPECT_EQ(blended.filter, Color(0.75f, 0.75f, 0.75f));

  material["alphaMode"] = "MASK";
  EXPECT_TRUE(Read(document).objects.empty());

  document["meshes"][0]["primitives"][0].erase("material");
  EXPECT_EQ(Read(document).objects[0].material.diffuse, SurfaceMaterial().diffuse);
}

// A buffer in a .bin file beside the .gltf is read, and is one of the scene's input files.
TEST_F(GltfSceneTest, ReadsABufferBesideTheFile) {
  const RenderFolder folder;
  json document = TriangleGltf();
  document["buffers"][0]["uri"] = "triangle%20data.bin";
  WriteText(folder / "triangle data.bin", TriangleBuffer());
  WriteText(folder / "scene.gltf", document.dump());
  const Scene scene = LoadGltfScene(classDesc, (folder / "scene.gltf").string());
  ASSERT_EQ(scene.objects.size(), 1u);
  EXPECT_EQ(scene.objects[0].mesh.positions.size(), 3u);
  ASSERT_EQ(scene.inputFiles.size(), 2u);
  EXPECT_EQ(scene.inputFiles[1].filename(), "triangle data.bin");
}

struct BadGltf {
  const char* name;
  std::function<void(json&)> spoil;
  const char* message;
};

void PrintTo(const BadGltf& bad, std::ostream* out) {
  *out << bad.name;
}

void Light(json& document, const json& light) {
  AddLight(document, light);
}

const BadGltf kBadFiles[] = {
    {"BufferOutsideTheFolder", [](json& d) { d["buffers"][0]["uri"] = "../outside.bin"; },
     "scene.gltf: the buffer '../outside.bin' reaches outside the scene file's folder"},
    {"BufferOutsideByPercentCodes",
     [](json& d) { d["buffers"][0]["uri"] = "sub/%2E%2E/%2e%2e/outside.bin"; },
     "reaches outside the scene file's folder"},
    {"BufferAtAnAbsolutePath", [](json& d) { d["buffers"][0]["uri"] = "/etc/passwd"; },
     "the buffer '/etc/passwd' is an absolute path"},
    {"BufferAtAUrl", [](json& d) { d["buffers"][0]["uri"] = "https://example.com/triangle.bin"; },
     "is a URL, which is never fetched"},
    {"MissingBufferFile", [](json& d) { d["buffers"][0]["uri"] = "missing.bin"; },
     "/nonexistent/missing.bin: cannot read the file"},
    {"BufferShorterThanItsLength", [](json& d) { d["buffers"][0]["byteLength"] = 48; },
     "scene.gltf: Failed to decode 'uri'"},
    {"AccessorBeyondItsView", [](json& d) { d["accessors"][0]["count"] = 4; },
     "scene.gltf: accessors[0]: reaches beyond the end of its buffer view"},
    {"ViewBeyondItsBuffer", [](json& d) { d["bufferViews"][1]["byteLength"] = 9; },
     "scene.gltf: bufferViews[1]: reaches beyond the end of its buffer"},
    {"IndexBeyondTheVertices", [](json& d) { d["accessors"][0]["count"] = 2; },
     "scene.gltf: accessors[1]: index 2 names none of the 2 vertices"},
    {"PositionsNotFloats", [](json& d) { d["accessors"][0]["componentType"] = 5123; },
     "scene.gltf: accessors[0]: must hold floats, three to an element"},
    {"UnknownMode", [](json& d) { d["meshes"][0]["primitives"][0]["mode"] = 9; },
     "scene.gltf: meshes[0].primitives[0].mode: 9 is not a mode of glTF"},
    {"NodeItsOwnChild", [](json& d) { d["nodes"][1]["children"] = {1}; },
     "scene.gltf: nodes[1]: is reached twice: the nodes must form trees"},
    {"NodeIndexBeyondTheNodes", [](json& d) { d["scenes"][0]["nodes"].push_back(7); },
     "scene.gltf: scenes[0].nodes: 7 names none of the 2 nodes"},
    {"NoScene",
     [](json& d) {
       d.erase("scene");
       d.erase("scenes");
     },
     "scene.gltf: scenes: the file has no scene to render"},
    {"NoCamera", [](json& d) { d["nodes"][0].erase("camera"); },
     "scene.gltf: scenes[0].nodes: no node of the scene has a camera"},
    {"MatrixNotAffine",
     [](json& d) { d["nodes"][1]["matrix"] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1}; },
     "scene.gltf: nodes[1].matrix: must be affine"},
    {"ScaleOfZero",
     [](json& d) {
       d["nodes"][1]["scale"] = {1, 0, 1};
     },
     "scene.gltf: nodes[1]: its transform flattens its mesh along an axis"},
    {"BeyondTheScenesRange",
     [](json& d) {
       d["nodes"][1]["translation"] = {2e9, 0, 0};
     },
     "scene.gltf: nodes[1]: its transform reaches beyond -1e9..1e9"},
    {"FieldOfViewOfZero", [](json& d) { d["cameras"][0]["perspective"]["yfov"] = 0; },
     "scene.gltf: cameras[0].perspective.yfov: must be above 0 and below pi"},
    {"BaseColourAboveOne",
     [](json& d) {
       d["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = {2, 0, 0, 1};
     },
     "scene.gltf: materials[0].pbrMetallicRoughness.baseColorFactor: must lie within 0..1"},
    // The library notes this and would go on with white.
    {"BaseColourOfTwoNumbers",
     [](json& d) {
       d["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = {1, 1};
     },
     "scene.gltf: Array length of `baseColorFactor`"},
    {"UnknownAlphaMode", [](json& d) { d["materials"][0]["alphaMode"] = "GLASS"; },
     "scene.gltf: materials[0].alphaMode: 'GLASS' is not one of OPAQUE, MASK, BLEND"},
    {"LightIndexBeyondTheLights",
     [](json& d) {
       Light(d, {{"type", "point"}});
       d["nodes"][2]["extensions"]["KHR_lights_punctual"]["light"] = 4;
     },
     "scene.gltf: nodes[2].extensions.KHR_lights_punctual.light: 4 names none of the 1 lights"},
    {"UnknownLightType",
     [](json& d) {
       Light(d, {{"type", "area"}});
     },
     "scene.gltf: extensions.KHR_lights_punctual.lights[0].type: 'area' is not one of point, "
     "spot, directional"},
    {"SpotConeBeyondAHemisphere",
     [](json& d) {
       Light(d, {{"type", "spot"}, {"spot", {{"outerConeAngle", 2}}}});
     },
     "lights[0].spot.outerConeAngle: must be above 0 and at most pi/2"},
    {"NegativeIntensity",
     [](json& d) {
       Light(d, {{"type", "point"}, {"intensity", -1}});
     },
     "lights[0].intensity: must be 0 or more"},
    {"ShadowSettingOutOfRange",
     [](json& d) {
       Light(d, {{"type", "point"}, {"extras", {{"areaShadow", {{"pass1", 99}}}}}});
     },
     "scene.gltf: extensions.KHR_lights_punctual.lights[0].extras.areaShadow: pass1: 99 is "
     "outside the range 1..15"},
    {"UnknownShadowParameter",
     [](json& d) {
       Light(d, {{"type", "point"}, {"extras", {{"areaShadow", {{"softness", 1}}}}}});
     },
     "extras.areaShadow: unknown parameter 'softness'"},
};

class BadGltfTest : public GltfSceneTest, public testing::WithParamInterface<BadGltf> {};

TEST_P(BadGltfTest, IsRefusedWithOneLineNamingTheFile) {
  json document = TriangleGltf();
  GetParam().spoil(document);
  try {
    Read(document);
    FAIL() << "read";
  } catch (const SceneError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadGltfTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadGltf>& info) {
                           return std::string(info.param.name);
                         });

// A file cut short, as text or binary, is refused with the library's reason.
TEST_F(GltfSceneTest, ATruncatedFileIsRefusedWithTheLibrarysReason) {
  const std::string text = TriangleGltf().dump();
  const std::string glb = Glb(TriangleGltf(), TriangleBuffer());
  struct Cut {
    std::string bytes;
    bool binary;
    const char* reason;
  };
  for (const Cut& cut : {Cut{text.substr(0, text.size() / 2), false, "syntax error"},
                         Cut{"", false, "JSON string too short"},
                         Cut{glb.substr(0, glb.size() - 8), true, "Invalid glTF binary"},
                         Cut{glb.substr(0, 16), true, "Too short data size for glTF Binary"}}) {
    try {
      ParseGltfScene(classDesc, cut.bytes, cut.binary, "scene.gltf", "/nonexistent");
      FAIL() << cut.reason;
    } catch (const SceneError& error) {
      EXPECT_NE(std::string(error.what()).find(cut.reason), std::string::npos) << error.what();
    }
  }
}

}  // namespace
