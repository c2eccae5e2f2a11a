// A frame without objects: the render globals of a scene that holds only the light.
#pragma once

#include "engine/render_objects.h"

class EmptyRenderGlobals : public RenderGlobals {
 public:
  int InstanceCount() override { return 0; }
  RenderItem* GetInstance(int) override { return nullptr; }
};
