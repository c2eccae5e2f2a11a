// The shadow lab's request handler on any request: the first line is the method and the path,
// each further line one field, NAME=VALUE. Every request gets an answer of a known status,
// never a crash, an exception or a failed render, and the session stays whole: its controls
// are JSON, with every value one that --set takes back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/plugin_module.h"
#include "scene/default_scene.h"
#include "scene/parameter_settings.h"
#include "tests/fuzz/finding_checks.h"

namespace {

// The default scene in a session that every input carries on, rendered tiny on one thread.
struct Lab {
  PluginModule module{DefaultModulePath()};
  ClassDesc2& classDesc = *module.AreaShadowClassDesc();
  LabSession session{module, classDesc, DefaultScene(classDesc), kDefaultSceneJson,
                     "the default scene"};
  LabHandler handler{session, {.width = 8, .height = 4, .threads = 1}};
};

Lab& TheLab() {
  static Lab lab;
  return lab;
}

LabRequest ReadRequest(std::string_view text) {
  LabRequest request;
  const std::size_t lineEnd = std::min(text.find('\n'), text.size());
  const std::string_view first = text.substr(0, lineEnd);
  const std::size_t space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) request.path = std::string(first.substr(space + 1));
  text.remove_prefix(std::min(lineEnd + 1, text.size()));
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    const std::size_t equals = std::min(line.find('='), line.size());
    request.fields.emplace_back(line.substr(0, equals),
                                line.substr(std::min(equals + 1, line.size())));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return request;
}

// Every value that the controls show is one that --set takes for its parameter.
void CheckControls(Lab& lab) {
  const LabResponse answer = lab.handler.Handle({"GET", "/controls", {}});
  if (answer.status != 200) Finding("the controls are not answered");
  const nlohmann::json controls = nlohmann::json::parse(answer.body);
  for (const auto& light : controls["lights"]) {
    for (const auto& rollout : light["rollouts"]) {
      for (const auto& param : rollout["params"]) {
        const std::string setting =
            param["name"].get<std::string>() + "=" + param["value"].get<std::string>();
        if (!std::holds_alternative<ParameterSetting>(ParseSetting(lab.classDesc, setting)))
          Finding("a control shows a bad value");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lab& lab = TheLab();
  const LabRequest request =
      ReadRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  const LabResponse answer = lab.handler.Handle(request);
  switch (answer.status) {
    case 200:
    case 400:
    case 404:
    case 405:
    case 409:
      break;
    default:
      Finding("an answer of an unexpected status");
  }
  if (answer.contentType == "application/json" && !nlohmann::json::accept(answer.body))
    Finding("a JSON answer that is not JSON");
  CheckControls(lab);
  return 0;
}
