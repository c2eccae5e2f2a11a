// The module's entry point and the exports through which the host finds its classes.
#pragma once

#include "host/class_desc.h"
#include "plugin/sample_set.h"
#include "win32/win32.h"

#if defined(_WIN32)
#define MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The host interface version the module is built for: 9000 in the high 16 bits, 21 in the
// next 8, 0 in the low 8.
inline constexpr unsigned long kLibVersion = 0x23281500;

// Called by the system: stores the instance handle on process attach and switches off the
// thread notifications. Succeeds for every reason.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

// The text of string 2, or null.
MODULE_EXPORT const char* LibDescription();
MODULE_EXPORT int LibNumberClasses();
// The class descriptor for index 0; null for any other index.
MODULE_EXPORT ClassDesc* LibClassDesc(int i);
MODULE_EXPORT unsigned long LibVersion();
// The sample set of one of the module's generators, as plugin/sample_set.h describes it.
MODULE_EXPORT int AreaShadowGetSampleSet(const ShadowGenerator* generator,
                                         AreaShadowSampleSet* set);
