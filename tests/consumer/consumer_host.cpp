// A host built against the installed stand-in: loads each shadow module by its exports, creates
// a shadow type and a generator through the class descriptor, and prints what they answer.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "engine/render_objects.h"
#include "host/class_desc.h"
#include "host/shadow_bases.h"

namespace {

template <typename Function>
Function Export(void* module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}

// Prints the module's description, version and class; false when any step fails or the class
// is not className.
bool Visit(const char* path, const std::string& className) {
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::printf("cannot load %s: %s\n", path, dlerror());
    return false;
  }
  const auto description = Export<const char* (*)()>(module, "LibDescription");
  const auto version = Export<unsigned long (*)()>(module, "LibVersion");
  const auto classDesc = Export<ClassDesc* (*)(int)>(module, "LibClassDesc");
  if (description == nullptr || version == nullptr || classDesc == nullptr) return false;
  std::printf("%s: %s, version 0x%lx\n", path, description(), version());

  ClassDesc* desc = classDesc(0);
  ShadowType* shadowType = desc != nullptr ? desc->CreateShadowType(0) : nullptr;
  if (shadowType == nullptr) return false;
  std::printf("class %s\n", desc->ClassNameText());
  const bool named = desc->ClassNameText() == className;
  LightRenderDesc light;
  ShadowGenerator* generator = shadowType->CreateGenerator(nullptr, &light, 0);
  if (generator != nullptr) generator->DeleteThis();
  shadowType->DeleteThis();
  return named && generator != nullptr;
}

}  // namespace

int main() {
  const bool half = Visit(HALF_SHADOW_MODULE, "Half Shadow");
  const bool area = Visit(AREA_SHADOWS_MODULE, "Area Shadows");
  return half && area ? 0 : 1;
}
