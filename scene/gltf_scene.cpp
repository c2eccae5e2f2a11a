#include "scene/gltf_scene.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "scene/input_file.h"
#include "scene/scene_error.h"
#include "scene/scene_json.h"
#include "scene/scene_pose.h"
#include "scene/scene_values.h"

namespace {

using nlohmann::json;

// As large as an OBJ mesh may be: a glTF file and each of its buffers hold meshes.
constexpr std::size_t kLargestGltfFile = std::size_t{1} << 30;

// glTF leaves a camera's aspect ratio to the viewport when it gives none; this is the render's
// default image's, 1280 by 720.
constexpr double kDefaultAspectRatio = 16.0 / 9.0;

// glTF's column-major 4x4 matrices, composed in double precision before they become the scene's.
using Matrix4 = std::array<double, 16>;

constexpr Matrix4 kIdentity4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 m{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0;
      for (int k = 0; k < 4; ++k)
        sum += a[k * 4 + row] * b[column * 4 + k];
      m[column * 4 + row] = sum;
    }
  }
  return m;
}

// The files that the library may read for a scene: those its URIs name within the scene file's
// folder. The library tries each URI within the folder and then within the working folder; its
// callbacks below refuse the second, and any URI that would leave the folder.
struct FileAccess {
  std::string folderPrefix;  // the folder as the library joins a URI to it, with its '/'
  std::vector<std::filesystem::path>& files;
  std::string failure;  // the first refusal or read error, which replaces the library's message
};

// What keeps uri from naming a file within the scene's folder; empty when nothing does.
std::string UriProblem(const std::string& uri) {
  if (uri.empty()) return "names no file";
  if (uri.find('\0') != std::string::npos) return "holds a NUL character";
  if (uri.front() == '/') return "is an absolute path; only files beside the scene are read";
  // A scheme ("http:", "file:") is letters, digits, '+', '-' and '.' before the first ':'.
  const std::size_t colon = uri.find(':');
  if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(uri[0])) &&
      std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      })) {
    return "is a URL, which is never fetched; only files beside the scene are read";
  }
  for (std::size_t start = 0; start <= uri.size();) {
    const std::size_t end = std::min(uri.find('/', start), uri.size());
    if (uri.compare(start, end - start, "..") == 0)
      return "reaches outside the scene file's folder through '..'";
    start = end + 1;
  }
  return "";
}

std::string ExpandFilePath(const std::string& path, void* data) {
  FileAccess& access = *static_cast<FileAccess*>(data);
  if (path.compare(0, access.folderPrefix.size(), access.folderPrefix) != 0) return "";
  const std::string uri = path.substr(access.folderPrefix.size());
  const std::string problem = UriProblem(uri);
  if (problem.empty()) return path;
  if (access.failure.empty()) access.failure = "the buffer '" + uri + "' " + problem;
  return "";
}

// Only paths that ExpandFilePath let through are tried; whether they exist, the read says.
bool FileExists(const std::string& path, void*) {
  return !path.empty();
}

bool ReadWholeFile(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                   void* data) {
  FileAccess& access = *static_cast<FileAccess*>(data);
  try {
    const std::string bytes = ReadInputFile(
        path, std::filesystem::path(path).lexically_normal().string(), kLargestGltfFile);
    out->assign(bytes.begin(), bytes.end());
    access.files.push_back(path);
    return true;
  } catch (const SceneError& failure) {
    if (access.failure.empty()) access.failure = failure.what();
    *error = failure.what();
    return false;
  }
}

// Textures are not read, so their images are taken as they are and never decoded.
bool KeepImageUndecoded(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                        const unsigned char*, int, void*) {
  return true;
}

// The library's messages, one or more lines each ending in a newline, as one line.
std::string OneLine(const std::string& text) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) line += (line.empty() ? "" : "; ") + text.substr(start, end - start);
    start = end + 1;
  }
  // nlohmann's messages start with their id ("[json.exception.parse_error.101] parse error at").
  const std::string marker = "parse error at ";
  if (const std::size_t at = line.find(marker); line.starts_with("[json.") && at != line.npos)
    return line.substr(at + marker.size());
  return line.empty() ? "is not a glTF file" : line;
}

