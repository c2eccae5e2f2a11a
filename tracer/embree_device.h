// The one Embree device of the process, shared by every engine. Its error callback is registered
// first, right after the device is made, so that every Embree error is reported on stderr and the
// rest of the tracer need not check each call.
#pragma once

#include <embree3/rtcore.h>

// The shared device, made on first use; null, with a message on stderr, when Embree cannot start.
// Every non-null answer is matched by one ReleaseEmbreeDevice.
RTCDevice AcquireEmbreeDevice();
void ReleaseEmbreeDevice();

// The name of an Embree error code, for messages.
const char* EmbreeErrorName(RTCError code);
