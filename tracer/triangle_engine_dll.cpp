// The engine DLL of the Windows build: its NewRayEngine is the triangle engine.
#include "tracer/triangle_engine.h"

VantorEngine* NewRayEngine() {
  return NewTriangleEngine();
}