tinygltf::Model ReadModel(std::string_view bytes, bool binary, const std::string& shownName,
                          const std::filesystem::path& folder,
                          std::vector<std::filesystem::path>& files) {
  std::string folderPrefix = folder.empty() ? "." : folder.string();
  if (folderPrefix.back() != '/') folderPrefix += '/';
  FileAccess access{folderPrefix, files, ""};
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&FileExists, &ExpandFilePath, &ReadWholeFile, nullptr, &access});
  loader.SetImageLoader(&KeepImageUndecoded, nullptr);
  // The extras and extensions that the library keeps as its own values lose integers beyond
  // 32 bits and empty arrays; their JSON text keeps them as the file gives them.
  loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
  if (bytes.size() > std::numeric_limits<unsigned int>::max())
    throw SceneError(shownName + ": is larger than the glTF reader takes");
  tinygltf::Model model;
  std::string error, warning;
  bool read = false;
  try {
    // The library adds the '/' back, but to the root folder's own.
    const std::string base =
        folderPrefix == "/" ? folderPrefix : folderPrefix.substr(0, folderPrefix.size() - 1);
    const auto length = static_cast<unsigned int>(bytes.size());
    read = binary
               ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                             reinterpret_cast<const unsigned char*>(bytes.data()),
                                             length, base)
               : loader.LoadASCIIFromString(&model, &error, &warning, bytes.data(), length, base);
  } catch (const std::logic_error& failure) {
    // Some malformed files end in an exception of the library's containers.
    throw SceneError(shownName + ": is malformed: " + failure.what());
  } catch (const json::exception& failure) {
    throw SceneError(shownName + ": " + OneLine(failure.what()));
  }
  if (!access.failure.empty()) throw SceneError(shownName + ": " + access.failure);
  // The library notes some errors, such as an array of the wrong length, and goes on with a
  // default in their place: they are refused as the ones it stops on.
  if (!read || !error.empty()) throw SceneError(shownName + ": " + OneLine(error));
  return model;
}

// Where values come from, for messages.
struct Source {
  const ClassDesc2& classDesc;
  const tinygltf::Model& model;
  std::string shownName;

  [[noreturn]] void Fail(const std::string& field, const std::string& message) const {
    throw SceneError(shownName + ": " + field + ": " + message);
  }

  // A number of the file as the scene's single precision, within the scene's range.
  float Number(double value, const std::string& field) const {
    const std::string problem = SceneValueProblem(value);
    if (!problem.empty()) Fail(field, problem);
    return static_cast<float>(value);
  }

  // The index of an element of list, which field names.
  template <class T>
  const T& Element(const std::vector<T>& list, int index, const std::string& field,
                   const char* listName) const {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
      Fail(field, std::to_string(index) + " names none of the " + std::to_string(list.size()) +
                      " " + listName);
    }
    return list[static_cast<std::size_t>(index)];
  }
};

// The glTF file's JSON text of an object's extras or extensions, parsed; null when it has none.
json Parsed(const std::string& text) {
  return text.empty() ? json() : json::parse(text);
}

