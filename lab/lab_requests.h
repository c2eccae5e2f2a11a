// The lab's requests and their answers, apart from the HTTP server so that they can be driven
// (and fuzzed) without one. Routes:
//
//   GET  /                       the page
//   GET  /controls               every light's rollouts as JSON, with the settings' version and
//                                the render command of them
//   POST /set  light, name, value   one parameter, checked as --set checks it
//   GET  /render version, size   the image of that version, "coarse", "preview" or "full", as PNG
//   GET  /progress               the settings' version and the render in flight, as JSON
//   POST /cancel version         stops the renders of that version until a newer change
//   GET  /pattern light          the light's sample set as SVG
//   GET  /scene                  the scene with the current settings, as a JSON download
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lab/lab_session.h"
#include "render/view_scene.h"

// Bounds of what a request may carry.
inline constexpr std::size_t kMostRequestFields = 8;
inline constexpr std::size_t kLongestField = 256;
inline constexpr std::size_t kLargestRequestBody = 4096;

using LabFields = std::vector<std::pair<std::string, std::string>>;

struct LabRequest {
  std::string method;  // "GET" or "POST" are answered
  std::string path;
  LabFields fields;  // of the query, then of a form body
};

struct LabResponse {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  LabFields headers = {};
};

struct LabRenderSize {
  int width = 1280;
  int height = 720;
  int threads = 1;
};

class LabHandler {
 public:
  // sceneFile is the scene as the render command would name it, empty for the default scene;
  // moduleFile the module that serve was told to load, empty for the program's own.
  LabHandler(LabSession& session, LabRenderSize size, std::string sceneFile = {},
             std::string moduleFile = {});

  // Answers any request, however malformed: 400 with a message for a bad one, 404 for an unknown
  // path, 405 with Allow for a method that the path does not answer, 409 for a render that a newer
  // change overtook or that was cancelled, 500 when a render fails. Safe to call from several
  // threads; one render runs at a time.
  LabResponse Handle(const LabRequest& request);
  // Stops the render in flight and refuses those that wait, for the server's end.
  void Stop();

 private:
  nlohmann::ordered_json ControlsJson() const;  // under sessionMutex
  LabResponse Controls();
  LabResponse Set(const LabRequest& request);
  LabResponse Render(const LabRequest& request);
  LabResponse Progress();
  LabResponse Cancel(const LabRequest& request);
  LabResponse Pattern(const LabRequest& request);
  LabResponse SavedScene();

  LabSession& session;
  const LabRenderSize size;
  const std::string sceneFile;
  const std::string moduleFile;
  EmbreeDevice device;
  std::mutex sessionMutex;  // guards session
  std::mutex renderMutex;   // held by the one render that runs
  std::atomic<std::uint64_t> latestVersion{0};
  std::atomic<bool> stopped{false};
  // The versions below this one are cancelled (none at first). A cancel holds for its version
  // and every older one, whose renders a newer version overtakes anyway, so it only grows: a
  // stale cancel cannot undo a later one, and a render stopped by a cancel knows it when it ends.
  // Written under sessionMutex.
  std::atomic<std::uint64_t> cancelledBelow{0};
  // The render in flight, for /progress: its version, its size's index in kRenderSizes (-1 when
  // none runs), its pixels and those of its tiles done.
  std::atomic<std::uint64_t> renderingVersion{0};
  std::atomic<int> renderingSize{-1};
  std::atomic<std::int64_t> renderingPixels{0};
  std::atomic<std::int64_t> renderedPixels{0};
  // The pictures of the last version made, one per size (empty until made), under
  // renderMutex: several pages of the same settings ask for each size in turn.
  std::uint64_t lastVersion = UINT64_MAX;
  std::array<std::optional<LabResponse>, 3> lastPictures;
};
