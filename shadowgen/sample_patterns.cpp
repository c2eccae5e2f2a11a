// The sample patterns of the area shapes: a first pass that every query traces and a second
// pass for the penumbra, each sample a light-space position with two receiver offset
// coefficients. Single precision throughout; lattice coordinates accumulate their step.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

#include "host/crt_heap.h"
#include "host/crt_rand.h"
#include "shadowgen/area_shadow_params.h"
#include "shadowgen/jitter_constants.h"
#include "shadowgen/vantor_shadow_gen.h"

namespace {

// A lattice coordinate is used while it is below this bound.
constexpr float kGridEnd = 1.01f;
// Per-axis tolerances, in light-space units, within which a second-pass candidate duplicates a
// first-pass position.
constexpr float kPlanarDuplicateTolerance = 0.005f;
constexpr float kVolumeDuplicateTolerance = 0.01f;

struct UnitPoint {
  float x, y, z, spreadFactor;
};

// Planar first pass at density 1: the corners.
constexpr UnitPoint kFourPointPattern[] = {
    {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
// Planar first pass at density 2: the centre and the corners.
constexpr UnitPoint kFivePointPattern[] = {
    {0, 0, 0, 1}, {-1, -1, 0, 1}, {1, -1, 0, 1}, {1, 1, 0, 1}, {-1, 1, 0, 1}};
// Volume first pass at density 1: the centre and the corners, the upper ones with half spread.
constexpr UnitPoint kNinePointPattern[] = {{0, 0, 0, 1},     {-1, -1, -1, 1}, {1, -1, -1, 1},
                                           {1, 1, -1, 1},    {-1, 1, -1, 1},  {-1, -1, 1, 0.5f},
                                           {1, -1, 1, 0.5f}, {1, 1, 1, 0.5f}, {-1, 1, 1, 0.5f}};

// Calls visit(u) for u = -1, -1 + step, ... while below kGridEnd, at least once, accumulating.
template <typename Visit>
void ForEachLatticeCoordinate(float step, Visit visit) {
  float u = -1.0f;
  do {
    visit(u);
    u = u + step;
  } while (u < kGridEnd);
}

bool IsNear(const Point3& c, const Point3& p, float tolerance) {
  return std::fabs(c.x - p.x) < tolerance && std::fabs(c.y - p.y) < tolerance &&
         std::fabs(c.z - p.z) < tolerance;
}

// How the first pass's positions are laid out, for the duplicate search. A lattice holds
// perAxis values along each of its axes, x outermost: all positions of an x block share one x,
// all of a y run one y, as the builders compute each coordinate once per loop. The fixed
// patterns are a plain list (perAxis 0).
struct FirstPassLayout {
  int perAxis = 0;
  int axes = 0;
};

// Whether c lies within tolerance of one of the first count positions on every axis. On a
// lattice, blocks and runs whose shared coordinate is out of reach are skipped whole, which
// gives the plain scan's answer at a fraction of its cost.
bool IsDuplicate(const Point3& c, const Point3* positions, int count, const FirstPassLayout& layout,
                 float tolerance) {
  if (layout.perAxis == 0) {
    for (int i = 0; i < count; ++i) {
      if (IsNear(c, positions[i], tolerance)) return true;
    }
    return false;
  }
  const int yStride = layout.axes == 3 ? layout.perAxis : 1;
  const int xStride = layout.perAxis * yStride;
  for (int ix = 0; ix < layout.perAxis; ++ix) {
    if (!(std::fabs(c.x - positions[ix * xStride].x) < tolerance)) continue;
    for (int iy = 0; iy < layout.perAxis; ++iy) {
      const int run = ix * xStride + iy * yStride;
      if (!(std::fabs(c.y - positions[run].y) < tolerance)) continue;
      for (int iz = 0; iz < yStride; ++iz) {
        if (IsNear(c, positions[run + iz], tolerance)) return true;
      }
    }
  }
  return false;
}

// The layout of a first pass of count positions with perAxis values along each of axes axes; a
// plain list should the count not match.
FirstPassLayout LatticeLayout(int perAxis, int axes, int count) {
  int expected = 1;
  for (int i = 0; i < axes; ++i)
    expected *= perAxis;
  return expected == count ? FirstPassLayout{perAxis, axes} : FirstPassLayout{};
}

// Keeps, in order, the samples within radius of the centre; returns how many.
int KeepWithinRadius(Point3* points, float* spreadU, float* spreadV, int count, float radius) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (Length(points[i]) > radius) continue;
    points[kept] = points[i];
    spreadU[kept] = spreadU[i];
    spreadV[kept] = spreadV[i];
    ++kept;
  }
  return kept;
}

}  // namespace

