// Off Windows there is no loader of Windows modules, so a module hands the Win32 stand-in its
// compiled resources itself (the bytes of a windres .res file, which cmake/CompileResources.cmake
// turns into a C++ array) and gets its instance handle back. LoadStringA and CreateDialogParamA
// then read that module's strings and dialog templates.
#pragma once

#if defined(_WIN32)
#error "Windows modules carry their own resources; this registry is for the Linux stand-in."
#endif

#include <cstddef>
#include <string>
#include <vector>

#include "win32/win32.h"
#include "win32/win32_api.h"

// Registers a module by its compiled resources, which must stay readable until the module is
// unregistered. Returns the module's instance handle, or null when the bytes are not a sequence
// of resources.
WIN32_API HINSTANCE Win32RegisterModule(const void* resourceData, std::size_t size);
// Forgets the module; its instance handle finds no resources afterwards.
WIN32_API void Win32UnregisterModule(HINSTANCE instance);

// One control of a dialog template. Rectangles are in dialog units.
struct Win32DialogItem {
  DWORD style;
  DWORD exStyle;
  RECT rect;
  int id;
  // A predefined class ordinal comes as its class name ("Button", "Edit", "Static", "ListBox",
  // "ScrollBar", "ComboBox"), an unknown ordinal as an empty name.
  std::string className;
  std::string text;
};

// A dialog template (DIALOGEX or DIALOG), its texts in UTF-8.
struct Win32DialogTemplate {
  DWORD style;
  DWORD exStyle;
  RECT rect;
  // Empty for the system's dialog class.
  std::string className;
  std::string title;
  std::vector<Win32DialogItem> items;
};

// Reads a dialog template of a registered module, named as for CreateDialogParamA: by
// MAKEINTRESOURCE(id), by name, or by "#id". Takes language 1033 if the module has it, else the
// first. False when there is no such module or dialog, or the template is malformed.
WIN32_API bool Win32LoadDialogTemplate(HINSTANCE instance, LPCSTR name,
                                       Win32DialogTemplate* dialog);
