// The frame's scene of a ray-trace engine, as both engines keep it. A frame's scene is built from
// the render globals that the shading context carries, by the first query that needs it, once,
// while other threads that need it wait; every later query of the frame reads it without a lock.
// An update (once per frame and outside queries) drops it, so that the next query builds the new
// frame's scene with that update's exclusions. Render globals other than the scene's also bring a
// new scene; the one it replaces is kept until the next update, because a thread may still be
// tracing it.
//
// A failed build, whatever failed in it, is said once on stderr and not retried before the next
// update, since every ray of the frame would retry it; until then Failed() answers true.
//
// Scene offers Globals() and a member `Scene* replaced`, and is released by delete.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>

#include "engine/render_objects.h"
#include "host/excl_list.h"

template <typename Scene>
class SceneCache {
 public:
  SceneCache() = default;
  SceneCache(const SceneCache&) = delete;
  SceneCache& operator=(const SceneCache&) = delete;
  ~SceneCache() { Clear(); }

  // The scene of globals, built now by build(globals, exclusions) if need be, which answers null
  // when it cannot build one; null when there is none.
  template <typename Builder>
  const Scene* For(RenderGlobals* globals, Builder build) {
    const Scene* current = scene.load(std::memory_order_acquire);
    if (current != nullptr && current->Globals() == globals) return current;
    return Build(globals, build);
  }

  // Takes the exclusions of a new frame and drops the scenes of the last.
  void Update(const ExclList* list) {
    std::lock_guard<std::mutex> lock(mutex);
    exclusions = list;
    Clear();
    failed.store(false, std::memory_order_release);
  }

  bool Failed() const { return failed.load(std::memory_order_acquire); }

  // Releases every scene; no thread may be tracing them.
  void Clear() {
    Scene* released = scene.exchange(nullptr, std::memory_order_acq_rel);
    while (released != nullptr) {
      Scene* older = released->replaced;
      delete released;
      released = older;
    }
  }

 private:
  template <typename Builder>
  const Scene* Build(RenderGlobals* globals, Builder build) {
    if (globals == nullptr || Failed()) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    Scene* current = scene.load(std::memory_order_relaxed);
    if (current != nullptr && current->Globals() == globals) return current;
    if (failed.load(std::memory_order_relaxed)) return nullptr;
    Scene* built = build(globals, exclusions);
    if (built == nullptr) {
      std::fprintf(stderr,
                   "vantor: the shadow scene of this frame could not be built; this light's "
                   "shadows are answered fully lit until its next update\n");
      failed.store(true, std::memory_order_release);
      return nullptr;
    }
    built->replaced = current;
    scene.store(built, std::memory_order_release);
    return built;
  }

  std::mutex mutex;                      // guards building, exclusions and releasing scenes
  const ExclList* exclusions = nullptr;  // the list of the last update, read at each build
  std::atomic<Scene*> scene{nullptr};
  std::atomic<bool> failed{false};  // until the next update
};
