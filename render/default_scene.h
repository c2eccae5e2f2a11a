// The scene that `areashadows render` renders when it is given none, compiled in from
// render/default_scene.json: a rectangle light over a floor with a box, a sphere, a thin pole and
// a tinted glass pane.
#pragma once

#include "render/scene.h"

// The JSON text of the default scene.
extern const char* const kDefaultSceneJson;

Scene DefaultScene();
