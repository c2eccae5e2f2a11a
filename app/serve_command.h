// The "serve" sub-command: checks its options, opens the shadow lab's module beside the program
// and serves until SIGINT or SIGTERM.
#pragma once

#include <optional>
#include <string>

#include "host/class_desc.h"
#include "render/plugin_module.h"

struct ServeCommandOptions {
  std::optional<std::string> scene;  // none: the default scene
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int width = 1280;
  int height = 720;
  std::optional<int> threads;  // none: one per core
};

// Bad input (the scene, an option) gets one line on stderr and status 2; a lab that cannot be
// opened or an address that cannot be bound, status 1. The lab's module stays open until the
// program ends.
int RunServeCommand(const PluginModule& module, ClassDesc2& classDesc,
                    const ServeCommandOptions& options);
