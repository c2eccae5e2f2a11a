// Scenes in JSON. docs/scene-format.md documents the format, with the embedded default scene as
// its example.
#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "scene/scene.h"

// The scene in the file at path; the files it names are relative to the file's folder, and its
// lights' shadow parameters are checked against classDesc, which must outlive the scene.
// Throws SceneError, naming the file and the field or line, for a missing or malformed file, an
// unknown field or a bad value, and likewise for the OBJ files it names. With text, the file's
// text as it was read is kept there too.
Scene LoadScene(const ClassDesc2& classDesc, const std::string& path, std::string* text = nullptr);

// The scene in text, which messages call shownName; the files it names are relative to folder.
Scene ParseScene(const ClassDesc2& classDesc, const std::string& text, const std::string& shownName,
                 const std::filesystem::path& folder);

// The shadow parameters that block gives outside a scene file (a glTF light's extras), read and
// refused as a light's "shadow" block is, keys at fps too; messages name shownName and field.
std::vector<ParameterSetting> ReadShadowBlock(const ClassDesc2& classDesc,
                                              const nlohmann::json& block,
                                              const std::string& shownName,
                                              const std::string& field, double fps);
