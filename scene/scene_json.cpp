#include "scene/scene_json.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "host/param_block.h"
#include "host/point3.h"
#include "scene/float_text.h"
#include "scene/input_file.h"
#include "scene/obj_mesh.h"
#include "scene/scene_error.h"
#include "scene/scene_pose.h"
#include "scene/scene_values.h"
#include "scene/shapes.h"

namespace {

using nlohmann::json;

constexpr int kDefaultSphereSegments = 48;
constexpr int kFewestSphereSegments = 8;
constexpr int kMostSphereSegments = 1024;

constexpr std::size_t kLargestSceneFile = std::size_t{64} << 20;

// Where values come from, for messages, where the files they name lie, the files read, and the
// class whose shadow parameters the lights set.
struct Source {
  std::string shownName;
  std::filesystem::path folder;
  std::vector<std::filesystem::path>& files;
  const ClassDesc2& classDesc;

  [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
    throw SceneError(shownName + ": " + (field.empty() ? "" : field + ": ") + message);
  }
};

// One JSON value with its place in the scene ("objects[2].material").
struct Field {
  const json& value;
  std::string path;
  const Source& source;

  [[noreturn]] void Fail(const std::string& message) const { source.Fail(path, message); }

  bool Has(const char* key) const { return value.contains(key); }
  std::string Child(std::string_view key) const {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
  Field operator[](const char* key) const {
    if (!value.contains(key)) source.Fail(Child(key), "is missing");
    return {value[key], Child(key), source};
  }
  Field At(std::size_t i) const { return {value[i], path + "[" + std::to_string(i) + "]", source}; }

  // Whether the value is {"keys": ...}, which only animatable fields take (Animatable).
  bool IsKeys() const { return value.is_object() && value.contains("keys"); }
  // Keys where a field takes one value are refused as such, not as a value of the wrong kind.
  void RefuseKeys() const {
    if (IsKeys()) Fail("cannot be animated");
  }

  // An object whose keys are all among known.
  void ExpectObject(std::initializer_list<std::string_view> known) const {
    RefuseKeys();
    if (!value.is_object()) Fail("must be an object");
    for (const auto& item : value.items()) {
      bool found = false;
      for (std::string_view key : known)
        found = found || key == item.key();
      if (found) continue;
      std::string names;
      for (std::string_view key : known)
        names += (names.empty() ? "" : ", ") + std::string(key);
      source.Fail(Child(item.key()), "unknown field; known fields: " + names);
    }
  }
  const json& Array(std::size_t size = 0) const {
    RefuseKeys();
    if (!value.is_array() || (size > 0 && value.size() != size)) {
      Fail(size > 0 ? "must be an array of " + std::to_string(size) : "must be an array");
    }
    return value;
  }
  std::string String() const {
    RefuseKeys();
    if (!value.is_string()) Fail("must be a string");
    return value.get<std::string>();
  }
  bool Boolean() const {
    RefuseKeys();
    if (!value.is_boolean()) Fail("must be true or false");
    return value.get<bool>();
  }
  float Number() const {
    RefuseKeys();
    if (!value.is_number()) Fail("must be a number");
    const double number = value.get<double>();
    const std::string problem = SceneValueProblem(number);
    if (!problem.empty()) Fail(problem);
    return static_cast<float>(number);
  }
  float Positive() const {
    const float number = Number();
    if (!(number > 0)) Fail("must be above 0");
    return number;
  }
  float NotNegative() const {
    const float number = Number();
    if (number < 0) Fail("must be 0 or more");
    return number;
  }
  int Integer(int lowest, int highest) const {
    RefuseKeys();
    if (!value.is_number_integer()) Fail("must be an integer");
    // JSON's integers beyond a signed 64-bit one arrive unsigned, and would wrap to negatives.
    const bool beyond = value.is_number_unsigned() &&
                        value.get<std::uint64_t>() > std::numeric_limits<long long>::max();
    const long long number = beyond ? 0 : value.get<long long>();
    if (beyond || number < lowest || number > highest)
      Fail("must be an integer from " + std::to_string(lowest) + " to " + std::to_string(highest));
    return static_cast<int>(number);
  }
  Point3 Vector() const {
    Array(3);
    return Point3(At(0).Number(), At(1).Number(), At(2).Number());
  }
  Color Colour() const {
    Array(3);
    return Color(At(0).NotNegative(), At(1).NotNegative(), At(2).NotNegative());
  }
  // One of names, as its index.
  int Choice(std::initializer_list<std::string_view> names) const {
    const std::string text = String();
    int index = 0;
    std::string list;
    for (std::string_view name : names) {
      if (name == text) return index;
      list += (list.empty() ? "" : ", ") + std::string(name);
      ++index;
    }
    Fail("'" + text + "' is not one of " + list);
  }
};

// A direction from `from` to `to` that is usable with up: not empty, not along up.
void CheckAim(const Field& parent, const Point3& from, const Point3& to, const Point3& up) {
  if (auto problem = AimProblem(from, to, up))
    parent.source.Fail(parent.Child(problem->field), problem->message);
}

// The keys of {"keys": [[frame, value], ...]}, each value read by read: at least one, at whole
// frames in increasing order.
template <class T, class Read>
Keys<T> ReadKeys(const Field& field, const Read& read) {
  for (const auto& item : field.value.items()) {
    if (item.key() != "keys")
      field.source.Fail(field.Child(item.key()), "unknown field; known fields: keys");
  }
  const Field list = field["keys"];
  if (!list.value.is_array() || list.value.empty())
    list.Fail("must be a non-empty array of keys, each [frame, value]");
  Keys<T> keys;
  for (std::size_t i = 0; i < list.value.size(); ++i) {
    const Field key = list.At(i);
    if (!key.value.is_array() || key.value.size() != 2) key.Fail("must be a key: [frame, value]");
    const Field frame = key.At(0);
    const int number = frame.Integer(-kLargestFrame, kLargestFrame);
    if (!keys.empty() && number == keys.back().frame)
      frame.Fail("frame " + std::to_string(number) + " has two keys");
    if (!keys.empty() && number < keys.back().frame) {
      frame.Fail("frame " + std::to_string(number) + " follows frame " +
                 std::to_string(keys.back().frame) + ": keys go in increasing frame order");
    }
    keys.push_back({number, read(key.At(1))});
  }
  return keys;
}

// A field that may be animated: its one value, read by read, or its keys, which go to keys; the
// value is then the first key's until the scene is posed.
template <class T, class Read>
T Animatable(const Field& field, Keys<T>& keys, const Read& read) {
  if (!field.IsKeys()) return read(field);
  keys = ReadKeys<T>(field, read);
  return keys.front().value;
}

Point3 VectorValue(const Field& field) {
  return field.Vector();
}

Color ColourValue(const Field& field) {
  return field.Colour();
}

float PositiveValue(const Field& field) {
  return field.Positive();
}

float NotNegativeValue(const Field& field) {
  return field.NotNegative();
}

// A full angle of a cone or a view, in degrees.
float AngleValue(const Field& field) {
  const float degrees = field.Positive();
  if (degrees >= 180) field.Fail("must be below 180 degrees");
  return degrees;
}

SceneCamera ReadCamera(const Field& field) {
  field.ExpectObject({"type", "position", "target", "up", "fov", "width"});
  SceneCamera camera;
  if (field.Has("type")) {
    camera.projection =
        static_cast<SceneCamera::Projection>(field["type"].Choice({"perspective", "orthographic"}));
  }
  const bool perspective = camera.projection == SceneCamera::Projection::perspective;
  SceneCamera::KeyedFields& keys = camera.keys;
  camera.position = Animatable(field["position"], keys.position, VectorValue);
  camera.target = Animatable(field["target"], keys.target, VectorValue);
  if (field.Has("up")) camera.up = Animatable(field["up"], keys.up, VectorValue);
  // Keyed aims are checked at each frame that the scene is posed at.
  if (!keys.Any()) CheckAim(field, camera.position, camera.target, camera.up);
  if (perspective) {
    if (field.Has("width")) field["width"].Fail("is for orthographic cameras only");
    camera.fovDegrees = Animatable(field["fov"], keys.fovDegrees, AngleValue);
  } else {
    if (field.Has("fov")) field["fov"].Fail("is for perspective cameras only");
    camera.width = Animatable(field["width"], keys.width, PositiveValue);
  }
  return camera;
}

// A shadow parameter's value as the text that --set takes: integers, decimals, true or false as
// 1 or 0, a colour as r,g,b, and a string (a mode's name) as it is. Whether it suits the
// parameter is for ParseSetting to say, as it says for --set.
std::string SettingValue(const Field& field) {
  const json& value = field.value;
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_string()) return value.get<std::string>();
  // JSON's integers beyond a signed 64-bit one arrive unsigned.
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number()) return ShortestText(field.Number());
  if (value.is_array() && value.size() == 3) {
    return ShortestText(field.At(0).Number()) + "," + ShortestText(field.At(1).Number()) + "," +
           ShortestText(field.At(2).Number());
  }
  field.Fail("must be a number, true or false, a mode's name, or an array of three numbers");
}

