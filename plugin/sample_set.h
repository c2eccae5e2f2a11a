// The sample set of one of the module's generators as a plain record, which a host reads through
// the module's export AreaShadowGetSampleSet without knowing the generator's class. The header is
// C (C99) as well as C++, and the record has one layout on Linux and Windows x64 alike.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class ShadowGenerator;
extern "C" {
#else
typedef struct ShadowGenerator ShadowGenerator;
#endif

// One sample: where its ray starts on the light and how far the receiver's two directions move
// the ray's end.
typedef struct AreaShadowSample {
  float x;  // position in light space
  float y;
  float z;
  float spreadU;  // coefficient of the receiver's first direction
  float spreadV;  // coefficient of the receiver's second direction
} AreaShadowSample;

// A generator's sample set as its last update built it. The caller sets size, capacity and
// samples; the module fills the rest, and the samples: the first pass's, then the second's.
typedef struct AreaShadowSampleSet {
  uint32_t size;         // sizeof(AreaShadowSampleSet): the record's version, set by the caller
  int32_t mode;          // the shadow mode, a value of shadow_Mode (0 Simple to 4 Sphere)
  int32_t pass1Density;  // the first pass's density, clamped to 1..15, scaled for Disc and Sphere
  int32_t pass2Density;  // the second pass's, likewise
  int32_t pass1Count;    // samples[0] to samples[pass1Count - 1] are the first pass
  int32_t pass2Count;    // the next pass2Count samples are the second pass
  int32_t sampleCount;   // pass1Count + pass2Count
  float lightWidth;      // the light shape's half-extents, light-space units
  float lightLength;
  float lightHeight;
  int32_t capacity;           // samples the caller's array holds, set by the caller
  AreaShadowSample* samples;  // the caller's array of capacity samples; null when capacity is 0
} AreaShadowSampleSet;

// The type of the export AreaShadowGetSampleSet, at ordinal 12 of the Windows module.
//
// Fills set from generator, which must be null or a shadow generator of any module. A generator
// without sample arrays (not yet updated, its update short of memory, its buffers freed) has an
// empty set. Answers 1 when set holds the whole sample set. Answers 0 with set unchanged when
// generator or set is null, the generator is not this module's or set->size is not this
// record's; and 0 with all but the samples filled when samples is null or capacity is below
// sampleCount, so that the caller can provide sampleCount samples and ask again. The module
// keeps nothing of set.
typedef int (*AreaShadowGetSampleSetFunction)(const ShadowGenerator* generator,
                                              AreaShadowSampleSet* set);

#ifdef __cplusplus
}

// The layout that the module and its hosts share, whoever compiled them.
static_assert(sizeof(AreaShadowSample) == 20);
static_assert(offsetof(AreaShadowSample, spreadU) == 12);
static_assert(sizeof(AreaShadowSampleSet) == 56);
static_assert(offsetof(AreaShadowSampleSet, mode) == 4);
static_assert(offsetof(AreaShadowSampleSet, pass1Count) == 16);
static_assert(offsetof(AreaShadowSampleSet, lightWidth) == 28);
static_assert(offsetof(AreaShadowSampleSet, capacity) == 40);
static_assert(offsetof(AreaShadowSampleSet, samples) == 48);
#endif
