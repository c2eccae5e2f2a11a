// The render command on bad input: one line on stderr naming the file and the field or line,
// exit status 2, and no file written.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/fixtures/render/render_run.h"

namespace {

using nlohmann::json;

// A small valid scene, which each case spoils.
json GoodScene() {
  // The cases' messages rely on these positions: lights[0] is the point light, objects[0] the
  // plane and objects[1] the sphere, and an object added by a case becomes objects[2]. Changing
  // the order here means changing the paths they expect.
  return {{"camera", {{"position", {0, -50, 30}}, {"target", {0, 0, 0}}, {"fov", 40}}},
          {"lights", {{{"type", "point"}, {"position", {0, 0, 50}}, {"target", {0, 0, 0}}}}},
          {"objects",
           {{{"type", "plane"}, {"size", {100, 100}}},
            {{"type", "sphere"}, {"radius", 5}, {"transform", {{"translate", {0, 0, 5}}}}}}}};
}

// A path of short folder names, longer than a path may be (PATH_MAX, 4096 bytes).
std::string LongPath() {
  // Each turn adds 99 letters and a slash, 100 bytes, so the loop stops after 41 turns at 4100 and
  // the file name brings the path to 4107. Every folder name is short enough by itself, which
  // leaves the total length as the only fault.
  std::string path;
  while (path.size() <= 4096)
    path += std::string(99, 'f') + "/";
  return path + "out.pfm";
}

// One bad input: the files of the run, its options, and what it must answer.
struct BadInput {
  // This also becomes the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  // The scene file's text, written to scene.json; without it the run names sceneFile.
  std::function<std::string()> scene = nullptr;
  // The OBJ file bad.obj beside the scene, when given.
  std::optional<std::string> obj = std::nullopt;
  // After the scene file; --out out.png and --attenuation out.pfm are added unless given.
  std::string options = "";
  // What the one line on stderr must hold.
  std::vector<std::string> message = {};
  // 2 is the status of input refused before rendering; a case whose output cannot be written sets
  // 1 instead.
  int status = 2;
  // Used only when no scene text is given; the default names a file that is not created. The text
  // goes into the command line as it stands, so '' there gives an empty name.
  std::string sceneFile = "nowhere.json";
};

// Each call starts from a fresh GoodScene, so one case's fault cannot reach another. The scene
// should hold a single fault, or the program may report a different one from the one expected.
std::string Spoiled(const std::function<void(json&)>& spoil) {
  json scene = GoodScene();
  spoil(scene);
  return scene.dump(2);
}

std::string WithObj() {
  return Spoiled([](json& s) { s["objects"].push_back({{"type", "obj"}, {"file", "bad.obj"}}); });
}

// The text is captured by value because the returned function runs long after the argument, often
// a temporary, is gone.
std::function<std::string()> Text(const std::string& text) {
  return [text] { return text; };
}

// A valid file of one face, for cases whose fault lies elsewhere: had the program got as far as
// reading it, nothing in it would be refused.
const char kTriangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// The scenes are functions, so a large one, such as the 64 MiB and one byte of SceneTooLarge, is
// built only when its test runs. Where a message gives a length, it is that of the whole echoed
// text: 300 letters and ".png" make 304, and 100000 digits with their two quotes make 100002.
// Fields must be given in the order in which BadInput declares them.
const BadInput kBadInputs[] = {
    {.name = "MissingScene", .message = {"nowhere.json: cannot read the file"}},
    {.name = "EmptySceneName", .message = {"the scene file name is empty"}, .sceneFile = "''"},
    {.name = "SceneIsADevice",
     .message = {"/dev/zero: is not a regular file"},
     .sceneFile = "/dev/zero"},
    {.name = "SceneIsAFolder", .message = {".: is not a regular file"}, .sceneFile = "."},
    {.name = "SceneTooLarge",
     .scene = [] { return std::string((64 << 20) + 1, ' '); },
     .message = {"scene.json: is larger than 64 MiB"}},
    {.name = "MalformedJson",
     .scene = Text("{\n  \"camera\": {\n    \"fov\": 40,,\n"),
     .message = {"scene.json: line 3, column"}},
    {.name = "NumberBeyondADouble",
     .scene = Text("{\n  \"camera\": {\"fov\": 1e400}}"),
     .message = {"scene.json: line 2, column 25: 1e400 is beyond the range of numbers"}},
    {.name = "UnknownField",
     .scene = [] { return Spoiled([](json& s) { s["camera"]["zoom"] = 2; }); },
     .message = {"scene.json: camera.zoom: unknown field"}},
    {.name = "MissingField",
     .scene = [] { return Spoiled([](json& s) { s.erase("camera"); }); },
     .message = {"scene.json: camera: is missing"}},
    {.name = "NegativeFieldOfView",
     .scene = [] { return Spoiled([](json& s) { s["camera"]["fov"] = -5; }); },
     .message = {"scene.json: camera.fov: must be above 0"}},
    {.name = "TextForANumber",
     .scene = [] { return Spoiled([](json& s) { s["objects"][1]["radius"] = "big"; }); },
     .message = {"scene.json: objects[1].radius: must be a number"}},
    {.name = "UnknownObjectType",
     .scene = [] { return Spoiled([](json& s) { s["objects"][0]["type"] = "cone"; }); },
     .message = {"scene.json: objects[0].type: 'cone' is not one of"}},
    {.name = "NulInAQuotedText",
     .scene =
         [] {
           // The length of 5 is needed: without it the string would end at the NUL and the type
           // would be just "co". The message must show the NUL as a visible \0.
           return Spoiled([](json& s) { s["objects"][0]["type"] = std::string("co\0ne", 5); });
         },
     .message = {"scene.json: objects[0].type: 'co\\0ne' is not one of"}},
    {.name = "LightTooFarAway",
     .scene = [] { return Spoiled([](json& s) {
                     // The index in the expected message is that of the component at fault, here
                     // z; the other two are in range.
                     s["lights"][0]["position"] = {0, 0, 1e19};
                   }); },
     .message = {"scene.json: lights[0].position[2]: must lie within -1e9..1e9"}},
    {.name = "OrthographicCameraTooWide",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // The field of view is taken out as the type changes, so that the width is all that
             // is left to refuse.
             s["camera"].erase("fov");
             s["camera"]["type"] = "orthographic";
             s["camera"]["width"] = 2e18;
           });
         },
     .message = {"scene.json: camera.width: must lie within -1e9..1e9"}},
    {.name = "ObjectTransformedTooFar",
     .scene =
         [] { return Spoiled([](json& s) {
                // The scale of 1e8 and the size of 100 are each below 1e9, but together they give
                // 1e10, and even half of that, 5e9, is too far. So the check must be made on the
                // transformed object, and the message names the object, not a field.
                s["objects"][0]["transform"] = {{"scale", 1e8}};
              }); },
     .message = {"scene.json: objects[0]: reaches beyond -1e9..1e9 once transformed"}},
    {.name = "ShadowParameterOutOfRange",
     .scene = [] { return Spoiled([](json& s) {
                     s["lights"][0]["shadow"] = {{"pass1", 40}};
                   }); },
     .message = {"scene.json: lights[0].shadow: pass1: 40 is outside the range 1..15"}},
    {.name = "ShadowParameterBeyondASignedInteger",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // This is 2^64 - 1, which JSON keeps as an unsigned number. Forced into a signed
             // 64-bit integer it would turn into -1, so the message must quote the digits as they
             // were written.
             s["lights"][0]["shadow"] = {{"pass1", std::uint64_t{18446744073709551615u}}};
           });
         },
     .message = {"scene.json: lights[0].shadow: pass1: '18446744073709551615' is not a valid "
                 "integer value; range 1..15"}},
    {.name = "UnknownShadowParameter",
     .scene = [] { return Spoiled([](json& s) {
                     s["lights"][0]["shadow"] = {{"pass3", 4}};
                   }); },
     .message = {"scene.json: lights[0].shadow: unknown parameter 'pass3'"}},
    {.name = "ShadowParameterNameWithNul",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // The length is 5 + 1 + 1 = 7. Cut at the NUL the name would be pass1, for which 4 is
             // a valid value, so the run is refused only if the whole name is compared.
             s["lights"][0]["shadow"] = {{std::string("pass1\0x", 7), 4}};
           });
         },
     .message = {"scene.json: lights[0].shadow: unknown parameter 'pass1\\0x'"}},
    {.name = "KeysOutOfOrder",
     .scene =
         [] {
           // In these paths the first index picks the key and the second its part, 0 for the frame
           // and 1 for the value, so keys[1][0] is the frame of the second key. Lists that begin
           // with a number stay arrays and do not turn into an object.
           return Spoiled([](json& s) { s["camera"]["fov"] = {{"keys", {{10, 30}, {5, 40}}}}; });
         },
     .message = {"scene.json: camera.fov.keys[1][0]: frame 5 follows frame 10"}},
    {.name = "TwoKeysAtOneFrame",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // Equal frames have a message of their own, apart from the one for frames that go
             // backwards.
             s["lights"][0]["intensity"] = {{"keys", {{3, 1}, {3, 2}}}};
           });
         },
     .message = {"scene.json: lights[0].intensity.keys[1][0]: frame 3 has two keys"}},
    {.name = "KeyValueNotANumber",
     .scene =
         [] { return Spoiled([](json& s) {
                s["camera"]["fov"] = {{"keys", {{0, "wide"}}}};
              }); },
     .message = {"scene.json: camera.fov.keys[0][1]: must be a number"}},
    {.name = "KeyFrameNotAnInteger",
     .scene = [] { return Spoiled([](json& s) {
                     // The value 30 is a valid field of view, so only the fractional frame can be
                     // refused.
                     s["camera"]["fov"] = {{"keys", {{0.5, 30}}}};
                   }); },
     .message = {"scene.json: camera.fov.keys[0][0]: must be an integer"}},
    {.name = "NoKeys",
     .scene =
         [] {
           // json::array() is spelled out because empty braces would not make an empty array.
           return Spoiled([](json& s) { s["lights"][0]["position"] = {{"keys", json::array()}}; });
         },
     .message = {"scene.json: lights[0].position.keys: must be a non-empty array of keys"}},
    {.name = "KeyValueOfTheWrongShape",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // The path stops at the value, keys[0][1], because the array as a whole has the wrong
             // length and no single component is at fault.
             s["objects"][1]["transform"]["translate"] = {{"keys", {{0, {1, 2}}}}};
           });
         },
     .message = {"scene.json: objects[1].transform.translate.keys[0][1]: must be an array of 3"}},
    {.name = "KeyNotAPair",
     .scene =
         [] {
           // A third member makes the key itself wrong, so the path ends at keys[0] with no index
           // for a part.
           return Spoiled([](json& s) { s["camera"]["target"] = {{"keys", {{0, {0, 0, 0}, 1}}}}; });
         },
     .message = {"scene.json: camera.target.keys[0]: must be a key: [frame, value]"}},
    {.name = "KeyedValueBreaksItsRule",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // A keyed value obeys the same rule as a still one, down to the component:
             // keys[1][1][1] is the second key, its value, its green. The first key is valid, so
             // checking that one alone would miss the fault.
             s["lights"][0]["color"] = {{"keys", {{0, {1, 1, 1}}, {9, {1, -1, 1}}}}};
           });
         },
     .message = {"scene.json: lights[0].color.keys[1][1][1]: must be 0 or more"}},
    {.name = "KeysOnAFieldThatCannotBeAnimated",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // Both radii would be valid if given still; the refusal comes from the field, not
             // from its values.
             s["objects"][1]["radius"] = {{"keys", {{0, 5}, {9, 8}}}};
           });
         },
     .message = {"scene.json: objects[1].radius: cannot be animated"}},
    {.name = "KeysOnAWholeTransform",
     .scene =
         [] {
           // The parts of a transform can be keyed one by one, as "translate" is in a case above,
           // and the message points the user there.
           return Spoiled([](json& s) { s["objects"][1]["transform"] = {{"keys", {{0, 5}}}}; });
         },
     .message = {"scene.json: objects[1].transform: cannot be animated as a whole; key its"}},
    {.name = "KeysOfAShadowParameterThatCannotBeAnimated",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // Both modes are real ones, so the keys are refused because the parameter takes none.
             s["lights"][0]["shadow"] = {{"shadow_Mode", {{"keys", {{0, "disc"}, {9, "box"}}}}}};
           });
         },
     .message = {"scene.json: lights[0].shadow.shadow_Mode: cannot be animated"}},
    {.name = "ShadowParameterKeyOutOfRange",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // The first key's 2 lies within 1..15 and the second's 99 does not, so each key has
             // to be checked. The message gives the key's path and then the parameter's own words.
             s["lights"][0]["shadow"] = {{"pass1", {{"keys", {{0, 2}, {9, 99}}}}}};
           });
         },
     .message = {"scene.json: lights[0].shadow.pass1.keys[1][1]: pass1: 99 is outside the range "
                 "1..15"}},
    {.name = "ShadowParameterKeysOutOfOrder",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // Keys of shadow parameters follow the same rule of order as keys of the other
             // fields, and are reported in the same words.
             s["lights"][0]["shadow"] = {{"shadow_width", {{"keys", {{9, 1}, {3, 2}}}}}};
           });
         },
     .message = {"scene.json: lights[0].shadow.shadow_width.keys[1][0]: frame 3 follows frame 9"}},
    {.name = "KeysOfAnUnknownShadowParameter",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // For a keyed parameter the unknown name is reported at the first key's value,
             // whereas a still one is reported at the shadow object.
             s["lights"][0]["shadow"] = {{"pass3", {{"keys", {{0, 2}}}}}};
           });
         },
     .message = {"scene.json: lights[0].shadow.pass3.keys[0][1]: unknown parameter 'pass3'"}},
    {.name = "LightNameTwice",
     .scene =
         [] {
           return Spoiled([](json& s) {
             s["lights"][0]["name"] = "key";
             // The light is named before it is copied, so both carry the name "key". The second of
             // the two is the one reported.
             s["lights"].push_back(s["lights"][0]);
           });
         },
     .message = {"scene.json: lights[1].name: is also the name of lights[0]"}},
    {.name = "EmptyLightName",
     .scene = [] { return Spoiled([](json& s) { s["lights"][0]["name"] = ""; }); },
     .message = {"scene.json: lights[0].name: must not be empty"}},
    {.name = "FramesPerSecondOutOfRange",
     .scene = [] { return Spoiled([](json& s) { s["fps"] = 0.5; }); },
     .message = {"scene.json: fps: must be a number from 1 to 4800"}},
    {.name = "MissingObj", .scene = WithObj, .message = {"bad.obj: cannot read the file"}},
    {.name = "ObjNameWithNul",
     .scene =
         [] {
           return Spoiled([](json& s) {
             // The length is 7 + 1 + 1 = 9. The valid file bad.obj is written beside the scene, so
             // a name cut at the NUL would open it and the run would not fail.
             s["objects"].push_back({{"type", "obj"}, {"file", std::string("bad.obj\0x", 9)}});
           });
         },
     .obj = kTriangle,
     .message = {"scene.json: objects[2].file: must not hold a NUL character"}},
    {.name = "ObjVertexNotANumber",
     .scene = WithObj,
     .obj = "v 0 0 0\nv 1 0 0\nv 0 one 0\nf 1 2 3\n",
     .message = {"bad.obj: line 3: 'one' is not a number"}},
    {.name = "ObjVertexNan",
     .scene = WithObj,
     .obj = "v 0 0 0\nv nan 0 0\n",
     .message = {"bad.obj: line 2: 'nan' is not a number"}},
    {.name = "ObjVertexInfinite",
     .scene = WithObj,
     .obj = "v 0 0 0\nv 0 -inf 0\n",
     .message = {"bad.obj: line 2: '-inf' is not a number"}},
    {.name = "ObjVertexTooLarge",
     .scene = WithObj,
     .obj = "v 0 0 1e39\n",
     .message = {"bad.obj: line 1: '1e39' must lie within -1e9..1e9"}},
    {.name = "ObjFaceBeyondTheVertices",
     .scene = WithObj,
     .obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n",
     .message = {"bad.obj: line 5: '4' names no vertex of the 3 so far"}},
    {.name = "ObjNormalIndexWithoutNormals",
     .scene = WithObj,
     .obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//5 2//5 3//5\n",
     .message = {"bad.obj: line 4: '1//5' names no normal of the 0 so far"}},
    {.name = "ObjBareCarriageReturns",
     .scene = WithObj,
     .obj = "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 9\r",
     .message = {"bad.obj: line 4: '9' names no vertex of the 3 so far"}},
    {.name = "ObjWithoutFaces",
     .scene = WithObj,
     .obj = "v 0 0 0\n",
     .message = {"bad.obj: the file has no faces"}},
    {.name = "SettingOutOfRange",
     .scene = Text(GoodScene().dump()),
     .options = "--set pass2=99",
     .message = {"pass2: 99 is outside the range 1..15"}},
    // Settings are checked before the scene is read, whether or not it has lights to take them.
    {.name = "SettingOutOfRangeWithoutLights",
     .scene = [] { return Spoiled([](json& s) { s["lights"] = json::array(); }); },
     .options = "--set pass2=99",
     .message = {"pass2: 99 is outside the range 1..15"}},
    {.name = "UnknownMode",
     .scene = Text(GoodScene().dump()),
     .options = "--mode lamp",
     .message = {"--mode: 'lamp' is not one of"}},
    {.name = "NegativeThreads",
     .scene = Text(GoodScene().dump()),
     .options = "--threads -2",
     .message = {"--threads: -2 is outside the range 1..1024"}},
    {.name = "NoThreads",
     .scene = Text(GoodScene().dump()),
     .options = "--threads 0",
     .message = {"--threads: 0 is outside the range 1..1024"}},
    {.name = "TooManyThreads",
     .scene = Text(GoodScene().dump()),
     .options = "--threads 1025",
     .message = {"--threads: 1025 is outside the range 1..1024"}},
    {.name = "SizeNotANumber",
     .scene = Text(GoodScene().dump()),
     .options = "--width wide",
     .message = {"--width", "(see --help)"}},
    // A module named on the command line is the user's input; the scene is not read.
    {.name = "ModuleMissing",
     .scene = Text(GoodScene().dump()),
     .options = "--module nowhere.so",
     .message = {"--module: cannot load the module /", "/nowhere.so: "}},
    {.name = "ModuleNotAModule",
     .scene = Text(GoodScene().dump()),
     .options = "--module scene.json",
     .message = {"--module: cannot load the module /", "/scene.json: "}},
    {.name = "EmptyModuleName",
     .scene = Text(GoodScene().dump()),
     .options = "--module=",
     .message = {"--module: the file name is empty"}},
    {.name = "NoOutputFolder",
     .scene = Text(GoodScene().dump()),
     .options = "--out missing/out.png",
     .message = {"--out: there is no folder missing"}},
    {.name = "EmptyOutputName",
     .scene = Text(GoodScene().dump()),
     .options = "--out ''",
     .message = {"--out: the file name is empty"}},
    {.name = "OutputOnADevice",
     .scene = Text(GoodScene().dump()),
     .options = "--out /dev/null",
     .message = {"--out: /dev/null is not a regular file"}},
    {.name = "OutputIsTheScene",
     .scene = Text(GoodScene().dump()),
     .options = "--out scene.json",
     .message = {"--out: scene.json is the input scene.json"}},
    {.name = "OutputIsAnObj",
     .scene = WithObj,
     .obj = kTriangle,
     .options = "--attenuation ./bad.obj",
     .message = {"--attenuation: ./bad.obj is the input bad.obj"}},
    {.name = "OutputsNameOneFile",
     .scene = Text(GoodScene().dump()),
     .options = "--out same --attenuation ./same",
     .message = {"--attenuation: ./same is also the file of --out"}},
    {.name = "OutputNameTooLongForTheFileSystem",
     .scene = Text(GoodScene().dump()),
     .options = "--out " + std::string(300, 'n') + ".png",
     .message = {"--out: the name is too long for the file system: nnnn", "… (304 characters)"}},
    {.name = "OutputPathPastPathMax",
     .scene = Text(GoodScene().dump()),
     .options = "--attenuation " + LongPath(),
     .message = {"--attenuation: the name is too long for the file system"}},
    // An echoed input is cut to a readable length, in the program's messages and the parser's.
    {.name = "HugeSettingValue",
     .scene = Text(GoodScene().dump()),
     .options = "--set pass1=" + std::string(100000, '7'),
     .message = {"pass1: '77777", "… (100002 characters) is not a valid integer"}},
    {.name = "HugeOptionValue",
     .scene = Text(GoodScene().dump()),
     .options = "--width " + std::string(100000, 'w'),
     .message = {"--width: 'wwww", "… (100002 characters) is not a whole number (see --help)"}},
    {.name = "SecondOutputCannotBeWritten",
     .scene = Text(GoodScene().dump()),
     .options = "--attenuation /proc/out.pfm",
     .message = {"cannot write /proc/out.pfm"},
     .status = 1},
};

