/*
 * Copies every instance's triangles, moved to camera space, into one Embree scene and answers
 * nearest-hit queries on it. An instance's index in the frame serves as its geometry ID, which is
 * how a hit leads back to its item. Embree reports errors through a callback that keeps the first
 * message in the EmbreeDevice; the ViewScene constructor looks for an error once, after the
 * commit, and throws with that message.
 */
#include "render/view_scene.h"

#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

void KeepEmbreeError(void* userPtr, RTCError code, const char* message) {
  static_cast<EmbreeDevice*>(userPtr)->KeepError(code, message);
}

void AddItem(RTCDevice device, RTCScene scene, unsigned index, RenderItem& item) {
  const Mesh& mesh = *item.mesh;
  // An empty mesh is left out without shifting the others: if instance 1 of three is empty, the
  // IDs in the scene are 0 and 2.
  if (mesh.numVerts == 0 || mesh.numFaces == 0) return;
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), mesh.numVerts));
  auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), mesh.numFaces));
  // A buffer that could not be allocated comes back null and leaves an error on the device; the
  // geometry is then not attached, and the constructor's check after the commit reports it.
  if (vertices != nullptr && indices != nullptr) {
    for (int i = 0; i < mesh.numVerts; ++i) {
      const Point3 p = mesh.verts[i] * item.objToCam;
      vertices[3 * i + 0] = p.x;
      vertices[3 * i + 1] = p.y;
      vertices[3 * i + 2] = p.z;
    }
    for (int f = 0; f < mesh.numFaces; ++f) {
      for (int c = 0; c < 3; ++c)
        indices[3 * f + c] = mesh.faces[f].v[c];
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(scene, geometry, index);
  }
  // Attaching gave the scene a reference of its own; this drops the local one, which frees a
  // geometry that was not attached.
  rtcReleaseGeometry(geometry);
}

}  // namespace

EmbreeDevice::EmbreeDevice() : device(rtcNewDevice(nullptr)) {
  if (device == nullptr) throw std::runtime_error("Embree could not start");
  // The callback gets this object's address, so the object must not move while the device lives.
  rtcSetDeviceErrorFunction(device, KeepEmbreeError, this);
}

EmbreeDevice::~EmbreeDevice() {
  rtcReleaseDevice(device);
}

void EmbreeDevice::KeepError(RTCError code, const char* message) {
  const std::lock_guard lock(errorMutex);
  // Later errors are dropped until TakeFirstError empties the text.
  if (!firstError.empty()) return;
  firstError = "Embree error " + std::to_string(static_cast<int>(code)) + ": " +
               (message != nullptr ? message : "no details");
}

std::string EmbreeDevice::TakeFirstError() const {
  const std::lock_guard lock(errorMutex);
  return std::exchange(firstError, "");
}

ViewScene::ViewScene(const EmbreeDevice& device, Frame& frame)
    : scene(rtcNewScene(device.Handle())) {
  for (int i = 0; i < frame.InstanceCount(); ++i)
    AddItem(device.Handle(), scene, static_cast<unsigned>(i), *frame.GetInstance(i));
  rtcCommitScene(scene);
  // One query covers the buffers, the geometries and the commit, as Embree holds an error until it
  // is asked for. Throwing here skips the destructor, so the scene is not released.
  if (rtcGetDeviceError(device.Handle()) != RTC_ERROR_NONE) {
    // The scene is not released: after a failed build Embree's release ends the process (its
    // pool's task group was never waited for). The failure ends a command; a lab that goes on
    // serving keeps the failed scene, a leak that only a build's failure costs.
    const std::string error = device.TakeFirstError();
    // Embree's pool starts its threads as the first build needs them.
    if (error.find("pthread_create") != std::string::npos)
      throw std::runtime_error("cannot start Embree's threads (" + error + ")");
    throw std::runtime_error("Embree could not build the scene of the camera rays (" + error + ")");
  }
}

ViewScene::~ViewScene() {
  rtcReleaseScene(scene);
}

// The ray is in camera space like the vertices. Its direction need not have unit length: t counts
// in multiples of it. On a miss hit is left unchanged.
bool ViewScene::Intersect(const Point3& origin, const Point3& direction, float tnear,
                          ViewHit& hit) const {
  RTCIntersectContext context;
  rtcInitIntersectContext(&context);
  RTCRayHit record;
  record.ray.org_x = origin.x;
  record.ray.org_y = origin.y;
  record.ray.org_z = origin.z;
  record.ray.tnear = tnear;
  record.ray.dir_x = direction.x;
  record.ray.dir_y = direction.y;
  record.ray.dir_z = direction.z;
  record.ray.time = 0;
  record.ray.tfar = std::numeric_limits<float>::infinity();
  record.ray.mask = ~0u;
  record.ray.id = 0;
  record.ray.flags = 0;
  // Embree writes the hit only when there is one, so this value must be set beforehand for a miss
  // to be recognised.
  record.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  record.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(scene, &context, &record);
  if (record.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  // Embree shortens tfar to the nearest hit's distance.
  hit.t = record.ray.tfar;
  hit.item = static_cast<int>(record.hit.geomID);
  hit.face = static_cast<int>(record.hit.primID);
  hit.u = record.hit.u;
  hit.v = record.hit.v;
  // Embree's geometric normal is not normalised.
  hit.ng = Point3(record.hit.Ng_x, record.hit.Ng_y, record.hit.Ng_z);
  return true;
}
