/*
 * Answers the lab's requests: Handle matches path and method, the route's function checks the
 * fields and builds a response from the session, and what is thrown on the way becomes a 400 or a
 * 500. Changes and renders meet through version numbers: a successful change stores the session's
 * version as the latest, and a render goes on only while its own is the latest, not cancelled and
 * the handler not stopped. Settings are changed and cloned under sessionMutex, while the long part
 * of a render holds only renderMutex; where both are held, renderMutex comes first. Progress takes
 * no lock and reads atomics.
 */
#include "lab/lab_requests.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "lab/lab_page.h"
#include "render/render_scene.h"
#include "render/streamed_outputs.h"

namespace {

// A request that cannot be answered; its message goes back with status 400.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

LabResponse Text(int status, std::string message) {
  return {.status = status, .body = std::move(message) + "\n"};
}

// A path asked with a method that it does not answer; allow lists those it does, with HEAD,
// which the server answers as GET without the body.
LabResponse NotAllowed(const char* allow) {
  LabResponse response = Text(405, std::string("this page answers only ") + allow);
  response.headers = {{"Allow", allow}};
  return response;
}

// Text from the request may be any bytes; what is not UTF-8 is replaced, as JSON must be.
LabResponse Json(const nlohmann::ordered_json& json, int status = 200) {
  // The -1 keeps the JSON on one line. The library's default error handler would throw on bytes
  // that are not UTF-8, and Handle would turn that into a 500.
  return {.status = status,
          .contentType = "application/json",
          .body = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

// The request's fields, each at most once and each one of known; throws BadRequest otherwise.
void CheckFields(const LabRequest& request, std::initializer_list<std::string_view> known) {
  // The count is bounded first, so the search for duplicates below compares at most 28 pairs of
  // the 8 fields.
  if (request.fields.size() > kMostRequestFields) throw BadRequest("too many fields");
  for (std::size_t i = 0; i < request.fields.size(); ++i) {
    const auto& [key, value] = request.fields[i];
    // Length is checked before the key is looked up, so the messages below never echo a key of
    // more than kLongestField bytes.
    if (key.size() > kLongestField || value.size() > kLongestField)
      throw BadRequest("a field is longer than " + std::to_string(kLongestField) + " bytes");
    if (std::find(known.begin(), known.end(), key) == known.end())
      throw BadRequest("unknown field '" + key + "'");
    for (std::size_t j = 0; j < i; ++j) {
      if (request.fields[j].first == key) throw BadRequest("field '" + key + "' given twice");
    }
  }
}

// The reference points into the request and is valid only as long as that lives. A known field
// that is absent passes CheckFields and is refused here, when it is asked for.
const std::string& Field(const LabRequest& request, std::string_view key) {
  for (const auto& [name, value] : request.fields) {
    if (name == key) return value;
  }
  throw BadRequest("field '" + std::string(key) + "' is missing");
}

// A decimal number of at most `highest`.
std::uint64_t Number(const LabRequest& request, std::string_view key, std::uint64_t highest) {
  const std::string& text = Field(request, key);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // from_chars takes no sign or leading space and reports overflow in ec. It stops at the first
  // character that is no digit, so "12x" gives 12 with ptr short of the end and is refused, while
  // "007" passes as 7.
  if (text.empty() || result.ec != std::errc() || result.ptr != end || value > highest)
    throw BadRequest(std::string(key) + ": '" + text + "' is not a number 0.." +
                     std::to_string(highest));
  return value;
}

int Light(const LabRequest& request, const LabSession& session) {
  // Without this test the highest index, one less than zero, would turn into a huge unsigned bound
  // and let nonexistent lights through. With two lights, 0 and 1 pass.
  if (session.LightCount() == 0) throw BadRequest("the scene has no lights");
  return static_cast<int>(Number(request, "light", session.LightCount() - 1));
}

// The bytes of a PNG output.
std::string PngBytes(const OutputFile& png) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&data, &size);
  if (memory == nullptr) throw std::runtime_error("cannot make the PNG in memory");
  // write returns its error as text, empty on success. It is not thrown yet, since the stream must
  // be closed and the buffer freed first.
  std::string error = png.write(memory);
  // The buffer and its size are final only once the stream is closed.
  if (std::fclose(memory) != 0 && error.empty()) error = "the picture could not be held in memory";
  std::string bytes(data, size);
  // The buffer of open_memstream is the caller's to free; doing so before the throw below keeps a
  // failed PNG from leaking it.
  std::free(data);
  if (!error.empty()) throw std::runtime_error("cannot make the PNG: " + error);
  return bytes;
}

// The pictures that a change brings, in the order the page asks for them: at once a coarse one,
// then one of a quarter of the pixels, then the full image. Each divides the width and height.
struct RenderSize {
  std::string_view name;
  int divisor;
};
// A size's index here is also its slot in lastPictures and the value of renderingSize, so the
// order and number of entries matter to both.
constexpr RenderSize kRenderSizes[] = {{"coarse", 8}, {"preview", 2}, {"full", 1}};

}  // namespace

