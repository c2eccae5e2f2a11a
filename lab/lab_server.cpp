#include "lab/lab_server.h"

#include <httplib.h>
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/light_settings.h"
#include "render/render_limits.h"
#include "scene/default_scene.h"
#include "scene/scene_json.h"

namespace {

LabRequest ToLabRequest(const httplib::Request& request) {
  LabRequest lab{request.method, request.path, {}};
  for (const auto& [key, value] : request.params)
    lab.fields.emplace_back(key, value);
  return lab;
}

void Answer(LabHandler& handler, const httplib::Request& request, httplib::Response& response) {
  const LabResponse answer = handler.Handle(ToLabRequest(request));
  response.status = answer.status;
  for (const auto& [key, value] : answer.headers)
    response.set_header(key, value);
  response.set_content(answer.body, answer.contentType.c_str());
}

// Until SIGINT or SIGTERM, which every thread of the program blocks so that this one takes
// them; then the server stops and its render in flight with it.
class StopOnSignal {
 public:
  StopOnSignal(httplib::Server& server, LabHandler& handler) {
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    waiter = std::thread([this, &server, &handler] {
      int signal = 0;
      sigwait(&signals, &signal);
      handler.Stop();
      server.stop();
    });
  }
  // Wakes the waiter when the server ended on its own.
  ~StopOnSignal() {
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  }

 private:
  sigset_t signals;
  std::thread waiter;
};

// Why the server could not bind host's port, which the library does not say: the system's answer
// to the same bind, tried again.
std::string BindFailure(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0)
    return gai_strerror(error);
  std::string reason = "the address cannot be bound";
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    const int socket = ::socket(at->ai_family, at->ai_socktype, at->ai_protocol);
    if (socket < 0) {
      reason = std::strerror(errno);
      continue;
    }
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    const bool bound = bind(socket, at->ai_addr, at->ai_addrlen) == 0;
    if (!bound) {
      reason = errno == EADDRINUSE
                   ? "the port is in use; give another with --port, or --port 0 for any free one"
                   : std::strerror(errno);
    }
    close(socket);
    if (bound) break;
  }
  freeaddrinfo(found);
  return reason;
}

Failure Serve(const LabServerOptions& options, LabSession& session) {
  LabHandler handler(
      session, {options.width, options.height, options.threads.value_or(DefaultThreadCount())});
  httplib::Server server;
  // The library's default also sets SO_REUSEPORT, with which a second server would share the
  // port and take some of this one's requests; a port in use must fail to bind instead.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_payload_max_length(kLargestRequestBody);
  server.set_read_timeout(5);
  auto answer = [&handler](const httplib::Request& request, httplib::Response& response) {
    Answer(handler, request, response);
  };
  server.Get(".*", answer);
  server.Post(".*", answer);

  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                   : server.bind_to_port(options.host, options.port) ? options.port
                                                                     : -1;
  if (port < 0) {
    return {"cannot serve on " + options.host + " port " + std::to_string(options.port) + ": " +
                BindFailure(options.host, options.port),
            kExitFailure};
  }
  const StopOnSignal stop(server, handler);
  std::cout << "areashadows: the shadow lab of " << session.SceneName() << " is at http://"
            << options.host << ':' << port << "/ (Ctrl-C ends it)" << std::endl;
  server.listen_after_bind();
  std::cout << "areashadows: the shadow lab has stopped" << std::endl;
  return {"", kExitOk};
}

}  // namespace

Failure RunLabServer(const PluginModule& module, ClassDesc2& classDesc,
                     const LabServerOptions& options) {
  try {
    std::string text = kDefaultSceneJson;
    Scene scene =
        options.scene ? LoadScene(classDesc, *options.scene, &text) : DefaultScene(classDesc);
    const std::filesystem::path folder =
        options.scene ? std::filesystem::path(*options.scene).parent_path() : "";
    const std::string sceneName = options.scene.value_or("the default scene");
    std::vector<LightSetting> given;
    for (const std::string& setting : options.settings)
      given.push_back(ParseLightSetting(classDesc, setting));
    const std::vector<std::vector<ParameterSetting>> settings =
        SettingsByLight(scene, sceneName, given);
    LabSession session(module, classDesc, std::move(scene), text, sceneName, folder, settings);
    return Serve(options, session);
  } catch (...) {
    return CaughtFailure();
  }
}