// The still value of shadow parameter name that value gives, as ParseSetting checks it; a refused
// one fails at place with ParseSetting's message.
ParameterSetting ShadowValue(const std::string& name, const Field& value, const Field& place) {
  auto parsed = ParseSetting(value.source.classDesc, name + "=" + SettingValue(value));
  if (const std::string* error = std::get_if<std::string>(&parsed)) place.Fail(*error);
  return std::get<ParameterSetting>(parsed);
}

// The still values of keys, all of type T, as keys at the host's times of their frames.
template <typename T>
ParamKeys<T> AtHostTimes(const Keys<ParameterSetting>& keys, double fps) {
  ParamKeys<T> timed;
  for (const Key<ParameterSetting>& key : keys)
    timed.push_back({FrameTime(key.frame, fps), std::get<T>(key.value.value)});
  return timed;
}

// A keyed shadow parameter: each key's value read, and refused at its key, as the parameter's
// still value is, and the keys moved to the host's times of their frames, between which the
// parameter's block interpolates. Frames in increasing order give times in increasing order at
// every frame rate, as frames lie at least a tick apart.
ParameterSetting ShadowKeys(const std::string& name, const Field& value, double fps) {
  const std::optional<NamedParam> param = FindParameter(value.source.classDesc, name);
  if (param && (param->def->flags & P_ANIMATABLE) == 0)
    value.Fail(KeysResult{.status = KeysResult::NotAnimatable}.Message());
  const Keys<ParameterSetting> keys = ReadKeys<ParameterSetting>(
      value, [&name](const Field& key) { return ShadowValue(name, key, key); });
  const ParameterSetting& first = keys.front().value;
  ParameterSetting setting{first.param, {}};
  if (std::holds_alternative<int>(first.value))
    setting.value = AtHostTimes<int>(keys, fps);
  else if (std::holds_alternative<float>(first.value))
    setting.value = AtHostTimes<float>(keys, fps);
  else
    setting.value = AtHostTimes<Color>(keys, fps);
  return setting;
}

