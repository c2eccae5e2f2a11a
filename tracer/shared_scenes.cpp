#include "tracer/shared_scenes.h"

#include <mutex>

namespace {

// A scene that one or more engines hold, in the list of the process's scenes.
struct Entry : public OrlaHeapOperators {
  TraceScene* scene;
  std::uint64_t stamp;  // taken before the scene's items were read
  int holds;
  Entry* next;
};

// Guards the list and every hold's count. Builds run under it too, so that engines needing the
// same scene at once wait for one build instead of making two.
std::mutex scenesMutex;
Entry* scenes = nullptr;

Entry* FindServing(RenderGlobals* globals, const ExclList* exclusions, std::uint64_t updateStamp) {
  for (Entry* entry = scenes; entry != nullptr; entry = entry->next) {
    if (entry->scene->Globals() == globals && entry->stamp > updateStamp &&
        entry->scene->ExcludesAsThoseOf(exclusions))
      return entry;
  }
  return nullptr;
}

Entry* Build(RTCDevice device, RenderGlobals* globals, const ExclList* exclusions) {
  const std::uint64_t stamp = NewSceneStamp();
  TraceScene* scene = TraceScene::Build(device, globals, exclusions);
  if (scene == nullptr) return nullptr;
  auto* entry = new Entry{{}, scene, stamp, 0, scenes};
  if (entry == nullptr) {
    delete scene;
    return nullptr;
  }
  scenes = entry;
  return entry;
}

}  // namespace

SharedScene* SharedScene::Acquire(RTCDevice device, RenderGlobals* globals,
                                  const ExclList* exclusions, std::uint64_t updateStamp) {
  std::lock_guard<std::mutex> lock(scenesMutex);
  Entry* entry = FindServing(globals, exclusions, updateStamp);
  const bool built = entry == nullptr;
  if (built) entry = Build(device, globals, exclusions);
  if (entry == nullptr) return nullptr;
  auto* hold = new SharedScene(device, entry->scene);
  if (hold == nullptr) {
    if (built) {
      scenes = entry->next;
      delete entry->scene;
      delete entry;
    }
    return nullptr;
  }
  ++entry->holds;
  return hold;
}

SharedScene::~SharedScene() {
  // The culled scene shares the scene's vertices, so it goes first.
  culling.Drop();
  std::lock_guard<std::mutex> lock(scenesMutex);
  for (Entry** link = &scenes; *link != nullptr; link = &(*link)->next) {
    Entry* entry = *link;
    if (entry->scene != scene) continue;
    if (--entry->holds == 0) {
      *link = entry->next;
      delete entry->scene;
      delete entry;
    }
    return;
  }
}
