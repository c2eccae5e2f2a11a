/*
 * Keeps one Embree device alive for as long as its count of users is above zero, with the device
 * and the count changed together under one mutex. After the last release a later acquire starts
 * afresh with a new device.
 */
#include "tracer/embree_device.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex deviceMutex;
RTCDevice sharedDevice = nullptr;  // guarded by deviceMutex
int deviceUsers = 0;               // guarded by deviceMutex

void ReportEmbreeError(void*, RTCError code, const char* message) {
  std::fprintf(stderr, "vantor: Embree error (%s): %s\n", EmbreeErrorName(code),
               message != nullptr ? message : "no details");
}

}  // namespace

RTCDevice AcquireEmbreeDevice() {
  std::lock_guard<std::mutex> lock(deviceMutex);
  if (sharedDevice == nullptr) {
    sharedDevice = rtcNewDevice(nullptr);
    if (sharedDevice == nullptr) {
      // No device exists to ask, so a null one fetches the error of the failed creation.
      std::fprintf(stderr, "vantor: Embree could not start (%s); shadows are answered fully lit\n",
                   EmbreeErrorName(rtcGetDeviceError(nullptr)));
      // The count is untouched and the device still null, so the next call tries again.
      return nullptr;
    }
    rtcSetDeviceErrorFunction(sharedDevice, ReportEmbreeError, nullptr);
  }
  ++deviceUsers;
  return sharedDevice;
}

void ReleaseEmbreeDevice() {
  std::lock_guard<std::mutex> lock(deviceMutex);
  if (--deviceUsers > 0) return;
  rtcReleaseDevice(sharedDevice);
  // Without this the next acquire would hand out the released device.
  sharedDevice = nullptr;
}

const char* EmbreeErrorName(RTCError code) {
  switch (code) {
    case RTC_ERROR_NONE:
      return "no error";
    case RTC_ERROR_INVALID_ARGUMENT:
      return "invalid argument";
    case RTC_ERROR_INVALID_OPERATION:
      return "invalid operation";
    case RTC_ERROR_OUT_OF_MEMORY:
      return "out of memory";
    case RTC_ERROR_UNSUPPORTED_CPU:
      return "unsupported CPU";
    case RTC_ERROR_CANCELLED:
      return "cancelled";
    default:
      return "unknown error";
  }
}
