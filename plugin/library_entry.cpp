#include "plugin/library_entry.h"

#include "plugin/module_objects.h"

int LibNumberClasses() {
  return 1;
}

ClassDesc* LibClassDesc(int i) {
  return i == 0 ? &vantorShadowClassDesc : nullptr;
}