// The node's transform relative to its parent: its matrix, or its translation, rotation and
// scale, applied scale first.
Matrix4 LocalMatrix(const Source& source, const tinygltf::Node& node, const std::string& field) {
  if (!node.matrix.empty()) {
    if (node.matrix.size() != 16) source.Fail(field + ".matrix", "must be 16 numbers");
    Matrix4 m;
    std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1)
      source.Fail(field + ".matrix", "must be affine: its last row 0, 0, 0, 1");
    return m;
  }
  Matrix4 m = kIdentity4;
  if (!node.scale.empty()) {
    if (node.scale.size() != 3) source.Fail(field + ".scale", "must be 3 numbers");
    Matrix4 s = kIdentity4;
    s[0] = node.scale[0];
    s[5] = node.scale[1];
    s[10] = node.scale[2];
    m = s;
  }
  if (!node.rotation.empty()) {
    if (node.rotation.size() != 4) source.Fail(field + ".rotation", "must be 4 numbers");
    double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2], w = node.rotation[3];
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(length > 0) || !std::isfinite(length))
      source.Fail(field + ".rotation", "must be a quaternion of some length");
    x /= length, y /= length, z /= length, w /= length;
    const Matrix4 r = {1 - 2 * (y * y + z * z),
                       2 * (x * y + z * w),
                       2 * (x * z - y * w),
                       0,
                       2 * (x * y - z * w),
                       1 - 2 * (x * x + z * z),
                       2 * (y * z + x * w),
                       0,
                       2 * (x * z + y * w),
                       2 * (y * z - x * w),
                       1 - 2 * (x * x + y * y),
                       0,
                       0,
                       0,
                       0,
                       1};
    m = Multiply(r, m);
  }
  if (!node.translation.empty()) {
    if (node.translation.size() != 3) source.Fail(field + ".translation", "must be 3 numbers");
    Matrix4 t = kIdentity4;
    t[12] = node.translation[0];
    t[13] = node.translation[1];
    t[14] = node.translation[2];
    m = Multiply(t, m);
  }
  return m;
}

// A world transform of the file as the scene's: glTF's y-up axes turned to the scene's z-up ones,
// (x, y, z) to (x, -z, y), which keeps both right-handed, and its columns as the rows of the
// host's row-vector matrix.
Matrix3 SceneMatrix(const Source& source, const Matrix4& world, const std::string& field) {
  Point3 rows[4];
  for (int column = 0; column < 4; ++column) {
    const double* c = &world[column * 4];
    const double turned[3] = {c[0], -c[2], c[1]};
    for (int axis = 0; axis < 3; ++axis) {
      if (!SceneValueProblem(turned[axis]).empty())
        source.Fail(field, std::string("its transform reaches beyond ") + kSceneValueRange);
      rows[column][axis] = static_cast<float>(turned[axis]);
    }
  }
  return Matrix3(rows[0], rows[1], rows[2], rows[3]);
}

double Determinant(const Matrix3& m) {
  const Point3 a = m.GetRow(0), b = m.GetRow(1), c = m.GetRow(2);
  return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
         double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
         double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
}

// Where a camera or light of a node stands and looks: its origin, its -z axis and its y axis,
// as glTF's cameras and lights face.
struct Aim {
  Point3 position, target, up;
};

Aim NodeAim(const Source& source, const Matrix3& toScene, const std::string& field) {
  Aim aim;
  aim.position = toScene.GetTrans();
  const Point3 forward = -toScene.GetRow(2);
  aim.up = toScene.GetRow(1);
  if (Length(forward) == 0) source.Fail(field, "its transform flattens its -z axis to nothing");
  // Far enough that the target differs from a position as large as a scene's can be.
  aim.target = aim.position + Normalize(forward) * std::max(1.0f, Length(aim.position));
  if (AimProblem(aim.position, aim.target, aim.up))
    source.Fail(field, "its transform leaves its y axis along its -z axis");
  return aim;
}

