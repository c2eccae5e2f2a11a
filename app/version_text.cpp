/*
 * Builds the version report as one string, asking the module for its number and an Embree device,
 * made for the question, for the library's.
 */
#include "app/version_text.h"

#include <sstream>

#include "render/view_scene.h"

namespace {

// Embree gives its version as major * 10000 + minor * 100 + patch.
std::string EmbreeVersion() {
  const EmbreeDevice device;
  const long version =
      static_cast<long>(rtcGetDeviceProperty(device.Handle(), RTC_DEVICE_PROPERTY_VERSION));
  // 31305 gives 3, then 313 % 100 = 13, then 5: "3.13.5".
  return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "." +
         std::to_string(version % 100);
}

}  // namespace

std::string SoftwareName() {
  return std::string("areashadows ") + AREASHADOWS_VERSION;
}

std::string VersionText(const PluginModule& module, const std::string& modulePath) {
  const unsigned long libVersion = module.LibVersion();
  std::ostringstream text;
  // A LibVersion of 0x30201 reads "(3.2.1)"; std::dec must come before the parts, or they would
  // print in hexadecimal too.
  text << SoftwareName() << '\n'
       << "module " << modulePath << ": " << module.LibDescription() << ", LibVersion 0x"
       << std::hex << libVersion << std::dec << " (" << (libVersion >> 16) << '.'
       << (libVersion >> 8 & 0xFF) << '.' << (libVersion & 0xFF) << ")\n"
       << "Embree " << EmbreeVersion();
  return text.str();
}
