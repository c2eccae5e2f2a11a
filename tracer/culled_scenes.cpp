#include "tracer/culled_scenes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Vector = std::array<double, 3>;

Vector Minus(const Vector& a, const Vector& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double DotOf(const Vector& a, const Vector& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double LengthOf(const Vector& a) {
  return std::sqrt(DotOf(a, a));
}

Vector CrossOf(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector Corner(const ItemGeometry& item, std::uint32_t face, int corner) {
  const Point3 p = item.Corner(face, corner);
  return {p.x, p.y, p.z};
}

// How far behind a face's plane every origin must lie, in units of 2^-24 times
// |e1| |e2| / |Ng| (1 / sin of the face's angle at corner 0) times the length a ray may
// span (an origin's distance to the face's corners plus the reach). Embree's test that a ray
// meets a face weighs T = Ng . (v0 - o) against den = Ng . d, and takes the hit only when T and
// den have one sign and T <= |den| tfar; the blocking rules then pass the face when their own
// Ng . d is at least 0. For an origin behind the plane by a distance s, the exact T is s |Ng|,
// so a hit within the reach has den >= T / tfar, while the rounding of T and of the two dot
// products is a few units of 2^-24 times |Ng| (or |e1| |e2|) times the lengths they multiply.
// A margin of 1000 such units leaves over a hundredfold room: both signs come out positive, and
// the face passes every covered ray that meets it. A sliver, whose |Ng| is small beside
// |e1| |e2|, is kept unless it lies far behind. This holds because Embree's Ng is the face's own,
// the float cross product of its edges from corner 0, the same for every ray (the tracer's tests
// check it): a normal found from the corners less the ray's origin would carry the rounding of
// their distance instead.
constexpr double kMarginUnits = 1000.0 * 0x1p-24;

// Whether no ray of the reach can be stopped by the face: the reach's box lies wholly behind
// the face's plane, by the margin.
bool BehindEveryOrigin(const ItemGeometry& item, std::uint32_t face, const RayReach& reach) {
  const Vector a = Corner(item, face, 0);
  const Vector e1 = Minus(Corner(item, face, 1), a);
  const Vector e2 = Minus(Corner(item, face, 2), a);
  const Vector normal = CrossOf(e1, e2);
  const double area = LengthOf(normal);
  // Below this the float normal's parts are subnormal or flushed to zero, and its direction is
  // anything.
  constexpr double kLeastEdgeProduct = 0x1p-100;
  if (!(area > 0.0) || LengthOf(e1) * LengthOf(e2) < kLeastEdgeProduct) return false;
  double nearest = -INFINITY;  // the largest signed distance of a box corner from the plane
  double farthestCorner = 0.0;
  for (int k = 0; k < 8; ++k) {
    const Vector corner = {(k & 1) ? reach.upper[0] : reach.lower[0],
                           (k & 2) ? reach.upper[1] : reach.lower[1],
                           (k & 4) ? reach.upper[2] : reach.lower[2]};
    const Vector toCorner = Minus(corner, a);
    nearest = std::max(nearest, DotOf(normal, toCorner) / area);
    farthestCorner = std::max(farthestCorner, LengthOf(toCorner));
  }
  const double span = farthestCorner + std::max(LengthOf(e1), LengthOf(e2)) +
                      std::sqrt(3.0) * kMostDirection * reach.farthest;
  const double margin = kMarginUnits * LengthOf(e1) * LengthOf(e2) / area * span;
  return std::isfinite(margin) && nearest < -margin;
}

}  // namespace

CulledScene::CulledScene(const RayReach& reach, std::uint32_t items)
    : reachLength(reach.farthest),
      firstLower(_mm_setr_ps(reach.lower[0], reach.lower[1], reach.lower[2], -kMostDirection)),
      firstUpper(_mm_setr_ps(reach.upper[0], reach.upper[1], reach.upper[2], kMostDirection)),
      lastLower(_mm_setr_ps(-kMostDirection, -kMostDirection, 0, 0)),
      lastUpper(_mm_setr_ps(kMostDirection, kMostDirection, 0, 0)),
      numItems(items) {}

namespace {

// How many of the scene's casting faces the reach culls.
std::uint64_t CountCulled(const TraceScene& scene, const RayReach& reach) {
  std::uint64_t culled = 0;
  const ItemView items = scene.Items();
  for (std::uint32_t i = 0; i < scene.ItemCount(); ++i) {
    const ItemGeometry* item = items.Item(i);
    if (item == nullptr || scene.Excluded(i)) continue;
    for (std::uint32_t f = 0; f < item->FaceCount(); ++f)
      culled += BehindEveryOrigin(*item, f, reach) ? 1 : 0;
  }
  return culled;
}

}  // namespace

// The faces are weighed twice, to count and to keep, which costs little beside the tree.
CulledScene* CulledScene::Build(RTCDevice device, const TraceScene& scene, const RayReach& reach) {
  const std::uint64_t culledFaces = CountCulled(scene, reach);
  if (culledFaces == 0 || culledFaces < scene.CastingFaces() / kLeastCulledShare) return nullptr;
  rtcGetDeviceError(device);
  CulledScene* culled = new CulledScene(reach, scene.ItemCount());
  if (culled == nullptr) return nullptr;
  const ItemView items = scene.Items();
  bool built = culled->MakeScene(device);
  std::uint8_t* keep = nullptr;
  for (std::uint32_t i = 0; built && i < scene.ItemCount(); ++i) {
    const ItemGeometry* item = items.Item(i);
    if (item == nullptr || scene.Excluded(i)) continue;
    HostHeapFree(keep);
    keep = static_cast<std::uint8_t*>(HostHeapAlloc(item->FaceCount()));
    built = keep != nullptr;
    for (std::uint32_t f = 0; built && f < item->FaceCount(); ++f)
      keep[f] = BehindEveryOrigin(*item, f, reach) ? 0 : 1;
    built = built && culled->AddItem(device, *item, i, keep);
  }
  HostHeapFree(keep);
  if (built) {
    rtcCommitScene(culled->handle);
    built = rtcGetDeviceError(device) == RTC_ERROR_NONE;
    // After a failed build Embree's release of the scene ends the process (see TraceScene::Build).
    if (!built) culled->handle = nullptr;
  }
  if (built) return culled;
  delete culled;
  return nullptr;
}

CulledScene::~CulledScene() {
  if (handle != nullptr) rtcReleaseScene(handle);
  if (faces == nullptr) return;
  for (std::uint32_t i = 0; i < numItems; ++i)
    HostHeapFree(faces[i]);
  HostHeapFree(faces);
}

bool CulledScene::MakeScene(RTCDevice device) {
  faces = static_cast<std::uint32_t**>(HostHeapAlloc(numItems * sizeof(std::uint32_t*)));
  if (faces == nullptr) return false;
  std::fill(faces, faces + numItems, nullptr);
  handle = rtcNewScene(device);
  if (handle == nullptr) return false;
  rtcSetSceneFlags(handle, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
  rtcSetSceneBuildQuality(handle, kSceneBuildQuality);
  return true;
}

bool CulledScene::AddItem(RTCDevice device, const ItemGeometry& item, std::uint32_t index,
                          const std::uint8_t* keep) {
  const auto count = static_cast<std::uint32_t>(std::count(keep, keep + item.FaceCount(), 1));
  if (count == 0) return true;
  auto* numbers = static_cast<std::uint32_t*>(HostHeapAlloc(count * sizeof(std::uint32_t)));
  faces[index] = numbers;
  RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  if (numbers == nullptr || geometry == nullptr) {
    if (geometry != nullptr) rtcReleaseGeometry(geometry);
    return false;
  }
  // The vertices are the frame's scene's, which outlives this one.
  rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                             item.Vertices(), 0, 3 * sizeof(float), item.VertexCount());
  auto* indices = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
      geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), count));
  if (indices != nullptr) {
    std::uint32_t prim = 0;
    for (std::uint32_t f = 0; f < item.FaceCount(); ++f) {
      if (keep[f] == 0) continue;
      numbers[prim] = f;
      for (int c = 0; c < 3; ++c)
        indices[3 * prim + c] = item.VertexIndex(f, c);
      ++prim;
    }
    rtcCommitGeometry(geometry);
    rtcAttachGeometryByID(handle, geometry, index);
  }
  rtcReleaseGeometry(geometry);
  return indices != nullptr;
}

