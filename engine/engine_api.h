// Export macro of the ray-trace engine library (the host's VANTOR.dlu).
#pragma once

#if defined(_WIN32)
#if defined(VANTOR_BUILDING_LIBRARY)
#define VANTOR_API __declspec(dllexport)
#else
#define VANTOR_API __declspec(dllimport)
#endif
#else
#define VANTOR_API __attribute__((visibility("default")))
#endif

// The engine's inline accessors that every module built against it exports (the module's
// export table lists them): emitted wherever their header is compiled, even where unused.
#define ENGINE_EXPORTED_INLINE [[gnu::used, gnu::visibility("default")]]
