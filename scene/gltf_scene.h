// glTF 2.0 scenes (.gltf and .glb), read with tinygltf: the meshes of the scene's node tree placed
// by their nodes, its first camera, its KHR_lights_punctual lights with their shadow parameters
// from extras.areaShadow, and the base colours of their materials. glTF's y-up axes become the
// scene's z-up ones. docs/scene-format.md documents the mapping.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/class_desc.h"
#include "scene/scene.h"

// Whether path names a glTF file by its extension, .gltf or .glb in any case.
bool IsGltfPath(const std::string& path);

// The scene in the glTF file at path (binary for .glb); the buffers it names are read from the
// file's folder and never from beyond it. Lights' shadow parameters are checked against
// classDesc, which must outlive the scene. Throws SceneError, naming the file, for a missing,
// truncated or malformed file with the library's reason, a buffer it cannot read, or a value
// that the scene cannot take.
Scene LoadGltfScene(const ClassDesc2& classDesc, const std::string& path);

// The scene in bytes, a glTF file's contents, which messages call shownName; the buffers it
// names are read from folder.
Scene ParseGltfScene(const ClassDesc2& classDesc, std::string_view bytes, bool binary,
                     const std::string& shownName, const std::filesystem::path& folder);

// The scene in the file at path: glTF for a glTF file's name (IsGltfPath), else JSON (LoadScene).
Scene LoadSceneFile(const ClassDesc2& classDesc, const std::string& path);
