/*
 * Finds a renderer service by interface id and relays its answer.
 */
#include "engine/render_objects.h"

int SupersampleCondition(const RenderGlobals& globals) {
  if (globals.services == nullptr) return 0;
  BaseInterface* found = globals.services->GetInterface(SUPERSAMPLE_CONDITION_INTERFACE_ID);
  if (found == nullptr) return 0;
  // The id requested above is all that vouches for this downcast.
  return static_cast<ISupersampleCondition*>(found)->ConditionHolds();
}