std::vector<ParameterSetting> ReadShadow(const Field& field, double fps) {
  field.RefuseKeys();
  if (!field.value.is_object()) field.Fail("must be an object");
  std::vector<ParameterSetting> settings;
  // Each value is taken as it is listed: looking it up by its name as a C string would lose
  // what follows a NUL byte of the name.
  for (const auto& item : field.value.items()) {
    const Field value{item.value(), field.Child(item.key()), field.source};
    settings.push_back(value.IsKeys() ? ShadowKeys(item.key(), value, fps)
                                      : ShadowValue(item.key(), value, field));
  }
  return settings;
}

SceneLight ReadLight(const Field& field, double fps) {
  field.ExpectObject({"type", "name", "position", "target", "up", "color", "intensity", "hotspot",
                      "falloff", "shadow"});
  SceneLight light;
  light.field = field.path;
  light.kind =
      static_cast<SceneLight::Kind>(field["type"].Choice({"point", "spot", "directional"}));
  if (field.Has("name")) {
    light.name = field["name"].String();
    if (light.name.empty()) field["name"].Fail("must not be empty");
    // Files and their layers take a name up to its first NUL.
    if (light.name.find('\0') != std::string::npos)
      field["name"].Fail("must not hold a NUL character");
  }
  SceneLight::KeyedFields& keys = light.keys;
  light.position = Animatable(field["position"], keys.position, VectorValue);
  light.target = Animatable(field["target"], keys.target, VectorValue);
  if (field.Has("up")) light.up = Animatable(field["up"], keys.up, VectorValue);
  if (!keys.Any()) CheckAim(field, light.position, light.target, light.up);
  if (field.Has("color")) light.color = Animatable(field["color"], keys.color, ColourValue);
  if (field.Has("intensity"))
    light.intensity = Animatable(field["intensity"], keys.intensity, NotNegativeValue);
  if (light.kind == SceneLight::Kind::spot) {
    if (field.Has("hotspot"))
      light.hotspotDegrees = Animatable(field["hotspot"], keys.hotspotDegrees, PositiveValue);
    if (field.Has("falloff"))
      light.falloffDegrees = Animatable(field["falloff"], keys.falloffDegrees, AngleValue);
    if (keys.hotspotDegrees.empty() && keys.falloffDegrees.empty() &&
        light.hotspotDegrees > light.falloffDegrees) {
      field.source.Fail(field.Child("hotspot"), "must not exceed the falloff");
    }
  } else {
    for (const char* key : {"hotspot", "falloff"}) {
      if (field.Has(key)) field[key].Fail("is for spot lights only");
    }
  }
  if (field.Has("shadow")) light.shadow = ReadShadow(field["shadow"], fps);
  return light;
}

