// The exports through which the host finds the module's classes.
#pragma once

#include "host/class_desc.h"

#if defined(_WIN32)
#define MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

MODULE_EXPORT int LibNumberClasses();
// The class descriptor for index 0; null for any other index.
MODULE_EXPORT ClassDesc* LibClassDesc(int i);
