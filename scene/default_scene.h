// The scene that `areashadows render` renders when it is given none, compiled in from
// scene/default_scene.json: a rectangle light over a floor with a box, a sphere, a thin pole and
// a tinted glass pane.
#pragma once

#include "host/class_desc.h"
#include "scene/scene.h"

// The JSON text of the default scene.
extern const char* const kDefaultSceneJson;

// Its lights' shadow parameters are checked against classDesc, which must outlive it.
Scene DefaultScene(const ClassDesc2& classDesc);
