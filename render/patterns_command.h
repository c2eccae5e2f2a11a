// The "patterns" sub-command: the sample set that a generator builds for one light, printed as
// one line of JSON.
#pragma once

#include <span>
#include <string>

#include "engine/render_objects.h"
#include "host/class_desc.h"
#include "render/host_objects.h"
#include "shadowgen/vantor_shadow_gen.h"

// Exit status of a usage error: an unknown parameter, or a malformed or out-of-range value.
inline constexpr int kUsageError = 2;
// Exit status when the module cannot supply an object.
inline constexpr int kModuleFailure = 1;

// Creates a shadow type of classDesc, applies the NAME=VALUE settings in order, updates a
// generator at time 0 in an empty scene with the light at the world origin, and prints the
// sample set on stdout; with an svgPath it also draws the set into that file. On a bad setting
// it prints one line on stderr, nothing on stdout, and answers kUsageError; when the picture
// cannot be written, kModuleFailure.
int RunPatternsCommand(ClassDesc2& classDesc, std::span<const std::string> settings,
                       const std::string& svgPath = "");

// A generator of shadowType for one light at the world origin (lightDesc, which must outlive
// it), updated for frame 0 of a scene without objects. Throws std::runtime_error when the
// module cannot supply it or its sample arrays.
ShadowGeneratorPtr PatternGenerator(ShadowType& shadowType, LightRenderDesc& lightDesc);

// The generator's sample set drawn as SVG under a title of its mode and half-extents.
std::string SampleSetPicture(ClassDesc2& classDesc, const VantorShadowGen& generator);