SceneCamera ReadCamera(const Source& source, int index, const Matrix3& toScene,
                       const std::string& nodeField) {
  const std::string field = "cameras[" + std::to_string(index) + "]";
  const tinygltf::Camera& camera =
      source.Element(source.model.cameras, index, nodeField + ".camera", "cameras");
  SceneCamera scene;
  const Aim aim = NodeAim(source, toScene, nodeField);
  scene.position = aim.position;
  scene.target = aim.target;
  scene.up = aim.up;
  if (camera.type == "perspective") {
    const tinygltf::PerspectiveCamera& p = camera.perspective;
    if (!(p.yfov > 0 && p.yfov < std::numbers::pi))
      source.Fail(field + ".perspective.yfov", "must be above 0 and below pi");
    if (p.aspectRatio < 0) source.Fail(field + ".perspective.aspectRatio", "must be above 0");
    source.Number(p.aspectRatio, field + ".perspective.aspectRatio");
    const double aspect = p.aspectRatio > 0 ? p.aspectRatio : kDefaultAspectRatio;
    // The scene's field of view is the horizontal one.
    const auto degrees =
        static_cast<float>(std::atan(std::tan(p.yfov / 2) * aspect) * 360 / std::numbers::pi);
    if (!(degrees > 0 && degrees < 180)) {
      source.Fail(field + ".perspective",
                  "its horizontal field of view must be above 0 and below 180 degrees");
    }
    scene.fovDegrees = degrees;
  } else if (camera.type == "orthographic") {
    scene.projection = SceneCamera::Projection::orthographic;
    const double xmag = camera.orthographic.xmag;
    if (!(xmag > 0)) source.Fail(field + ".orthographic.xmag", "must be above 0");
    scene.width = source.Number(2 * xmag, field + ".orthographic.xmag");
  } else {
    source.Fail(field + ".type", "'" + camera.type + "' is not one of perspective, orthographic");
  }
  return scene;
}

// The shadow parameters of extras.areaShadow, when extras has them.
std::vector<ParameterSetting> AreaShadow(const Source& source, const std::string& extras,
                                         const std::string& field) {
  const json parsed = Parsed(extras);
  if (!parsed.is_object() || !parsed.contains("areaShadow")) return {};
  return ReadShadowBlock(source.classDesc, parsed["areaShadow"], source.shownName,
                         field + ".extras.areaShadow", kDefaultFramesPerSecond);
}

SceneLight ReadLight(const Source& source, int index, const tinygltf::Node& node,
                     const Matrix3& toScene, const std::string& nodeField) {
  const std::string field = "extensions.KHR_lights_punctual.lights[" + std::to_string(index) + "]";
  const tinygltf::Light& light = source.Element(
      source.model.lights, index, nodeField + ".extensions.KHR_lights_punctual.light", "lights");
  SceneLight scene;
  scene.field = nodeField;
  scene.name = !node.name.empty() ? node.name : light.name;
  if (scene.name.find('\0') != std::string::npos)
    source.Fail(nodeField + ".name", "must not hold a NUL character");
  if (light.type == "point") {
    scene.kind = SceneLight::Kind::point;
  } else if (light.type == "spot") {
    scene.kind = SceneLight::Kind::spot;
    const double inner = light.spot.innerConeAngle, outer = light.spot.outerConeAngle;
    if (!(outer > 0 && outer <= std::numbers::pi / 2))
      source.Fail(field + ".spot.outerConeAngle", "must be above 0 and at most pi/2");
    if (!(inner >= 0 && inner < outer))
      source.Fail(field + ".spot.innerConeAngle", "must be 0 or more and below outerConeAngle");
    // glTF's cone angles are half angles in radians, the scene's full angles in degrees.
    scene.hotspotDegrees = static_cast<float>(inner * 360 / std::numbers::pi);
    scene.falloffDegrees = static_cast<float>(outer * 360 / std::numbers::pi);
  } else if (light.type == "directional") {
    scene.kind = SceneLight::Kind::directional;
  } else {
    source.Fail(field + ".type", "'" + light.type + "' is not one of point, spot, directional");
  }
  const Aim aim = NodeAim(source, toScene, nodeField);
  scene.position = aim.position;
  scene.target = aim.target;
  scene.up = aim.up;
  if (!light.color.empty()) {
    if (light.color.size() != 3) source.Fail(field + ".color", "must be 3 numbers");
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
      rgb[i] = source.Number(light.color[static_cast<std::size_t>(i)], field + ".color");
      if (rgb[i] < 0) source.Fail(field + ".color", "must be 0 or more in every channel");
    }
    scene.color = Color(rgb[0], rgb[1], rgb[2]);
  }
  scene.intensity = source.Number(light.intensity, field + ".intensity");
  if (scene.intensity < 0) source.Fail(field + ".intensity", "must be 0 or more");
  // The light's own settings, then its node's, which replace those of the same parameter.
  scene.shadow = AreaShadow(source, light.extras_json_string, field);
  for (ParameterSetting& setting : AreaShadow(source, node.extras_json_string, nodeField)) {
    std::erase_if(scene.shadow, [&setting](const ParameterSetting& earlier) {
      return earlier.param.def == setting.param.def;
    });
    scene.shadow.push_back(std::move(setting));
  }
  return scene;
}

