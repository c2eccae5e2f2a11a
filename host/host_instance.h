// The instance handle of the host library itself, the owner of the window classes that it
// registers (its custom controls and the command panel). Null off Windows, where the library
// lies in no Windows module.
#pragma once

#include "win32/win32.h"

HINSTANCE HostLibraryInstance();