namespace {

// This thread's number, from 1, given at its first counted ray; 0 until then. Initial-exec, as
// the host library's draws are: a few bytes of the static block that every thread has, read in
// one instruction, where a library's own thread storage would be made and found through the
// dynamic loader for each thread.
[[gnu::tls_model("initial-exec")]] thread_local unsigned threadNumber = 0;

// This thread's count among the learners' kCounts.
int ThreadCount(int counts) {
  static std::atomic<unsigned> threads{0};
  if (threadNumber == 0) threadNumber = threads.fetch_add(1, std::memory_order_relaxed) + 1;
  return static_cast<int>(threadNumber % static_cast<unsigned>(counts));
}

// How many of a thread's rays go by between two looks at the sum of the counts.
constexpr std::uint64_t kRaysBetweenSums = 1024;

}  // namespace

void CullingLearner::Learn(const TraceScene& scene, const engineShadowRay& ray, float farthest) {
  // Only this thread, or one that shares its count, adds to it.
  std::atomic<std::uint64_t>& count = counts[ThreadCount(kCounts)].rays;
  const std::uint64_t counted = count.load(std::memory_order_relaxed) + 1;
  count.store(counted, std::memory_order_relaxed);
  if (boxLearned.load(std::memory_order_acquire) && counted % kRaysBetweenSums != 0) return;
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (!lock.owns_lock() || !learning.load(std::memory_order_relaxed)) return;
  if (rays < kLearnedRays) LearnOrigin(ray, farthest);
  if (rays == kLearnedRays && RaysCounted() >= raysBeforeBuild) BuildScene(scene);
}

