// The "serve" sub-command: checks its options, opens the shadow lab's module among the program's
// modules (lib/areashadows/) and serves until SIGINT or SIGTERM.
#pragma once

#include "host/class_desc.h"
#include "lab/lab_server.h"
#include "render/plugin_module.h"

// Bad input (the scene, an option) gets one line on stderr and status 2; a lab that cannot be
// opened or an address that cannot be bound, status 1. The lab's module stays open until the
// program ends.
int RunServeCommand(const PluginModule& module, ClassDesc2& classDesc,
                    const LabServerOptions& options);