// A scale: one number for every axis, or [x, y, z].
Point3 ScaleValue(const Field& field) {
  const Point3 s = field.value.is_array() ? field.Vector()
                                          : Point3(field.Number(), field.Number(), field.Number());
  if (ZeroAlongAnAxis(s)) field.Fail("must not be 0 along any axis");
  return s;
}

// The object's transform from its parts (TransformMatrix); with a keyed part, the parts are kept
// for each frame's transform, which the scene's poses make.
void ReadTransform(const Field& field, SceneObject& object) {
  if (field.IsKeys())
    field.Fail("cannot be animated as a whole; key its scale, rotate or translate");
  field.ExpectObject({"translate", "rotate", "scale"});
  TransformParts parts;
  std::optional<Point3> scale, rotate, translate;
  if (field.Has("scale")) scale = Animatable(field["scale"], parts.scale, ScaleValue);
  if (field.Has("rotate")) rotate = Animatable(field["rotate"], parts.rotate, VectorValue);
  if (field.Has("translate"))
    translate = Animatable(field["translate"], parts.translate, VectorValue);
  if (parts.scale.empty() && parts.rotate.empty() && parts.translate.empty()) {
    object.objToWorld = TransformMatrix(scale, rotate, translate);
    return;
  }
  // A still part as one key, which holds it at every frame.
  if (scale && parts.scale.empty()) parts.scale = {{0, *scale}};
  if (rotate && parts.rotate.empty()) parts.rotate = {{0, *rotate}};
  if (translate && parts.translate.empty()) parts.translate = {{0, *translate}};
  object.keyedTransform = std::move(parts);
}

