/*
 * Stores the instance handle when the module is attached and answers the host's questions about
 * its description, class and version.
 */
#include "plugin/library_entry.h"

#include "plugin/module_objects.h"
#include "plugin/resource_text.h"
#include "shadowgen/resource_ids.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Detaching leaves the stored handle as it is.
  if (reason == DLL_PROCESS_ATTACH) {
    SetModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

const char* LibDescription() {
  return LoadResourceText(IDS_LIB_DESCRIPTION);
}

int LibNumberClasses() {
  return 1;
}

ClassDesc* LibClassDesc(int i) {
  return i == 0 ? &vantorShadowClassDesc : nullptr;
}

unsigned long LibVersion() {
  return kLibVersion;
}
