#include "render/patterns_command.h"

#include <iostream>
#include <optional>

#include "render/empty_scene.h"
#include "render/host_objects.h"
#include "render/parameter_settings.h"
#include "render/sample_set_json.h"

int RunPatternsCommand(ClassDesc2& classDesc, std::span<const std::string> settings) {
  // 1. The shadow type with the user's settings.
  ShadowTypePtr shadowType(classDesc.CreateShadowType(0));
  if (!shadowType) {
    std::cerr << "areashadows: the module could not create a shadow type\n";
    return kModuleFailure;
  }
  for (const std::string& setting : settings) {
    if (const std::optional<std::string> error = ApplySetting(classDesc, *shadowType, setting)) {
      std::cerr << "areashadows: " << *error << '\n';
      return kUsageError;
    }
  }

  // 2. A generator for one light, updated for frame 0 of a scene without objects.
  LightRenderDesc lightDesc;
  ShadowGeneratorPtr generator(shadowType->CreateGenerator(nullptr, &lightDesc, 0));
  if (!generator) {
    std::cerr << "areashadows: the module could not create a shadow generator\n";
    return kModuleFailure;
  }
  EmptyRenderGlobals scene;
  if (!generator->Update(0, RendContext(), &scene, Matrix3())) {
    std::cerr << "areashadows: the shadow generator could not build its sample arrays\n";
    return kModuleFailure;
  }

  // 3. Its sample set.
  std::cout << SampleSetJson(static_cast<const VantorShadowGen&>(*generator)).dump() << '\n';
  return 0;
}