// GoogleTest finds this overload through the namespace of BadInput and shows the case by its name;
// otherwise it would print the object's bytes.
void PrintTo(const BadInput& c, std::ostream* out) {
  *out << c.name;
}

// The run's options: the scene file, the case's options, and both outputs unless it gives them.
std::string Arguments(const BadInput& c, const std::string& sceneFile) {
  // The case's options are pasted in unquoted, so a case can hold several options and must quote
  // an empty value itself.
  std::string arguments = "render " + sceneFile + " --height 16 " + c.options;
  // A case that is not about outputs still asks for both files, so that the test can tell that
  // neither was written. NoThreads, for one, ends in "--threads 0 --out out.png --attenuation
  // out.pfm".
  if (c.options.find("--out") == std::string::npos) arguments += " --out out.png";
  if (c.options.find("--attenuation") == std::string::npos) arguments += " --attenuation out.pfm";
  return arguments;
}

class RenderInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(RenderInputTest, FailsWithOneLineAndWritesNothing) {
  const BadInput& c = GetParam();
  const RenderFolder folder;
  std::string sceneFile = c.sceneFile;
  // An empty function counts as false, and then the run names the case's own sceneFile and no
  // scene.json is written.
  if (c.scene) {
    sceneFile = "scene.json";
    WriteText(folder / sceneFile, c.scene());
  }
  if (c.obj) WriteText(folder / "bad.obj", *c.obj);
  // Taken after the inputs are written and before the run, so the same comparison serves cases
  // with no input file, with one and with two.
  const std::vector<std::string> inputs = folder.Files();

