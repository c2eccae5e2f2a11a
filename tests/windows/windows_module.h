// The module as a Windows host meets it: loaded with LoadLibrary from beside the running program,
// its exports found with GetProcAddress, by name or by ordinal.
#pragma once

#include <windows.h>

#include <string>

#include "host/class_desc.h"

class WindowsModule {
 public:
  // Loads the module file name from the program's folder; Handle() is null when it cannot.
  explicit WindowsModule(const char* name = "VantorAreaShadow.dlo")
      : handle(LoadLibraryA((ProgramFolder() + name).c_str())) {}
  ~WindowsModule() {
    if (handle != nullptr) FreeLibrary(handle);
  }
  WindowsModule(const WindowsModule&) = delete;
  WindowsModule& operator=(const WindowsModule&) = delete;

  HMODULE Handle() const { return handle; }

  // An export by name or by ordinal, as a function of type Function; null when there is none.
  template <typename Function>
  Function Export(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
  }
  template <typename Function>
  Function Export(int ordinal) const {
    return Export<Function>(MAKEINTRESOURCEA(ordinal));
  }

  // The module's class descriptor 0, through LibClassDesc.
  ClassDesc* FirstClass() const {
    auto libClassDesc = Export<ClassDesc* (*)(int)>("LibClassDesc");
    return libClassDesc != nullptr ? libClassDesc(0) : nullptr;
  }

  // The folder of the running program, with a trailing separator.
  static std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
  }

 private:
  HMODULE handle;
};