void VantorShadowGen::AppendSample(Point3* points, float* spreadU, float* spreadV, int& count,
                                   const Point3& position, float u, float v) {
  points[count] = position;
  spreadU[count] = u;
  spreadV[count] = v;
  ++count;
}

bool VantorShadowGen::AllocSampleBuffers(int capacity) {
  FreeBuffers();
  const auto floats = static_cast<std::size_t>(capacity);
  pass1Points = new Point3[capacity];
  pass2Points = new Point3[capacity];
  pass1SpreadU = CrtNewFloatArray(floats);
  pass1SpreadV = CrtNewFloatArray(floats);
  pass2SpreadU = CrtNewFloatArray(floats);
  pass2SpreadV = CrtNewFloatArray(floats);
  if (pass1Points && pass2Points && pass1SpreadU && pass1SpreadV && pass2SpreadU && pass2SpreadV) {
    return true;
  }
  // Release whatever was had, so that the six arrays again exist all together or not at all.
  ReleaseSampleArrays();
  pass1Count = pass2Count = sampleCount = 0;
  return false;
}

void VantorShadowGen::BuildPlanarSamples() {
  // 1. The fixed pattern of the low densities, and the capacity both passes need.
  const std::span<const UnitPoint> pattern =
      pass1Density == 2 ? std::span<const UnitPoint>(kFivePointPattern) : kFourPointPattern;
  pass1Count = static_cast<int>(pattern.size());
  const int m = std::max(pass1Density, pass2Density);
  if (!AllocSampleBuffers(std::max((m + 1) * (m + 1), pass1Count))) return;

  // 2. First pass: a square grid of pass1Density points per axis, or the fixed pattern.
  FirstPassLayout layout;
  if (pass1Density >= 3) {
    const float step = 2.0f * (1.0f / static_cast<float>(pass1Density - 1));
    int count = 0;
    int perAxis = 0;
    ForEachLatticeCoordinate(step, [&](float u) {
      ++perAxis;
      ForEachLatticeCoordinate(step, [&](float v) {
        AppendSample(pass1Points, pass1SpreadU, pass1SpreadV, count,
                     Point3(u * lightWidth, v * lightLength, 0.0f), u * spreadRadius,
                     v * spreadRadius);
      });
    });
    pass1Count = count;
    layout = LatticeLayout(perAxis, 2, count);
  } else {
    for (int i = 0; i < pass1Count; ++i) {
      const UnitPoint& p = pattern[i];
      pass1Points[i] = Point3(p.x * lightWidth, p.y * lightLength, 0.0f);
      pass1SpreadU[i] = p.x * spreadRadius;
      pass1SpreadV[i] = p.y * spreadRadius;
    }
  }

  // 3. Second pass: pass2Density + 1 points per axis, less those the first pass has.
  const float step2 = 2.0f * (1.0f / static_cast<float>(pass2Density));
  int count = 0;
  ForEachLatticeCoordinate(step2, [&](float u) {
    ForEachLatticeCoordinate(step2, [&](float v) {
      const Point3 candidate(u * lightWidth, v * lightLength, 0.0f);
      if (IsDuplicate(candidate, pass1Points, pass1Count, layout, kPlanarDuplicateTolerance)) {
        return;
      }
      AppendSample(pass2Points, pass2SpreadU, pass2SpreadV, count, candidate, u * spreadRadius,
                   v * spreadRadius);
    });
  });
  pass2Count = count;
  sampleCount = pass1Count + pass2Count;
}

