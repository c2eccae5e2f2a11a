/*
 * Holds the module's handle, which must be stored before a text can load, and the buffer that
 * texts load into.
 */
#include "plugin/resource_text.h"

namespace {

HINSTANCE moduleInstance = nullptr;
char textBuffer[256];

}  // namespace

HINSTANCE ModuleInstance() {
  return moduleInstance;
}

void SetModuleInstance(HINSTANCE instance) {
  moduleInstance = instance;
}

const char* LoadResourceText(int id) {
  if (moduleInstance == nullptr) return nullptr;
  // LoadStringA cuts longer texts to fit the buffer.
  if (LoadStringA(moduleInstance, id, textBuffer, sizeof textBuffer) == 0) return nullptr;
  return textBuffer;
}
