/*
 * Makes a shadow type, applies the user's settings, lets one generator build its sample set and
 * prints that as JSON, with an SVG picture on request. RunPatternsCommand turns failures into a
 * line on stderr and an exit status, while PatternGenerator reports them by throwing.
 */
#include "render/patterns_command.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "image/output_files.h"
#include "render/empty_scene.h"
#include "render/host_objects.h"
#include "render/sample_set_json.h"
#include "render/sample_set_svg.h"
#include "scene/float_text.h"
#include "scene/parameter_settings.h"
#include "shadowgen/shadow_mode.h"
#include "win32/win32.h"

namespace {

// "Rectangle Light, width 10, length 10, height 10": the mode's name in the rollout's list and
// the light's half-extents.
std::string PictureTitle(ClassDesc2& classDesc, const VantorShadowGen& generator) {
  // LoadStringA cuts a longer name to 63 characters and the closing null.
  char mode[64] = "";
  LoadStringA(classDesc.ModuleInstance(), static_cast<UINT>(shadowModeNames[generator.mode]), mode,
              sizeof(mode));
  return std::string(mode) + ", half-extents: width " + ShortestText(generator.lightWidth) +
         ", length " + ShortestText(generator.lightLength) + ", height " +
         ShortestText(generator.lightHeight);
}

}  // namespace

ShadowGeneratorPtr PatternGenerator(ShadowType& shadowType, LightRenderDesc& lightDesc) {
  // Owned from the start, so that the throw after a failed Update still releases the generator.
  ShadowGeneratorPtr generator(shadowType.CreateGenerator(nullptr, &lightDesc, 0));
  if (!generator) throw std::runtime_error("the module could not create a shadow generator");
  EmptyRenderGlobals scene;
  if (!generator->Update(0, RendContext(), &scene, Matrix3()))
    throw std::runtime_error("the shadow generator could not build its sample arrays");
  return generator;
}

std::string SampleSetPicture(ClassDesc2& classDesc, const VantorShadowGen& generator) {
  return SampleSetSvg(generator, PictureTitle(classDesc, generator));
}

int RunPatternsCommand(ClassDesc2& classDesc, std::span<const std::string> settings,
                       const std::string& svgPath) {
  // Checked before any object is made. A bare file name has no parent folder, and neither has an
  // empty svgPath, so both pass.
  const std::filesystem::path svgFolder = std::filesystem::path(svgPath).parent_path();
  if (!svgFolder.empty() && !std::filesystem::is_directory(svgFolder)) {
    std::cerr << "areashadows: --svg: there is no folder " << svgFolder.string() << '\n';
    return kUsageError;
  }

  // 1. The shadow type with the user's settings.
  ShadowTypePtr shadowType(classDesc.CreateShadowType(0));
  if (!shadowType) {
    std::cerr << "areashadows: the module could not create a shadow type\n";
    return kModuleFailure;
  }
  // The first bad setting ends the command before anything reaches stdout.
  for (const std::string& setting : settings) {
    if (const std::optional<std::string> error = ApplySetting(classDesc, *shadowType, setting)) {
      std::cerr << "areashadows: " << *error << '\n';
      return kUsageError;
    }
  }

  // 2. A generator for one light, and its picture.
  LightRenderDesc lightDesc;
  // lightDesc is declared outside the try block and shadowType before it, so both outlive the
  // generator made from them.
  try {
    const ShadowGeneratorPtr generator = PatternGenerator(*shadowType, lightDesc);
    // The cast is unchecked: it relies on the module's generators being of this class.
    const auto& areaGenerator = static_cast<const VantorShadowGen&>(*generator);
    if (!svgPath.empty()) {
      const std::string svg = SampleSetPicture(classDesc, areaGenerator);
      const OutputFile outputs[] = {TextFile(svgPath, svg)};
      WriteOutputs(outputs);
    }
    // Printed after the picture is written, so a failed write leaves stdout empty.
    std::cout << SampleSetJson(areaGenerator).dump() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "areashadows: " << error.what() << '\n';
    return kModuleFailure;
  }
  return 0;
}
