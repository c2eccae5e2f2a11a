// Owning pointers to what the module hands the renderer: shadow types and generators live on
// the host heap and are released through their own DeleteThis.
#pragma once

#include <memory>

#include "host/references.h"
#include "host/shadow_bases.h"

struct DeleteThisDeleter {
  template <typename T>
  void operator()(T* object) const {
    object->DeleteThis();
  }
};

using ShadowTypePtr = std::unique_ptr<ShadowType, DeleteThisDeleter>;
using ShadowGeneratorPtr = std::unique_ptr<ShadowGenerator, DeleteThisDeleter>;

// A copy of shadowType as a host copies an object, through its Clone with a remap of its own;
// null when the module could not make one.
inline ShadowTypePtr CloneShadowType(ShadowType& shadowType) {
  RemapDir remap;
  return ShadowTypePtr(static_cast<ShadowType*>(remap.CloneRef(&shadowType)));
}
