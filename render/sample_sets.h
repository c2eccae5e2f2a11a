// The sample set that a shadow type's generator builds for one light, as the patterns command
// prints it and the lab draws it.
#pragma once

#include <string>

#include "engine/render_objects.h"
#include "host/class_desc.h"
#include "render/host_objects.h"
#include "shadowgen/vantor_shadow_gen.h"

// A generator of shadowType for one light at the world origin (lightDesc, which must outlive
// it), updated for frame 0 of a scene without objects. Throws std::runtime_error when the
// module cannot supply it or its sample arrays.
ShadowGeneratorPtr PatternGenerator(ShadowType& shadowType, LightRenderDesc& lightDesc);

// The generator's sample set drawn as SVG under a title of its mode and half-extents.
std::string SampleSetPicture(ClassDesc2& classDesc, const VantorShadowGen& generator);
