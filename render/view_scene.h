// What the camera sees: an Embree scene of the frame's render items in camera space, built once
// per frame, for the camera rays. Geometry ids are instance indices and primitive ids face
// indices, as in the shadow engine.
#pragma once

#include <embree3/rtcore.h>

#include <mutex>
#include <string>

#include "host/point3.h"
#include "render/frame.h"

// The renderer's own Embree device. Its error callback keeps the first error's message for the
// failure that the renderer then reports.
class EmbreeDevice {
 public:
  EmbreeDevice();
  EmbreeDevice(const EmbreeDevice&) = delete;
  EmbreeDevice& operator=(const EmbreeDevice&) = delete;
  ~EmbreeDevice();

  RTCDevice Handle() const { return device; }

  // Called by Embree, on any thread.
  void KeepError(RTCError code, const char* message);
  // "Embree error 2: ...", the first since the last taken, or empty while there was none.
  std::string TakeFirstError() const;

 private:
  RTCDevice device;
  // Embree's reports, apart from the device's own state: taken through a const device.
  mutable std::mutex errorMutex;
  mutable std::string firstError;
};

struct ViewHit {
  float t;     // distance along the ray
  int item;    // instance index
  int face;    // face index in the item's mesh
  float u, v;  // barycentric coordinates of corners 1 and 2
  Point3 ng;   // geometric normal, camera space, not normalised
};

class ViewScene {
 public:
  // Throws std::runtime_error when Embree cannot build it.
  ViewScene(const EmbreeDevice& device, Frame& frame);
  ViewScene(const ViewScene&) = delete;
  ViewScene& operator=(const ViewScene&) = delete;
  ~ViewScene();

  // The nearest face that the ray meets beyond tnear; false when it meets none.
  bool Intersect(const Point3& origin, const Point3& direction, float tnear, ViewHit& hit) const;

 private:
  RTCScene scene;
};