  const ProgramRun run = folder.Run(Arguments(c, sceneFile));
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  // This holds for the longest inputs too: a value of 100000 characters must not spread the
  // message over several lines.
  EXPECT_EQ(Lines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.rfind("areashadows: ", 0), 0u) << run.err;
  // A message is given in parts where the middle of the line varies or is cut, such as the
  // folder's absolute path before /nowhere.so.
  for (const std::string& part : c.message)
    EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  // The case with status 1 comes here as well: when the attenuation cannot be written to /proc,
  // out.png must not be left behind either.
  EXPECT_EQ(folder.Files(), inputs) << "the run left files behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderInputTest, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

// The lab's module lies beside the shadow module, and the program opens it only to serve: a
// program copied with the shadow module alone, in the same layout, still renders, and its serve
// command says what is missing.
TEST(LabModuleTest, WithoutItTheProgramRendersAndServeSaysWhyItCannot) {
  const RenderFolder folder;
  const std::filesystem::path program(AREASHADOWS_PROGRAM), module(AREASHADOWS_MODULE);
  const std::filesystem::path bin = folder / "bin";
  // The module's place is kept relative to the program. With the program in build/bin and the
  // module in build/lib, the relative path is ../lib, and bin/../lib is reduced to lib in the
  // test's folder.
  const std::filesystem::path modules =
      (bin / std::filesystem::relative(module.parent_path(), program.parent_path()))
          .lexically_normal();
  std::filesystem::create_directories(bin);
  // This may be the same folder as bin when the module lies beside the program; creating a folder
  // that exists is not an error.
  std::filesystem::create_directories(modules);
  // The copy gets a fixed name, which the command below relies on, and keeps the permissions that
  // let it run.
  std::filesystem::copy_file(program, bin / "areashadows");
  std::filesystem::copy_file(module, modules / module.filename());
  auto run = [&](const std::string& args) {
    const std::string command =
        "cd '" + folder.path.string() + "' && bin/areashadows " + args + " >run.out 2>run.err";
    // std::system returns a wait status, not the exit code, so it has to be unpacked. The -1 for a
    // run that did not exit normally matches neither status expected below.
    const int raw = std::system(command.c_str());
    // Both files are read at once because the next run overwrites them.
    return ProgramRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(folder / "run.out"),
                      ReadText(folder / "run.err")};
  };
  // No scene is named, so the built-in one is rendered, and at 4 x 2 pixels it takes little time.
  const ProgramRun render = run("render --width 4 --height 2 --out picture.png");
  EXPECT_EQ(render.status, 0) << render.err;
  // Port 0 lets the system choose a free port, so the test cannot clash with a port in use.
  const ProgramRun serve = run("serve --port 0");
  // The status is 1 and not 2, since the command line is valid and it is the installation that
  // lacks something.
  EXPECT_EQ(serve.status, 1);
  EXPECT_EQ(serve.out, "");
  EXPECT_EQ(serve.err.rfind("areashadows: the shadow lab cannot be opened: ", 0), 0u) << serve.err;
  EXPECT_EQ(Lines(serve.err), 1) << serve.err;
}

// --module loads the module it names, from the working folder when the path is relative, and
// renders with it as with the program's own.
TEST(ModuleOptionTest, ANamedModuleRendersAsTheProgramsOwn) {
  const RenderFolder folder;
  // The copy has another name and lies in the working folder, so the relative name given to
  // --module resolves only from there.
  std::filesystem::copy_file(AREASHADOWS_MODULE, folder / "copied.so");
  const std::string size = " --width 16 --height 8";
  const ProgramRun own = folder.Run("render --out own.png" + size);
  ASSERT_EQ(own.status, 0) << own.err;
  const ProgramRun named = folder.Run("render --module copied.so --out named.png" + size);
  ASSERT_EQ(named.status, 0) << named.err;
  // The two PNG files must agree byte for byte, although the runs leave the number of threads to
  // the program.
  EXPECT_EQ(ReadText(folder / "named.png"), ReadText(folder / "own.png"));
}