// The light that the node's KHR_lights_punctual extension names, or none.
std::optional<int> NodeLight(const Source& source, const tinygltf::Node& node,
                             const std::string& nodeField) {
  const json extensions = Parsed(node.extensions_json_string);
  if (!extensions.is_object() || !extensions.contains("KHR_lights_punctual")) return std::nullopt;
  const std::string field = nodeField + ".extensions.KHR_lights_punctual";
  const json& extension = extensions["KHR_lights_punctual"];
  if (!extension.is_object() || !extension.contains("light") ||
      !extension["light"].is_number_integer())
    source.Fail(field, "must be an object whose light is the index of a light");
  const json& light = extension["light"];
  const long long index =
      light.is_number_unsigned() &&
              light.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max())
          ? -1
          : light.get<long long>();
  if (index < 0 || index > std::numeric_limits<int>::max())
    source.Fail(field + ".light", "must be the index of a light");
  return static_cast<int>(index);
}

// An accessor's elements where they lie in their buffer.
struct Elements {
  const unsigned char* first;
  std::size_t stride, count;
  int componentType;
};

Elements ReadAccessor(const Source& source, int index, const std::string& usedBy,
                      std::initializer_list<int> componentTypes, int type) {
  const tinygltf::Model& model = source.model;
  const tinygltf::Accessor& accessor = source.Element(model.accessors, index, usedBy, "accessors");
  const std::string field = "accessors[" + std::to_string(index) + "]";
  if (accessor.sparse.isSparse) source.Fail(field, "sparse accessors are not read");
  if (std::find(componentTypes.begin(), componentTypes.end(), accessor.componentType) ==
          componentTypes.end() ||
      accessor.type != type || accessor.normalized) {
    source.Fail(field, type == TINYGLTF_TYPE_VEC3
                           ? "must hold floats, three to an element"
                           : "must hold unsigned integers, one to an element, not normalized");
  }
  if (accessor.bufferView == -1)
    source.Fail(field, "has no bufferView: accessors of zeros are not read");
  const tinygltf::BufferView& view =
      source.Element(model.bufferViews, accessor.bufferView, field + ".bufferView", "bufferViews");
  const std::string viewField = "bufferViews[" + std::to_string(accessor.bufferView) + "]";
  const tinygltf::Buffer& buffer =
      source.Element(model.buffers, view.buffer, viewField + ".buffer", "buffers");
  const std::size_t size = buffer.data.size();
  if (view.byteOffset > size || view.byteLength > size - view.byteOffset)
    source.Fail(viewField, "reaches beyond the end of its buffer");
  const auto elementSize = static_cast<std::size_t>(
      tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor.componentType)) *
      tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type)));
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : elementSize;
  if (stride < elementSize) source.Fail(viewField + ".byteStride", "is smaller than an element");
  if (accessor.count == 0) return {nullptr, stride, 0, accessor.componentType};
  const std::size_t room = view.byteLength;
  if (accessor.byteOffset > room || room - accessor.byteOffset < elementSize ||
      (accessor.count - 1) > (room - accessor.byteOffset - elementSize) / stride)
    source.Fail(field, "reaches beyond the end of its buffer view");
  return {buffer.data.data() + view.byteOffset + accessor.byteOffset, stride, accessor.count,
          accessor.componentType};
}

