/*
 * Checks the picture's name and folder and then every setting before it creates a shadow type, so
 * bad input ends the run with nothing applied or written. The checked settings then go to the
 * shadow type, a SampleSet is built from it, and that set's record feeds both the picture and the
 * JSON. Exceptions thrown in this last stage become kExitFailure.
 */
#include "app/patterns_command.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "app/report_failure.h"
#include "image/output_files.h"
#include "render/failure.h"
#include "render/host_objects.h"
#include "render/sample_set_json.h"
#include "render/sample_sets.h"
#include "scene/parameter_settings.h"

int RunPatternsCommand(const PluginModule& module, ClassDesc2& classDesc,
                       std::span<const std::string> settings, const std::string& svgPath) {
  try {
    CheckNameFits("--svg", svgPath);
  } catch (const UsageError& error) {
    PrintFailure(error.what());
    return kExitBadInput;
  }
  const std::filesystem::path svgFolder = std::filesystem::path(svgPath).parent_path();
  // A bare file name has an empty parent, meaning the working folder; is_directory would answer
  // false for it.
  if (!svgFolder.empty() && !std::filesystem::is_directory(svgFolder)) {
    PrintFailure("--svg: there is no folder " + svgFolder.string());
    return kExitBadInput;
  }

  // 1. The user's settings, checked, and a shadow type to take them.
  std::vector<ParameterSetting> checked;
  for (const std::string& setting : settings) {
    auto parsed = ParseSetting(classDesc, setting);
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
      PrintFailure(*error);
      return kExitBadInput;
    }
    checked.push_back(std::get<ParameterSetting>(parsed));
  }
  ShadowTypePtr shadowType(classDesc.CreateShadowType(0));
  if (!shadowType) {
    PrintFailure("the module could not create a shadow type");
    return kExitFailure;
  }

  // 2. The sample set of a generator for one light, and its picture.
  try {
    ApplySettings(*shadowType, checked);
    const SampleSet sampleSet(module, *shadowType);
    if (!svgPath.empty()) {
      const std::string svg = SampleSetPicture(classDesc, sampleSet.Record());
      const OutputFile outputs[] = {TextFile(svgPath, svg)};
      WriteOutputs(outputs);
    }
    // Printed after the picture is written, so that a failed write leaves stdout empty.
    std::cout << SampleSetJson(sampleSet.Record()).dump() << '\n';
  } catch (const std::exception& error) {
    PrintFailure(error.what());
    return kExitFailure;
  }
  return 0;
}