LabHandler::LabHandler(LabSession& session, LabRenderSize size, std::string sceneFile,
                       std::string moduleFile)
    : session(session),
      size(size),
      sceneFile(std::move(sceneFile)),
      moduleFile(std::move(moduleFile)),
      latestVersion(session.Version()) {}

LabResponse LabHandler::Handle(const LabRequest& request) {
  try {
    const bool get = request.method == "GET";
    const bool post = request.method == "POST";
    const std::string& path = request.path;
    const bool getPath = path == "/" || path == "/controls" || path == "/render" ||
                         path == "/pattern" || path == "/scene" || path == "/progress";
    if (!getPath && path != "/set" && path != "/cancel") return Text(404, "no such page");
    if (getPath && !get) return NotAllowed("GET, HEAD");
    if (!getPath && !post) return NotAllowed("POST");
    if (path == "/") {
      CheckFields(request, {});
      return {.contentType = "text/html; charset=utf-8", .body = kLabPage};
    }
    if (path == "/controls") {
      CheckFields(request, {});
      return Controls();
    }
    if (path == "/set") return Set(request);
    if (path == "/cancel") return Cancel(request);
    if (path == "/render") return Render(request);
    if (path == "/progress") {
      CheckFields(request, {});
      return Progress();
    }
    if (path == "/pattern") return Pattern(request);
    // Only /scene is left by now. A new GET path needs its name in getPath and its own branch
    // above this line, or it would be answered with the scene.
    CheckFields(request, {});
    return SavedScene();
  } catch (const BadRequest& error) {
    // BadRequest is a std::exception too, so its handler must come first; otherwise bad requests
    // would be answered with 500.
    return Text(400, error.what());
  } catch (const std::exception& error) {
    return Text(500, error.what());
  }
}

void LabHandler::Stop() {
  // Takes no lock, as waiting for renderMutex would mean waiting for the very render it is to
  // stop. Nothing clears the flag, so later renders get 409 as well.
  stopped = true;
}

nlohmann::ordered_json LabHandler::ControlsJson() const {
  // Locks nothing itself: Set calls this while it holds sessionMutex, which a thread cannot take
  // twice.
  nlohmann::ordered_json controls = session.Controls();
  controls["width"] = size.width;
  controls["height"] = size.height;
  controls["command"] = session.CommandLine(sceneFile, moduleFile, size.width, size.height);
  return controls;
}

LabResponse LabHandler::Controls() {
  const std::lock_guard lock(sessionMutex);
  return Json(ControlsJson());
}

LabResponse LabHandler::Set(const LabRequest& request) {
  CheckFields(request, {"light", "name", "value"});
  const std::lock_guard lock(sessionMutex);
  const int light = Light(request, session);
  const std::string& name = Field(request, "name");
  // A refused value returns before latestVersion is stored, so it does not overtake the render in
  // flight.
  if (const std::optional<std::string> error = session.Set(light, name, Field(request, "value")))
    return Json({{"light", light}, {"name", name}, {"error", *error}}, 400);
  // This store is what makes a running render of an older version stop. The answer is built under
  // the same lock, so it shows this change and no later one.
  latestVersion = session.Version();
  return Json(ControlsJson());
}

LabResponse LabHandler::Progress() {
  nlohmann::ordered_json progress = {{"version", latestVersion.load()}, {"render", nullptr}};
  // Read once into a local: the render may end at any moment and set it to -1, which must not
  // become the index below.
  const int rendering = renderingSize;
  if (rendering >= 0) {
    progress["render"] = {
        {"version", renderingVersion.load()},
        {"size", kRenderSizes[rendering].name},
        {"share", static_cast<double>(renderedPixels) /
                      static_cast<double>(std::max<std::int64_t>(renderingPixels, 1))}};
  }
  return Json(progress);
}

LabResponse LabHandler::Cancel(const LabRequest& request) {
  CheckFields(request, {"version"});
  const std::uint64_t version = Number(request, "version", UINT64_MAX);
  const std::lock_guard lock(sessionMutex);
  // Besides refusing versions to come, this bound keeps the + 1 below from wrapping to 0 when a
  // request names the largest 64-bit number.
  if (version > session.Version())
    throw BadRequest("version " + std::to_string(version) + " is not made yet");
  // Cancelling version 3 sets the bound to 4; a late cancel of version 2 then finds 2 below 4 and
  // leaves it.
  if (version >= cancelledBelow) cancelledBelow = version + 1;
  return Text(200, "cancelled");
}

