// The area shadow module as the renderer reaches it. Every use of the module's exports goes
// through here, so that how the module is found (linked in, or loaded at run time) is this
// file's business alone.
#pragma once

#include "host/class_desc.h"

// The module's class descriptor of the "Area Shadows" shadow type (its class 0); null when the
// module offers none.
ClassDesc2* AreaShadowClassDesc();
