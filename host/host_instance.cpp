#include "host/host_instance.h"

namespace {

// An address inside the host library, by which the system finds the library's module.
const char libraryAnchor = 0;

}  // namespace

HINSTANCE HostLibraryInstance() {
  static const HINSTANCE instance = [] {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        &libraryAnchor, &module);
    return module;
  }();
  return instance;
}
