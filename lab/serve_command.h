// The "serve" sub-command: the shadow lab, a local web server with one page on which a person
// tunes each light's shadow parameters and watches the scene render again.
#pragma once

#include <optional>
#include <string>

#include "host/class_desc.h"

struct ServeCommandOptions {
  std::optional<std::string> scene;  // none: the default scene
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int width = 1280;
  int height = 720;
  std::optional<int> threads;  // none: one per core
};

// Loads the scene, prints the address it serves on stdout and answers requests until SIGINT or
// SIGTERM. Bad input (the scene, an option) gets one line on stderr and status 2; an address
// that cannot be bound, status 1.
int RunServeCommand(ClassDesc2& classDesc, const ServeCommandOptions& options);

// The serve command is a module of its own beside the program, which areashadows opens only to
// serve: its web server's libraries then load with no other command. The module exports
// RunServeCommand by this name and type.
inline constexpr const char* kLabModuleFileName = "areashadows-lab.so";
inline constexpr const char* kLabEntryName = "AreashadowsRunServeCommand";
using LabEntry = int (*)(ClassDesc2& classDesc, const ServeCommandOptions& options);
