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
