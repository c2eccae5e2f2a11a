// The shadow lab's web server: a local server with one page on which a person tunes each light's
// shadow parameters and watches the scene render again. The lab is a module of its own beside the
// program, which areashadows opens only to serve: its web server's libraries then load with no
// other command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/class_desc.h"
#include "render/failure.h"
#include "render/plugin_module.h"

// The serve command's options, which it checks before the lab is opened.
struct LabServerOptions {
  std::optional<std::string> scene;  // none: the default scene
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int width = 1280;
  int height = 720;
  std::optional<int> threads;         // none: one per core that the process may use
  std::optional<std::string> module;  // the module given with --module, for the command line
  // NAME=VALUE or LIGHT.NAME=VALUE, after each light's scene settings, as render's --set
  std::vector<std::string> settings;
  // Where the lab's lines go, which the program prints: what it serves and when it stops, and a
  // warning. May be empty.
  std::function<void(const std::string&line)> say, warn;
};

// Loads the scene, says the address it serves (with a warning when that is not loopback only)
// and answers requests until SIGINT or SIGTERM; then says it stopped and answers kExitOk. A scene
// or a setting that cannot be used (kExitBadInput) or an address that cannot be bound
// (kExitFailure, with the port and the system's reason) is answered as a Failure, and nothing is
// said of it.
Failure RunLabServer(const PluginModule& module, ClassDesc2& classDesc,
                     const LabServerOptions& options);

// The lab module exports RunLabServer by this name and type.
inline constexpr const char* kLabModuleFileName = "areashadows-lab.so";
inline constexpr const char* kLabEntryName = "AreashadowsRunLabServer";
using LabEntry = void (*)(const PluginModule& module, ClassDesc2& classDesc,
                          const LabServerOptions& options, Failure& outcome);