SurfaceMaterial ReadMaterial(const Field& field) {
  field.ExpectObject({"diffuse", "filter", "castsShadows", "supersampled"});
  SurfaceMaterial material;
  if (field.Has("diffuse")) material.diffuse = field["diffuse"].Colour();
  if (field.Has("filter")) {
    material.filter = field["filter"].Colour();
    if (material.filter->r > 1 || material.filter->g > 1 || material.filter->b > 1)
      field["filter"].Fail("must lie within 0..1 in every channel");
  }
  if (field.Has("castsShadows")) material.castsShadows = field["castsShadows"].Boolean();
  if (field.Has("supersampled")) material.supersampled = field["supersampled"].Boolean();
  return material;
}

// The last of lights, as field gave it, is named like no light before it.
void CheckNameIsNew(const Field& field, const std::vector<SceneLight>& lights) {
  const std::string& name = lights.back().name;
  if (name.empty()) return;
  for (std::size_t i = 0; i + 1 < lights.size(); ++i) {
    if (lights[i].name == name) field["name"].Fail("is also the name of " + lights[i].field);
  }
}

double ReadFramesPerSecond(const Field& field) {
  field.RefuseKeys();
  const double fps = field.value.is_number() ? field.value.get<double>() : 0;
  if (!(fps >= kFewestFramesPerSecond && fps <= kMostFramesPerSecond)) {
    field.Fail("must be a number from " + ShortestText(kFewestFramesPerSecond) + " to " +
               ShortestText(kMostFramesPerSecond));
  }
  return fps;
}

enum class ShapeType { plane, quad, box, sphere, obj };

TriangleMesh ReadShape(const Field& field, ShapeType type) {
  switch (type) {
    case ShapeType::plane: {
      field.ExpectObject({"type", "size", "transform", "material"});
      const Field size = field["size"];
      size.Array(2);
      return PlaneMesh(size.At(0).Positive(), size.At(1).Positive());
    }
    case ShapeType::quad: {
      field.ExpectObject({"type", "corners", "transform", "material"});
      const Field corners = field["corners"];
      corners.Array(4);
      return QuadMesh({corners.At(0).Vector(), corners.At(1).Vector(), corners.At(2).Vector(),
                       corners.At(3).Vector()});
    }
    case ShapeType::box: {
      field.ExpectObject({"type", "size", "transform", "material"});
      const Field size = field["size"];
      size.Array(3);
      return BoxMesh(Point3(size.At(0).Positive(), size.At(1).Positive(), size.At(2).Positive()));
    }
    case ShapeType::sphere: {
      field.ExpectObject({"type", "radius", "segments", "transform", "material"});
      const int segments = field.Has("segments") ? field["segments"].Integer(kFewestSphereSegments,
                                                                             kMostSphereSegments)
                                                 : kDefaultSphereSegments;
      return SphereMesh(field["radius"].Positive(), segments);
    }
    case ShapeType::obj:
      break;
  }
  field.ExpectObject({"type", "file", "transform", "material"});
  const std::string name = field["file"].String();
  if (name.find('\0') != std::string::npos) field["file"].Fail("must not hold a NUL character");
  const std::filesystem::path file = field.source.folder / name;
  field.source.files.push_back(file);
  return LoadObjMesh(file.string(), file.lexically_normal().string());
}

// Every corner of the object in the world is within the bounds of a scene's numbers, however
// large its transform makes it.
void CheckPlacement(const Field& field, const SceneObject& object) {
  if (!PlacedWithinRange(object.mesh, object.objToWorld))
    field.Fail(std::string("reaches beyond ") + kSceneValueRange + " once transformed");
}

SceneObject ReadObject(const Field& field) {
  if (!field.value.is_object()) field.Fail("must be an object");
  SceneObject object;
  object.field = field.path;
  const auto type =
      static_cast<ShapeType>(field["type"].Choice({"plane", "quad", "box", "sphere", "obj"}));
  object.mesh = ReadShape(field, type);
  if (field.Has("transform")) ReadTransform(field["transform"], object);
  if (field.Has("material")) object.material = ReadMaterial(field["material"]);
  // A keyed transform is placed at each frame that the scene is posed at.
  if (!object.keyedTransform) CheckPlacement(field, object);
  return object;
}