void CullingLearner::LearnOrigin(const engineShadowRay& ray, float farthest) {
  const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
  for (int c = 0; c < 3; ++c) {
    seen.lower[c] = rays == 0 ? origin[c] : std::min(seen.lower[c], origin[c]);
    seen.upper[c] = rays == 0 ? origin[c] : std::max(seen.upper[c], origin[c]);
  }
  seen.farthest = rays == 0 ? farthest : std::max(seen.farthest, farthest);
  if (++rays == kLearnedRays) boxLearned.store(true, std::memory_order_release);
}

std::uint64_t CullingLearner::RaysCounted() const {
  std::uint64_t sum = 0;
  for (const RayCount& count : counts)
    sum += count.rays.load(std::memory_order_relaxed);
  return sum;
}

// The box of the origins seen grows by a twentieth of its size on each side, for the jitter of
// later samples, and by some hundred float steps of its coordinates, so that a point light's
// box of one point holds that point however it is rounded; the reach doubles. On the default
// scene all but 0.05 % of the later rays fall within it.
void CullingLearner::BuildScene(const TraceScene& scene) {
  RayReach reach = seen;
  float size = 0.0f;
  for (int c = 0; c < 3; ++c)
    size = std::max({size, std::fabs(seen.lower[c]), std::fabs(seen.upper[c])});
  for (int c = 0; c < 3; ++c) {
    const float room = 0.05f * (seen.upper[c] - seen.lower[c]) + 0x1p-16f * size;
    reach.lower[c] -= room;
    reach.upper[c] += room;
  }
  reach.farthest *= 2.0f;
  built.store(CulledScene::Build(device, scene, reach), std::memory_order_release);
  learning.store(false, std::memory_order_release);
}