std::vector<Point3> ReadPoints(const Source& source, int index, const std::string& usedBy) {
  const Elements elements =
      ReadAccessor(source, index, usedBy, {TINYGLTF_COMPONENT_TYPE_FLOAT}, TINYGLTF_TYPE_VEC3);
  if (elements.count > std::numeric_limits<std::uint32_t>::max())
    source.Fail(usedBy, "has more vertices than a mesh may");
  std::vector<Point3> points(elements.count);
  for (std::size_t i = 0; i < elements.count; ++i) {
    float xyz[3];
    std::memcpy(xyz, elements.first + i * elements.stride, sizeof(xyz));
    for (const float value : xyz) {
      if (!SceneValueProblem(value).empty())
        source.Fail("accessors[" + std::to_string(index) + "]",
                    std::string("every number must lie within ") + kSceneValueRange);
    }
    points[i] = Point3(xyz[0], xyz[1], xyz[2]);
  }
  return points;
}

std::vector<std::uint32_t> ReadIndices(const Source& source, int index, const std::string& usedBy,
                                       std::size_t vertices) {
  const Elements elements =
      ReadAccessor(source, index, usedBy,
                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
                   TINYGLTF_TYPE_SCALAR);
  std::vector<std::uint32_t> indices(elements.count);
  for (std::size_t i = 0; i < elements.count; ++i) {
    const unsigned char* at = elements.first + i * elements.stride;
    std::uint32_t value = 0;
    if (elements.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE) {
      value = *at;
    } else if (elements.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      std::uint16_t shortValue;
      std::memcpy(&shortValue, at, sizeof(shortValue));
      value = shortValue;
    } else {
      std::memcpy(&value, at, sizeof(value));
    }
    if (value >= vertices) {
      source.Fail("accessors[" + std::to_string(index) + "]",
                  "index " + std::to_string(value) + " names none of the " +
                      std::to_string(vertices) + " vertices");
    }
    indices[i] = value;
  }
  return indices;
}

// The triangles of the primitive's mode over its corners, in glTF's order for strips and fans,
// which keeps every triangle's front where the file has it.
std::vector<std::array<std::uint32_t, 3>> Triangles(const Source& source,
                                                    const std::vector<std::uint32_t>& corners,
                                                    int mode, const std::string& field) {
  std::vector<std::array<std::uint32_t, 3>> triangles;
  const std::size_t n = corners.size();
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    if (n % 3 != 0) source.Fail(field, std::to_string(n) + " corners do not make whole triangles");
    for (std::size_t i = 0; i + 2 < n; i += 3)
      triangles.push_back({corners[i], corners[i + 1], corners[i + 2]});
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    for (std::size_t i = 0; i + 2 < n; ++i) {
      const std::size_t odd = i % 2;
      triangles.push_back({corners[i], corners[i + 1 + odd], corners[i + 2 - odd]});
    }
  } else {
    for (std::size_t i = 1; i + 1 < n; ++i)
      triangles.push_back({corners[i], corners[i + 1], corners[0]});
  }
  return triangles;
}

// The material of a primitive, or nothing for one that an alpha mask leaves out. A blended
// surface of alpha a shows a times its colour and lets 1 - a of what lies behind through.
std::optional<SurfaceMaterial> ReadMaterial(const Source& source, int index,
                                            const std::string& usedBy) {
  SurfaceMaterial surface;
  if (index == -1) return surface;
  const tinygltf::Material& material =
      source.Element(source.model.materials, index, usedBy, "materials");
  const std::string field = "materials[" + std::to_string(index) + "]";
  const std::vector<double>& factor = material.pbrMetallicRoughness.baseColorFactor;
  float rgba[4];
  for (std::size_t i = 0; i < 4; ++i) {
    rgba[i] = static_cast<float>(factor[i]);
    if (!(factor[i] >= 0 && factor[i] <= 1)) {
      source.Fail(field + ".pbrMetallicRoughness.baseColorFactor",
                  "must lie within 0..1 in every channel");
    }
  }
  surface.diffuse = Color(rgba[0], rgba[1], rgba[2]);
  const float alpha = rgba[3];
  if (material.alphaMode == "MASK") {
    if (!(material.alphaCutoff >= 0)) source.Fail(field + ".alphaCutoff", "must be 0 or more");
    if (alpha < material.alphaCutoff) return std::nullopt;
  } else if (material.alphaMode == "BLEND") {
    if (alpha < 1) {
      surface.diffuse = Color(rgba[0] * alpha, rgba[1] * alpha, rgba[2] * alpha);
      surface.filter = Color(1 - alpha, 1 - alpha, 1 - alpha);
    }
  } else if (material.alphaMode != "OPAQUE") {
    source.Fail(field + ".alphaMode",
                "'" + material.alphaMode + "' is not one of OPAQUE, MASK, BLEND");
  }
  return surface;
}

