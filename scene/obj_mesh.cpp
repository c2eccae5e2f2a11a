#include "scene/obj_mesh.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "host/point3.h"
#include "scene/input_file.h"
#include "scene/scene_error.h"
#include "scene/scene_values.h"

namespace {

constexpr std::size_t kLargestObjFile = std::size_t{1} << 30;

// The lines of text as tinyobjloader splits them: at "\n", "\r\n" and a bare "\r".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < line.size()) {
    start = line.find_first_not_of(" \t", start);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

// A decimal number with an optional sign, as OBJ writes them; nothing else ("nan", "inf").
std::optional<double> Number(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  double value = 0;
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, value, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whether an index of a face corner names one of count elements so far, counting from 1, or
// from the last when negative.
bool NamesOneOf(std::string_view index, long count) {
  long value = 0;
  const char* end = index.data() + index.size();
  const auto result = std::from_chars(index.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || value == 0) return false;
  return value > 0 ? value <= count : -value <= count;
}

// The vertices and normals so far, which face corners may name.
struct ObjCounts {
  long vertices = 0;
  long normals = 0;
};

// What is wrong with a face corner "v", "v/vt", "v//vn" or "v/vt/vn": a vertex or normal index
// that names none so far; empty when nothing is. The texture coordinates are never read.
std::string CornerProblem(std::string_view word, const ObjCounts& counts) {
  const std::size_t slash = word.find('/');
  if (!NamesOneOf(word.substr(0, slash), counts.vertices))
    return "names no vertex of the " + std::to_string(counts.vertices) + " so far";
  const std::size_t second = slash == std::string_view::npos ? slash : word.find('/', slash + 1);
  if (second != std::string_view::npos && !NamesOneOf(word.substr(second + 1), counts.normals))
    return "names no normal of the " + std::to_string(counts.normals) + " so far";
  return "";
}

// One "v" or "vn" line: its three coordinates are numbers within the scene's bounds.
void CheckCoordinates(const std::vector<std::string_view>& words, const std::string& where) {
  if (words.size() < 4)
    throw SceneError(where + "'" + std::string(words[0]) + "' needs three coordinates");
  for (std::size_t i = 1; i < 4; ++i) {
    const std::optional<double> value = Number(words[i]);
    if (!value) throw SceneError(where + "'" + std::string(words[i]) + "' is not a number");
    const std::string problem = SceneValueProblem(*value);
    if (!problem.empty()) throw SceneError(where + "'" + std::string(words[i]) + "' " + problem);
  }
}

// What tinyobjloader reads without complaint but would turn into wrong geometry or reads out of
// bounds: vertices with missing or malformed coordinates, faces with fewer than three corners or
// indices that name no vertex or normal. The message names the line.
void CheckLines(std::string_view text, const std::string& shownName) {
  ObjCounts counts;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const std::vector<std::string_view> words = Words(lines[number - 1]);
    if (words.empty()) continue;
    const std::string where = shownName + ": line " + std::to_string(number) + ": ";
    if (words[0] == "v" || words[0] == "vn") {
      CheckCoordinates(words, where);
      ++(words[0] == "v" ? counts.vertices : counts.normals);
    } else if (words[0] == "f") {
      if (words.size() < 4) throw SceneError(where + "a face needs at least three corners");
      for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string problem = CornerProblem(words[i], counts);
        if (!problem.empty())
          throw SceneError(where + "'" + std::string(words[i]) + "' " + problem);
      }
    }
  }
}

// tinyobjloader's message of a failed read on one line: its first line, without the newline.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The three coordinates of element index of values, which holds three per element.
Point3 Element(const std::vector<tinyobj::real_t>& values, int index,
               const std::string& shownName) {
  if (index < 0 || 3 * static_cast<std::size_t>(index) + 2 >= values.size())
    throw SceneError(shownName + ": a face names an element that the file does not have");
  const tinyobj::real_t* v = &values[3 * static_cast<std::size_t>(index)];
  return Point3(v[0], v[1], v[2]);
}

// A normal without length would leave its corner unlit; the face's own stands in for it.
void GiveFaceNormalToCornersWithout(TriangleMesh& mesh, std::uint32_t first) {
  const Point3* p = &mesh.positions[first];
  const Point3 face = Normalize(Cross(p[1] - p[0], p[2] - p[0]));
  for (std::uint32_t i = first; i < first + 3; ++i) {
    if (Length(mesh.normals[i]) == 0.0f) mesh.normals[i] = face;
  }
}

}  // namespace

TriangleMesh LoadObjMesh(const std::string& path, const std::string& shownName) {
  const std::string text = ReadInputFile(path, shownName, kLargestObjFile);
  CheckLines(text, shownName);

  // Materials are the scene's, so the file's material library is never opened.
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  tinyobj::ObjReader reader;
  if (!reader.ParseFromString(text, "", config)) {
    throw SceneError(shownName + ": " + FirstLine(reader.Error()));
  }

  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  TriangleMesh mesh;
  bool allNormals = true;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    for (const tinyobj::index_t& corner : shape.mesh.indices) {
      mesh.positions.push_back(Element(attrib.vertices, corner.vertex_index, shownName));
      allNormals = allNormals && corner.normal_index >= 0;
      if (corner.normal_index >= 0)
        mesh.normals.push_back(Normalize(Element(attrib.normals, corner.normal_index, shownName)));
    }
  }
  if (!allNormals) mesh.normals.clear();
  const auto corners = static_cast<std::uint32_t>(mesh.positions.size());
  for (std::uint32_t i = 0; i + 2 < corners; i += 3) {
    mesh.triangles.push_back({i, i + 1, i + 2});
    if (!mesh.normals.empty()) GiveFaceNormalToCornersWithout(mesh, i);
  }
  if (mesh.triangles.empty()) throw SceneError(shownName + ": the file has no faces");
  return mesh;
}