// Builds the document as json::parse does, and keeps the place of an error, which the library's
// exception for a number beyond a double does not give.
class DocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using json_sax_dom_parser::json_sax_dom_parser;

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    errorPosition = position;
    errorToken = token;
    return json_sax_dom_parser::parse_error(position, token, error);
  }

  std::size_t errorPosition = 0;
  std::string errorToken;
};

// "line 3, column 5", as the library's own messages place an error.
std::string Place(const std::string& text, std::size_t position) {
  const std::string_view before = std::string_view(text).substr(0, position);
  const std::size_t lineStart = before.rfind('\n') + 1;
  return "line " + std::to_string(std::count(before.begin(), before.end(), '\n') + 1) +
         ", column " + std::to_string(position - lineStart);
}

// nlohmann's message without its prefix: "line 3, column 5: syntax error ...".
std::string ParseMessage(const json::parse_error& error) {
  const std::string text = error.what();
  const std::string marker = "parse error at ";
  const std::size_t at = text.find(marker);
  if (at != std::string::npos) return text.substr(at + marker.size());
  const std::size_t bracket = text.find("] ");
  return bracket != std::string::npos ? text.substr(bracket + 2) : text;
}

}  // namespace

Scene LoadScene(const ClassDesc2& classDesc, const std::string& path, std::string* text) {
  std::string read = ReadInputFile(path, path, kLargestSceneFile);
  Scene scene = ParseScene(classDesc, read, path, std::filesystem::path(path).parent_path());
  scene.inputFiles.insert(scene.inputFiles.begin(), path);
  if (text != nullptr) *text = std::move(read);
  return scene;
}

std::vector<ParameterSetting> ReadShadowBlock(const ClassDesc2& classDesc, const json& block,
                                              const std::string& shownName,
                                              const std::string& field, double fps) {
  std::vector<std::filesystem::path> files;
  const Source source{shownName, "", files, classDesc};
  return ReadShadow(Field{block, field, source}, fps);
}

Scene ParseScene(const ClassDesc2& classDesc, const std::string& text, const std::string& shownName,
                 const std::filesystem::path& folder) {
  json document;
  DocumentReader reader(document);
  try {
    json::sax_parse(text, &reader);
  } catch (const json::parse_error& error) {
    throw SceneError(shownName + ": " + ParseMessage(error));
  } catch (const json::out_of_range&) {
    throw SceneError(shownName + ": " + Place(text, reader.errorPosition) + ": " +
                     reader.errorToken + " is beyond the range of numbers");
  }
  Scene scene;
  scene.shownName = shownName;
  const Source source{shownName, folder, scene.inputFiles, classDesc};
  const Field root{document, "", source};
  root.ExpectObject({"camera", "ambient", "background", "fps", "lights", "objects"});

  scene.camera = ReadCamera(root["camera"]);
  if (root.Has("ambient")) scene.ambient = root["ambient"].Colour();
  if (root.Has("background")) scene.background = root["background"].Colour();
  if (root.Has("fps")) scene.fps = ReadFramesPerSecond(root["fps"]);
  const Field lights = root["lights"];
  for (std::size_t i = 0; i < lights.Array().size(); ++i) {
    scene.lights.push_back(ReadLight(lights.At(i), scene.fps));
    CheckNameIsNew(lights.At(i), scene.lights);
  }
  const Field objects = root["objects"];
  for (std::size_t i = 0; i < objects.Array().size(); ++i)
    scene.objects.push_back(ReadObject(objects.At(i)));
  // The still that a scene is read as is its frame 0.
  PoseScene(scene, 0);
  return scene;
}
