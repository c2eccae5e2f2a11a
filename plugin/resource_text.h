// The module's instance handle and the loader of its own texts.
#pragma once

#include "win32/win32.h"

// The handle the entry point stored when the process attached the module; null until then.
HINSTANCE ModuleInstance();
void SetModuleInstance(HINSTANCE instance);

// The text of string id, in one buffer of 256 characters shared by every call (a caller that
// keeps a text copies it before the next call); null when the module's handle is not known yet
// or the string does not exist or is empty.
const char* LoadResourceText(int id);