// The objects of the node's mesh, one for each primitive of triangles, placed by toScene.
void ReadMesh(const Source& source, int index, const Matrix3& toScene, const std::string& nodeField,
              std::vector<SceneObject>& objects) {
  const tinygltf::Mesh& mesh =
      source.Element(source.model.meshes, index, nodeField + ".mesh", "meshes");
  const double determinant = Determinant(toScene);
  if (determinant == 0 || !std::isfinite(determinant))
    source.Fail(nodeField, "its transform flattens its mesh along an axis");
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
    const tinygltf::Primitive& primitive = mesh.primitives[p];
    const std::string field =
        "meshes[" + std::to_string(index) + "].primitives[" + std::to_string(p) + "]";
    const int mode = primitive.mode == -1 ? TINYGLTF_MODE_TRIANGLES : primitive.mode;
    if (mode < TINYGLTF_MODE_POINTS || mode > TINYGLTF_MODE_TRIANGLE_FAN)
      source.Fail(field + ".mode", std::to_string(mode) + " is not a mode of glTF");
    // Points and lines have no surface to render.
    if (mode < TINYGLTF_MODE_TRIANGLES) continue;
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end())
      source.Fail(field + ".attributes", "has no POSITION");
    std::optional<SurfaceMaterial> material =
        ReadMaterial(source, primitive.material, field + ".material");
    if (!material) continue;

    SceneObject object;
    object.field = nodeField;
    object.material = *material;
    object.objToWorld = toScene;
    TriangleMesh& triangles = object.mesh;
    triangles.positions = ReadPoints(source, position->second, field + ".attributes.POSITION");
    const std::size_t vertices = triangles.positions.size();
    std::vector<std::uint32_t> corners;
    if (primitive.indices != -1) {
      corners = ReadIndices(source, primitive.indices, field + ".indices", vertices);
    } else {
      for (std::size_t i = 0; i < vertices; ++i)
        corners.push_back(static_cast<std::uint32_t>(i));
    }
    triangles.triangles = Triangles(source, corners, mode, field);
    if (triangles.triangles.empty()) continue;
    // A mirroring transform turns the corners' order: glTF keeps the front where it was.
    if (determinant < 0) {
      for (auto& triangle : triangles.triangles)
        std::swap(triangle[1], triangle[2]);
    }
    if (const auto normal = primitive.attributes.find("NORMAL");
        normal != primitive.attributes.end()) {
      triangles.normals = ReadPoints(source, normal->second, field + ".attributes.NORMAL");
      if (triangles.normals.size() != vertices)
        source.Fail(field + ".attributes.NORMAL", "must have one normal for each position");
      // A normal without length has no direction to shade by: the faces' own then serve.
      if (std::any_of(triangles.normals.begin(), triangles.normals.end(),
                      [](const Point3& n) { return Length(n) == 0; }))
        triangles.normals.clear();
    }
    if (!PlacedWithinRange(triangles, object.objToWorld))
      source.Fail(nodeField, std::string("reaches beyond ") + kSceneValueRange + " once placed");
    objects.push_back(std::move(object));
  }
}

