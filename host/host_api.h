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

// A host class whose every operation is pure or defined in its header: nothing of it, not even
// its virtual table, is in the host library. On Windows each module that needs its table emits
// its own, as for any class that no DLL exports.
#if defined(_WIN32)
#define HOST_INLINE_CLASS
#else
#define HOST_INLINE_CLASS HOST_API
#endif
