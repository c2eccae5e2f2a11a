// The serve command as areashadows reaches it: the lab's module beside the program, opened only
// when the program serves.
#pragma once

#include "host/class_desc.h"
#include "lab/serve_command.h"

// Opens the lab's module and runs its serve command; the module stays open until the program
// ends. When the module cannot be opened or lacks its export, one line on stderr and status 1.
int RunLabModule(ClassDesc2& classDesc, const ServeCommandOptions& options);