// The scene's lights, camera and objects from its node tree, depth first in the file's order;
// the first camera met is the scene's.
void ReadNodes(const Source& source, Scene& scene) {
  const tinygltf::Model& model = source.model;
  if (model.scenes.empty()) source.Fail("scenes", "the file has no scene to render");
  const int sceneIndex = model.defaultScene == -1 ? 0 : model.defaultScene;
  const tinygltf::Scene& root = source.Element(model.scenes, sceneIndex, "scene", "scenes");
  std::vector<bool> reached(model.nodes.size());
  std::vector<std::pair<int, Matrix4>> pending;
  const std::string rootField = "scenes[" + std::to_string(sceneIndex) + "].nodes";
  for (auto node = root.nodes.rbegin(); node != root.nodes.rend(); ++node) {
    source.Element(model.nodes, *node, rootField, "nodes");
    pending.emplace_back(*node, kIdentity4);
  }
  bool camera = false;
  while (!pending.empty()) {
    const auto [index, parent] = pending.back();
    pending.pop_back();
    const std::string field = "nodes[" + std::to_string(index) + "]";
    if (reached[static_cast<std::size_t>(index)])
      source.Fail(field, "is reached twice: the nodes must form trees");
    reached[static_cast<std::size_t>(index)] = true;
    const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(index)];
    const Matrix4 world = Multiply(parent, LocalMatrix(source, node, field));
    const Matrix3 toScene = SceneMatrix(source, world, field);
    if (node.camera != -1 && !camera) {
      scene.camera = ReadCamera(source, node.camera, toScene, field);
      camera = true;
    }
    if (const std::optional<int> light = NodeLight(source, node, field)) {
      scene.lights.push_back(ReadLight(source, *light, node, toScene, field));
      // A name met before stays with the light that had it; this one is known by its node.
      for (std::size_t i = 0; i + 1 < scene.lights.size(); ++i) {
        if (scene.lights[i].name == scene.lights.back().name) scene.lights.back().name.clear();
      }
    }
    if (node.mesh != -1) ReadMesh(source, node.mesh, toScene, field, scene.objects);
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
      source.Element(model.nodes, *child, field + ".children", "nodes");
      pending.emplace_back(*child, world);
    }
  }
  if (!camera) source.Fail(rootField, "no node of the scene has a camera, which a render needs");
}

// A directional light shines from the plane through its position, and glTF's from beyond the
// scene: its position moves back along its direction until no corner lies behind that plane.
void PlaceDirectionalLights(Scene& scene) {
  for (SceneLight& light : scene.lights) {
    if (light.kind != SceneLight::Kind::directional) continue;
    const Point3 direction = Normalize(light.target - light.position);
    float behind = 0;
    for (const SceneObject& object : scene.objects) {
      for (const Point3& corner : object.mesh.positions)
        behind = std::max(behind, Dot(light.position - corner * object.objToWorld, direction));
    }
    if (behind == 0) continue;
    const Point3 shift = direction * (behind + 1);
    light.position = light.position - shift;
    light.target = light.target - shift;
  }
}

std::string LowerCaseExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

bool IsGltfPath(const std::string& path) {
  const std::string extension = LowerCaseExtension(path);
  return extension == ".gltf" || extension == ".glb";
}

Scene LoadGltfScene(const ClassDesc2& classDesc, const std::string& path) {
  const std::string bytes = ReadInputFile(path, path, kLargestGltfFile);
  Scene scene = ParseGltfScene(classDesc, bytes, LowerCaseExtension(path) == ".glb", path,
                               std::filesystem::path(path).parent_path());
  scene.inputFiles.insert(scene.inputFiles.begin(), path);
  return scene;
}

Scene ParseGltfScene(const ClassDesc2& classDesc, std::string_view bytes, bool binary,
                     const std::string& shownName, const std::filesystem::path& folder) {
  Scene scene;
  scene.shownName = shownName;
  const tinygltf::Model model = ReadModel(bytes, binary, shownName, folder, scene.inputFiles);
  const Source source{classDesc, model, shownName};
  ReadNodes(source, scene);
  PlaceDirectionalLights(scene);
  return scene;
}

Scene LoadSceneFile(const ClassDesc2& classDesc, const std::string& path) {
  return IsGltfPath(path) ? LoadGltfScene(classDesc, path) : LoadScene(classDesc, path);
}
