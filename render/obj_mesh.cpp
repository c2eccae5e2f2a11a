/*
 * Reads an OBJ file into a triangle mesh in two passes. CheckLines first goes through the text and
 * throws a SceneError that names the bad line; only then does tinyobjloader parse the file. Its
 * triangulated corners are copied out one by one, so the mesh shares no vertices between
 * triangles.
 */
#include "render/obj_mesh.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "render/scene_error.h"

namespace {

// The words are views into line and are valid only until its buffer changes; CheckLines splits
// each line anew after reading it.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < line.size()) {
    start = line.find_first_not_of(" \t\r", start);
    if (start == std::string_view::npos) break;
    // The last word has no blank after it, so find_first_of answers npos and min turns that into
    // the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

bool IsNumber(std::string_view word) {
  double value = 0;
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, value);
  // Reaching the end matters: "1.5x" parses as 1.5 but leaves the x, and is refused.
  return result.ec == std::errc() && result.ptr == end;
}

// A face corner "v", "v/vt", "v//vn" or "v/vt/vn" whose vertex index names one of the
// vertexCount vertices so far, counting from 1, or from the last when negative.
bool IsCorner(std::string_view word, long vertexCount) {
  const std::string_view index = word.substr(0, word.find('/'));
  long value = 0;
  const char* end = index.data() + index.size();
  const auto result = std::from_chars(index.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || value == 0) return false;
  // With 4 vertices so far, 1 to 4 and -1 to -4 pass, -4 being the first vertex; 0 was refused
  // above.
  return value > 0 ? value <= vertexCount : -value <= vertexCount;
}

// What tinyobjloader reads without complaint but would turn into wrong geometry: vertices with
// missing or malformed coordinates, faces with fewer than three corners or indices that name no
// vertex. The message names the line.
void CheckLines(const std::string& path, const std::string& shownName) {
  std::ifstream in(path);
  if (!in) throw SceneError(shownName + ": cannot open the file");
  std::string line;
  long vertexCount = 0;
  // The number goes up in the loop header so that blank lines, skipped by continue, still count.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    const std::string where = shownName + ": line " + std::to_string(number) + ": ";
    if (words[0] == "v" || words[0] == "vn") {
      if (words.size() < 4)
        throw SceneError(where + "'" + std::string(words[0]) + "' needs three coordinates");
      for (std::size_t i = 1; i < 4; ++i) {
        if (!IsNumber(words[i]))
          throw SceneError(where + "'" + std::string(words[i]) + "' is not a number");
      }
      // Counted as the lines go by, so a face can name only vertices that stand above it.
      if (words[0] == "v") ++vertexCount;
    } else if (words[0] == "f") {
      if (words.size() < 4) throw SceneError(where + "a face needs at least three corners");
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (!IsCorner(words[i], vertexCount)) {
          throw SceneError(where + "'" + std::string(words[i]) + "' names no vertex of the " +
                           std::to_string(vertexCount) + " so far");
        }
      }
    }
  }
}

// tinyobjloader's message of a failed read on one line: its first line, without the newline.
std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

TriangleMesh LoadObjMesh(const std::string& path, const std::string& shownName) {
  // Refuses folders as well as missing paths before a stream is opened on them.
  if (!std::filesystem::is_regular_file(path)) throw SceneError(shownName + ": no such file");
  CheckLines(path, shownName);

  tinyobj::ObjReaderConfig config;
  // Makes each face come out as groups of three corners, which the triangle loop below depends on.
  config.triangulate = true;
  // Material files that the OBJ names are looked for in its own folder.
  config.mtl_search_path = std::filesystem::path(path).parent_path().string();
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path, config)) {
    throw SceneError(shownName + ": " + FirstLine(reader.Error()));
  }

  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  TriangleMesh mesh;
  bool allNormals = true;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    for (const tinyobj::index_t& corner : shape.mesh.indices) {
      const float* v = &attrib.vertices[3 * static_cast<std::size_t>(corner.vertex_index)];
      mesh.positions.emplace_back(v[0], v[1], v[2]);
      allNormals = allNormals && corner.normal_index >= 0;
      if (corner.normal_index >= 0) {
        const float* n = &attrib.normals[3 * static_cast<std::size_t>(corner.normal_index)];
        mesh.normals.push_back(Normalize(Point3(n[0], n[1], n[2])));
      }
    }
  }
  // Normals are added only for corners that have one, so a single corner without would shift the
  // later ones against positions. The mesh therefore has a normal for each corner or none.
  if (!allNormals) mesh.normals.clear();
  const auto corners = static_cast<std::uint32_t>(mesh.positions.size());
  // Six corners give the triangles 0, 1, 2 and 3, 4, 5. Writing i + 2 < corners avoids the
  // unsigned wrap that corners - 2 would have for an empty mesh.
  for (std::uint32_t i = 0; i + 2 < corners; i += 3)
    mesh.triangles.push_back({i, i + 1, i + 2});
  if (mesh.triangles.empty()) throw SceneError(shownName + ": the file has no faces");
  return mesh;
}
