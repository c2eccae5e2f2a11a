// Export macro of the Win32 stand-in, a shared library of its own off Windows (as user32 and
// kernel32 are on Windows), so that the host, the module and the programs share one set of
// windows and registered modules.
#pragma once

#define WIN32_API __attribute__((visibility("default")))
