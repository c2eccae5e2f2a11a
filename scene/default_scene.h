// The scene that `areashadows render` renders when it is given none, compiled in from
// scene/default_scene.json: a rectangle light over a floor with a box, a sphere, a thin pole and
// a tinted glass pane.
#pragma once

#include "scene/scene.h"

// The JSON text of the default scene.
extern const char* const kDefaultSceneJson;

Scene DefaultScene();
