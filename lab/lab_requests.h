// The lab's requests and their answers, apart from the HTTP server so that they can be driven
// (and fuzzed) without one. Routes:
//
//   GET  /                       the page
//   GET  /controls               every light's rollouts as JSON, with the settings' version
//   POST /set  light, name, value   one parameter, checked as --set checks it
//   GET  /render version, size   the image of that version, "preview" or "full", as PNG
//   GET  /pattern light          the light's sample set as SVG
//   GET  /scene                  the scene with the current settings, as a JSON download
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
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
  LabHandler(LabSession& session, LabRenderSize size);

  // Answers any request, however malformed: 400 with a message for a bad one, 404 for an unknown
  // path, 405 with Allow for a method that the path does not answer, 409 for a render that a newer
  // change overtook, 500 when a render fails. Safe to call from several threads; one render runs at
  // a time.
  LabResponse Handle(const LabRequest& request);
  // Stops the render in flight and refuses those that wait, for the server's end.
  void Stop();

 private:
  LabResponse Controls();
  LabResponse Set(const LabRequest& request);
  LabResponse Render(const LabRequest& request);
  LabResponse Pattern(const LabRequest& request);
  LabResponse SavedScene();

  LabSession& session;
  const LabRenderSize size;
  EmbreeDevice device;
  std::mutex sessionMutex;  // guards session
  std::mutex renderMutex;   // held by the one render that runs
  std::atomic<std::uint64_t> latestVersion{0};
  std::atomic<bool> stopped{false};
};
