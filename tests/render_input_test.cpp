// The render command on bad input: one line on stderr naming the file and the field or line,
// exit status 2, and no file written.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// A small valid scene, which each case spoils.
json GoodScene() {
  // The cases name fields by position, so the order here matters: lights[0] is the point light,
  // objects[0] the plane and objects[1] the sphere.
  return {{"camera", {{"position", {0, -50, 30}}, {"target", {0, 0, 0}}, {"fov", 40}}},
          {"lights", {{{"type", "point"}, {"position", {0, 0, 50}}, {"target", {0, 0, 0}}}}},
          {"objects",
           {{{"type", "plane"}, {"size", {100, 100}}},
            {{"type", "sphere"}, {"radius", 5}, {"transform", {{"translate", {0, 0, 5}}}}}}}};
}

// One case of the table. An empty scene function means that no scene file is written and the
// command is given a name that does not exist.
struct BadInput {
  const char* name;
  // The scene file's text; the OBJ file bad.obj beside it, when given.
  std::function<std::string()> scene;
  // Null leaves bad.obj unwritten, which is itself the fault that MissingObj tests.
  const char* objText;
  // Added to the end of the command line; empty when the fault lies in a file.
  const char* options;
  // What the one line on stderr must hold.
  std::vector<std::string> message;
};

// The scene is changed as a JSON value and then written out, so the text stays well-formed and the
// fault is in a field, not in the syntax. MalformedJson needs raw text for that reason.
std::string Spoiled(const std::function<void(json&)>& spoil) {
  json scene = GoodScene();
  spoil(scene);
  return scene.dump(2);
}

// The sound scene with a third object that refers to bad.obj; what is wrong then depends on the
// case's objText.
std::string WithObj() {
  return Spoiled([](json& s) { s["objects"].push_back({{"type", "obj"}, {"file", "bad.obj"}}); });
}

const BadInput kBadInputs[] = {
    {"MissingScene", nullptr, nullptr, "", {"nowhere.json", "cannot read"}},
    {"MalformedJson",
     [] { return std::string("{\n  \"camera\": {\n    \"fov\": 40,,\n"); },
     nullptr,
     "",
     {"scene.json: line 3, column"}},
    {"UnknownField",
     [] { return Spoiled([](json& s) { s["camera"]["zoom"] = 2; }); },
     nullptr,
     "",
     {"scene.json: camera.zoom: unknown field"}},
    {"MissingField",
     [] { return Spoiled([](json& s) { s.erase("camera"); }); },
     nullptr,
     "",
     {"scene.json: camera: is missing"}},
    {"NegativeFieldOfView",
     [] { return Spoiled([](json& s) { s["camera"]["fov"] = -5; }); },
     nullptr,
     "",
     {"scene.json: camera.fov: must be above 0"}},
    {"TextForANumber",
     [] { return Spoiled([](json& s) { s["objects"][1]["radius"] = "big"; }); },
     nullptr,
     "",
     {"scene.json: objects[1].radius: must be a number"}},
    {"UnknownObjectType",
     [] { return Spoiled([](json& s) { s["objects"][0]["type"] = "cone"; }); },
     nullptr,
     "",
     {"scene.json: objects[0].type: 'cone' is not one of"}},
    {"ShadowParameterOutOfRange",
     [] { return Spoiled([](json& s) {
            // 40 is above the upper bound of 15, and the message puts the light's field before the
            // parameter's name; SettingOutOfRange meets the same kind of check through --set,
            // without a field.
            s["lights"][0]["shadow"] = {{"pass1", 40}};
          }); },
     nullptr,
     "",
     {"scene.json: lights[0].shadow: pass1: 40 is outside the range 1..15"}},
    {"UnknownShadowParameter",
     [] { return Spoiled([](json& s) {
            s["lights"][0]["shadow"] = {{"pass3", 4}};
          }); },
     nullptr,
     "",
     {"scene.json: lights[0].shadow: unknown parameter 'pass3'"}},
    {"MissingObj", WithObj, nullptr, "", {"bad.obj: no such file"}},
    {"ObjVertexNotANumber",
     WithObj,
     "v 0 0 0\nv 1 0 0\nv 0 one 0\nf 1 2 3\n",
     "",
     {"bad.obj: line 3: 'one' is not a number"}},
    {"ObjFaceBeyondTheVertices",
     WithObj,
     "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n",
     "",
     {"bad.obj: line 5: '4' names no vertex"}},
    {"ObjWithoutFaces", WithObj, "v 0 0 0\n", "", {"bad.obj: the file has no faces"}},
    {"SettingOutOfRange",
     [] { return GoodScene().dump(); },
     nullptr,
     "--set pass2=99",
     {"pass2: 99 is outside the range 1..15"}},
    {"UnknownMode",
     [] { return GoodScene().dump(); },
     nullptr,
     "--mode lamp",
     {"--mode: 'lamp' is not one of simple, rectangle, disc, box, sphere"}},
    {"NegativeThreads",
     [] { return GoodScene().dump(); },
     nullptr,
     "--threads -2",
     {"--threads: must be 1 or more"}},
    {"SizeNotANumber", [] { return GoodScene().dump(); }, nullptr, "--width wide", {"--width"}},
    {"NoOutputFolder",
     [] { return GoodScene().dump(); },
     nullptr,
     "--out missing/out.png",
     {"--out: there is no folder missing"}},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of BadInput; without it a failure would show the struct's raw bytes.
void PrintTo(const BadInput& c, std::ostream* out) {
  *out << c.name;
}

class RenderInputTest : public testing::TestWithParam<BadInput> {};

// Writes the case's input files into a fresh folder, runs the program there, and checks the
// status, both streams and the folder's contents.
TEST_P(RenderInputTest, FailsWithOneLineAndWritesNothing) {
  const BadInput& c = GetParam();
  const RenderFolder folder;
  // Kept only when the case has no scene function; this file is never written.
  std::string sceneFile = "nowhere.json";
  if (c.scene) {
    sceneFile = "scene.json";
    WriteText(folder / sceneFile, c.scene());
  }
  if (c.objText != nullptr) WriteText(folder / "bad.obj", c.objText);
  // Listed after the inputs are written and before the run, so that a difference at the end can
  // only come from the run.
  const std::vector<std::string> inputs = folder.Files();

  // An attenuation image is asked for as well, so a run that wrote its outputs before it noticed
  // the fault would leave a file to be seen.
  const ProgramRun run =
      folder.Run("render " + sceneFile + " --height 16 --attenuation out.pfm " + c.options);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Lines(run.err), 1) << run.err;
  // The parts are looked for separately, so a case can check the file's name and the reason
  // without fixing the words between them.
  for (const std::string& part : c.message)
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  EXPECT_EQ(folder.Files(), inputs) << "the run left files behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderInputTest, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           // The name becomes part of the test's name, so each case needs a unique
                           // one made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
