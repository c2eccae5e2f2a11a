// The enable rules of the two rollouts: the one place that decides which controls apply to the
// current settings.
#pragma once

#include "host/param_map.h"
#include "win32/win32.h"

// "Area Shadows": the sampling controls apply to the area modes, the light's dimensions to the
// area modes while dimensions is non-zero, and the height to the volume modes only.
void UpdateModeControls(int mode, int dimensions, IParamMap2* map, HWND window);

// "Optimizations": the antialiasing threshold applies with transparent shadows, the coplanar
// threshold with coplanar skipping.
void UpdateOptimizationControls(int skipCoplanar, int transparent, IParamMap2* map, HWND window);