void VantorShadowGen::BuildVolumeSamples() {
  const int m = std::max(pass1Density, pass2Density);
  if (!AllocSampleBuffers(std::max((m + 1) * (m + 1) * (m + 1), 9))) return;

  // 1. First pass: a cubic lattice of pass1Density points per axis, or the nine-point pattern.
  // Along each z column the spread coefficient k grows by half a step per sample, so the ray
  // ends spread wider toward the top of the volume.
  FirstPassLayout layout;
  if (pass1Density >= 2) {
    const float step = 2.0f / static_cast<float>(pass1Density - 1);
    const float half = step * 0.5f;
    int count = 0;
    int perAxis = 0;
    ForEachLatticeCoordinate(step, [&](float x) {
      ++perAxis;
      ForEachLatticeCoordinate(step, [&](float y) {
        float k = half;
        ForEachLatticeCoordinate(step, [&](float z) {
          AppendSample(pass1Points, pass1SpreadU, pass1SpreadV, count,
                       Point3(x * lightWidth, y * lightLength, z * lightHeight),
                       (k * spreadRadius) * x, (k * spreadRadius) * y);
          k = k + half;
        });
      });
    });
    pass1Count = count;
    layout = LatticeLayout(perAxis, 3, count);
  } else {
    pass1Count = 0;
    for (const UnitPoint& p : kNinePointPattern) {
      AppendSample(pass1Points, pass1SpreadU, pass1SpreadV, pass1Count,
                   Point3(p.x * lightWidth, p.y * lightLength, p.z * lightHeight),
                   (spreadRadius * p.spreadFactor) * p.x, (spreadRadius * p.spreadFactor) * p.y);
    }
  }

  // 2. Second pass: pass2Density points per axis, less those the first pass has. Here k counts
  // the accepted samples of the column. At density 1 the step is infinite: the only candidate
  // is the corner (-1, -1, -1), which every first pass has, and the pass stays empty.
  const float inv = 1.0f / static_cast<float>(pass2Density - 1);
  const float step2 = inv * 2.0f;
  int count = 0;
  ForEachLatticeCoordinate(step2, [&](float x) {
    ForEachLatticeCoordinate(step2, [&](float y) {
      float k = inv;
      ForEachLatticeCoordinate(step2, [&](float z) {
        const Point3 candidate(x * lightWidth, y * lightLength, z * lightHeight);
        if (IsDuplicate(candidate, pass1Points, pass1Count, layout, kVolumeDuplicateTolerance)) {
          return;
        }
        AppendSample(pass2Points, pass2SpreadU, pass2SpreadV, count, candidate,
                     (k * spreadRadius) * x, (k * spreadRadius) * y);
        k = k + inv;
      });
    });
  });
  pass2Count = count;
  sampleCount = pass1Count + pass2Count;
}

// Compacts each pass in place, in order; the arrays keep their capacity.
void VantorShadowGen::TrimSamplesToRadius() {
  if (mode != DiscLight && mode != SphereLight) return;
  if (pass1Points == nullptr) return;
  pass1Count = KeepWithinRadius(pass1Points, pass1SpreadU, pass1SpreadV, pass1Count, lightWidth);
  pass2Count = KeepWithinRadius(pass2Points, pass2SpreadU, pass2SpreadV, pass2Count, lightWidth);
  sampleCount = pass1Count + pass2Count;
}

Point3 VantorShadowGen::JitterOffset(int level) const {
  if (jitterAmount <= kJitterThreshold) return Point3(0.0f, 0.0f, 0.0f);
  const float u1 = (static_cast<float>(CrtRand()) * kRandScale - 0.5f) * 2.0f;
  const float u2 = (static_cast<float>(CrtRand()) * kRandScale - 0.5f) * 2.0f;
  const float u3 = (static_cast<float>(CrtRand()) * kRandScale - 0.5f) * 2.0f;
  const float s = 1.0f / static_cast<float>(level + 1);
  return Point3((jitterAmount * lightWidth) * (s * u1), (s * u2) * (jitterAmount * lightLength),
                (s * u3) * (jitterAmount * lightHeight));
}