LabResponse LabHandler::Render(const LabRequest& request) {
  CheckFields(request, {"version", "size"});
  const std::uint64_t version = Number(request, "version", UINT64_MAX);
  const std::string& sizeName = Field(request, "size");
  const auto* renderSize = std::find_if(std::begin(kRenderSizes), std::end(kRenderSizes),
                                        [&](const RenderSize& s) { return s.name == sizeName; });
  if (renderSize == std::end(kRenderSizes))
    throw BadRequest("size: '" + sizeName + "' is not coarse, preview or full");
  const int sizeIndex = static_cast<int>(renderSize - std::begin(kRenderSizes));
  static_assert(std::tuple_size_v<decltype(lastPictures)> == std::size(kRenderSizes));
  // Reads only atomics and this request's version, so the running render can ask it without a
  // lock. It is also true for a version not made yet, which is why that is tested first under
  // sessionMutex.
  auto overtaken = [&] { return stopped || latestVersion != version || version < cancelledBelow; };

  // Requests queue here, and their version is judged only after the wait, so one that went stale
  // meanwhile ends without rendering.
  const std::lock_guard renderLock(renderMutex);
  // A cancelled or overtaken version is refused even when its picture is still held.
  if (lastVersion == version && lastPictures[sizeIndex] && !overtaken())
    return *lastPictures[sizeIndex];
  // The render's own clones of the settings, so that changes can go on while it runs.
  std::vector<ShadowTypePtr> shadowTypes;
  {
    // Check and cloning share one lock; a change between them would put newer settings into a
    // picture labelled with the older version.
    const std::lock_guard lock(sessionMutex);
    if (version > session.Version())
      throw BadRequest("version " + std::to_string(version) + " is not made yet");
    if (overtaken()) return Text(409, "a newer change overtook this render");
    shadowTypes = session.CloneShadowTypes();
  }
  RenderOptions options;
  // For 1280 by 720, coarse is 160 by 90 and preview 640 by 360. A width of 5 divided by 8 gives
  // 0, which is raised to 1.
  options.width = std::max(size.width / renderSize->divisor, 1);
  options.height = std::max(size.height / renderSize->divisor, 1);
  options.threads = size.threads;
  options.stopRequested = overtaken;
  renderingVersion = version;
  renderingPixels = static_cast<std::int64_t>(options.width) * options.height;
  renderedPixels = 0;
  // Stored last, so that /progress, which looks at the size first, does not pair it with the
  // previous render's version and pixel counts.
  renderingSize = sizeIndex;
  // The render's workers convert and compress the picture as they finish its tiles, so that
  // little of it is left when the render ends, and nothing else of the frame is kept.
  options.keepImage = false;
  RenderInProgress picture(options.width, options.height);
  const OutputFile png = picture.PngFile("");
  options.tileDone = [this, &picture](const RenderedImage& image, const TileRect& tile) {
    picture.TileDone(image, tile);
    renderedPixels += static_cast<std::int64_t>(tile.x1 - tile.x0) * (tile.y1 - tile.y0);
  };
  // The lambda bounds the life of Ended: its destructor runs as soon as RenderScene returns or
  // throws, before the PNG is put together.
  const RenderResult result = [&] {
    // /progress shows no render once this one ends, however it ends.
    struct Ended {
      std::atomic<int>& size;
      ~Ended() { size = -1; }
    } ended{renderingSize};
    return RenderScene(device, session.GivenScene(), std::move(shadowTypes), options);
  }();
  // A stopped render may leave an incomplete picture, so both tests come before it is finished or
  // kept. overtaken is true for a cancel too; asking about the cancel first gives the right
  // message.
  if (version < cancelledBelow) return Text(409, "the render was cancelled");
  if (overtaken()) return Text(409, "a newer change overtook this render");
  picture.Finish(result.image);

  // At least 1, so a view without shaded points does not divide by zero. 500 rays over 200 points
  // give 2.5.
  const double points = static_cast<double>(std::max<std::int64_t>(result.stats.shadedPoints, 1));
  LabResponse response{.contentType = "image/png", .body = PngBytes(png)};
  response.headers = {
      {"X-Version", std::to_string(version)},
      {"X-Rays-Per-Point", std::to_string(result.stats.shadowRays / points)},
      {"X-Second-Pass-Share", std::to_string(result.stats.secondPassPoints / points)},
      {"X-Seconds", std::to_string(result.seconds)},
      {"Cache-Control", "no-store"}};
  // The held pictures all belong to lastVersion, so those of another version are dropped before
  // this one is stored.
  if (lastVersion != version) lastPictures = {};
  lastVersion = version;
  lastPictures[sizeIndex] = response;
  return response;
}

LabResponse LabHandler::Pattern(const LabRequest& request) {
  CheckFields(request, {"light", "version"});
  // Held from the light's check to the finished drawing, so no /set falls between them.
  const std::lock_guard lock(sessionMutex);
  const int light = Light(request, session);
  return {.contentType = "image/svg+xml",
          .body = session.PatternSvg(light),
          .headers = {{"Cache-Control", "no-store"}}};
}

LabResponse LabHandler::SavedScene() {
  // The body is built before the lock is released, so the download cannot mix settings from before
  // and after a change.
  const std::lock_guard lock(sessionMutex);
  return {.contentType = "application/json",
          .body = session.SavedScene(),
          .headers = {{"Content-Disposition", "attachment; filename=\"scene.json\""}}};
}
