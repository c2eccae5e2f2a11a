// Export macro of the host stand-in library, which the module and the renderer share as one
// loaded library (one heap, one set of counters, one descriptor list).
#pragma once

#if defined(_WIN32)
#if defined(HOST_BUILDING_LIBRARY)
#define HOST_API __declspec(dllexport)
#else
#define HOST_API __declspec(dllimport)
#endif
#else
#define HOST_API __attribute__((visibility("default")))
#endif
