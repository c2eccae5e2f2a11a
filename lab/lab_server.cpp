#include "lab/lab_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "lab/lab_gate.h"
#include "lab/lab_requests.h"
#include "lab/lab_session.h"
#include "render/light_settings.h"
#include "render/render_limits.h"
#include "scene/default_scene.h"
#include "scene/scene_json.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connection has this long to deliver each whole request, from its opening or from the answer
// before; one that goes quiet for kIdleSeconds, whether sending, reading or kept alive, is closed.
constexpr auto kRequestDeadline = std::chrono::seconds(10);
constexpr unsigned kIdleSeconds = 5;
// Each connection's memory, from which the library reads the request line and headers: past it
// a request is refused with 431 however many lines it sends. Twice kLargestHead, so that the
// gate sees and refuses with its own reason what lies between.
constexpr std::size_t kConnectionMemory = 2 * kLargestHead;
constexpr unsigned kMostConnections = 1000;
// The handler renders one image at a time: one thread takes the renders in the order asked.
constexpr int kRenderThreads = 1;
constexpr int kQuickThreads = 4;

// Threads that answer complete requests in order, apart from the server's own thread, which
// reads and writes every connection: however many connections are open or slow, a complete
// request waits only for the requests before it in its lane.
class Lane {
 public:
  explicit Lane(int count) {
    for (int i = 0; i < count; ++i)
      threads.emplace_back([this] { Work(); });
  }
  ~Lane() { Close(); }

  // False once the lane is closed: the task is not run.
  bool Submit(std::function<void()> task) {
    {
      const std::lock_guard lock(mutex);
      if (closed) return false;
      tasks.push_back(std::move(task));
    }
    ready.notify_one();
    return true;
  }
  // Runs the tasks submitted so far, then ends the threads.
  void Close() {
    {
      const std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  void Work() {
    std::unique_lock lock(mutex);
    while (true) {
      ready.wait(lock, [this] { return closed || !tasks.empty(); });
      if (tasks.empty()) return;
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::function<void()>> tasks;
  bool closed = false;
  std::vector<std::thread> threads;
};

// The deadline of each open connection's request. The library times out only a connection that
// goes quiet; one that trickles a byte now and then is cut here, by shutting its socket down
// through a descriptor of its own, which stays valid until the library has let the connection go.
class Deadlines {
 public:
  Deadlines() : watcher([this] { Watch(); }) {}
  ~Deadlines() {
    {
      const std::lock_guard lock(mutex);
      ending = true;
    }
    wake.notify_all();
    watcher.join();
    for (const auto& [connection, entry] : entries)
      close(entry.socket);
  }

  void Opened(const void* connection, int socket) {
    const int own = dup(socket);
    if (own < 0) return;  // out of descriptors: only the idle timeout holds this one
    const std::lock_guard lock(mutex);
    entries[connection] = {own, Clock::now() + kRequestDeadline};
  }
  void Closed(const void* connection) {
    const std::lock_guard lock(mutex);
    const auto entry = entries.find(connection);
    if (entry == entries.end()) return;
    close(entry->second.socket);
    entries.erase(entry);
  }
  // The connection's request came whole: the lab answers it, however long that takes.
  void Met(const void* connection) { Set(connection, Clock::time_point::max()); }
  // The connection was answered: the next request has its own time.
  void Restart(const void* connection) { Set(connection, Clock::now() + kRequestDeadline); }

 private:
  struct Entry {
    int socket;
    Clock::time_point deadline;
  };

  void Set(const void* connection, Clock::time_point deadline) {
    const std::lock_guard lock(mutex);
    const auto entry = entries.find(connection);
    if (entry != entries.end()) entry->second.deadline = deadline;
  }
  void Watch() {
    std::unique_lock lock(mutex);
    while (!ending) {
      wake.wait_for(lock, std::chrono::milliseconds(200));
      const Clock::time_point now = Clock::now();
      for (auto& [connection, entry] : entries) {
        if (entry.deadline > now) continue;
        shutdown(entry.socket, SHUT_RDWR);
        entry.deadline = Clock::time_point::max();
      }
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  bool ending = false;
  std::unordered_map<const void*, Entry> entries;
  std::thread watcher;  // last: it starts once the rest is made
};

// One request on a connection, from its headers to its answer.
struct Exchange {
  std::optional<LabHead> head;  // until the request is whole
  std::string body = {};
  bool bodyTooLarge = false;               // then the rest of the body is read and let go
  std::optional<LabResponse> answer = {};  // once made; a worker writes it before it resumes
};

class LabServer {
 public:
  LabServer(LabHandler& handler, const LabGate& gate)
      : handler(handler), gate(gate), renders(kRenderThreads), quick(kQuickThreads) {}

  // Takes the listening socket; nullptr when the server cannot start.
  MHD_Daemon* Start(int socket) {
    return MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
        nullptr, &LabServer::Access, this, MHD_OPTION_LISTEN_SOCKET, socket,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
        kIdleSeconds, MHD_OPTION_CONNECTION_LIMIT, kMostConnections, MHD_OPTION_NOTIFY_CONNECTION,
        &LabServer::Connection, this, MHD_OPTION_NOTIFY_COMPLETED, &LabServer::Completed, this,
        MHD_OPTION_END);
  }
  // Answers what is asked already, the render in flight stopped, and refuses what comes after,
  // so that no connection is left waiting for a worker when the server stops.
  void Stop() {
    stopping = true;
    handler.Stop();
    quick.Close();
    renders.Close();
  }

 private:
  static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload,
                           std::size_t* uploadSize, void** context) {
    return static_cast<LabServer*>(self)->Access(connection, url, method, upload, uploadSize,
                                                 reinterpret_cast<Exchange**>(context));
  }
  static void Connection(void* self, MHD_Connection* connection, void**,
                         MHD_ConnectionNotificationCode code) {
    Deadlines& deadlines = static_cast<LabServer*>(self)->deadlines;
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      deadlines.Closed(connection);
      return;
    }
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info != nullptr) deadlines.Opened(connection, info->connect_fd);
  }
  static void Completed(void* self, MHD_Connection* connection, void** context,
                        MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*context);
    *context = nullptr;
    static_cast<LabServer*>(self)->deadlines.Restart(connection);
  }

  // Called by the library's thread: at the headers, for each part of the body, once the request
  // is whole and once more after a worker has answered it.
  MHD_Result Access(MHD_Connection* connection, const char* url, const char* method,
                    const char* upload, std::size_t* uploadSize, Exchange** context) {
    if (*context == nullptr) {
      *context = new Exchange{.head = Head(connection, url, method)};
      std::optional<LabResponse> refusal = gate.Refusal(*(*context)->head);
      if (!refusal && TooLarge(connection))
        refusal = LabResponse{.status = 413, .body = BodyTooLarge()};
      return refusal ? Queue(connection, *refusal) : MHD_YES;
    }
    Exchange& exchange = **context;
    if (*uploadSize != 0) {
      exchange.bodyTooLarge |= exchange.body.size() + *uploadSize > kLargestRequestBody;
      if (!exchange.bodyTooLarge) exchange.body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    if (exchange.answer) return Queue(connection, *exchange.answer);

    deadlines.Met(connection);
    if (exchange.bodyTooLarge) return Queue(connection, {.status = 413, .body = BodyTooLarge()});
    std::variant<LabRequest, LabResponse> admitted =
        gate.Request(std::move(*exchange.head), exchange.body);
    if (LabResponse* refusal = std::get_if<LabResponse>(&admitted))
      return Queue(connection, *refusal);
    LabRequest& request = std::get<LabRequest>(admitted);
    if (stopping) return Queue(connection, Stopping());
    // A render waits only for renders; everything else is answered at once beside them.
    Lane& lane = request.path == "/render" ? renders : quick;
    MHD_suspend_connection(connection);
    const bool taken = lane.Submit([this, connection, &exchange, request] {
      exchange.answer = handler.Handle(request);
      MHD_resume_connection(connection);
    });
    if (!taken) {
      exchange.answer = Stopping();
      MHD_resume_connection(connection);
    }
    return MHD_YES;
  }

  static LabHead Head(MHD_Connection* connection, const char* url, const char* method) {
    LabHead head{method, url, {}, {}};
    auto collect = [](void* fields, MHD_ValueKind, const char* key, const char* value) {
      static_cast<LabFields*>(fields)->emplace_back(key, value != nullptr ? value : "");
      return MHD_YES;
    };
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collect, &head.query);
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collect, &head.headers);
    return head;
  }
  static bool TooLarge(MHD_Connection* connection) {
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return length != nullptr && std::strtoull(length, nullptr, 10) > kLargestRequestBody;
  }
  static std::string BodyTooLarge() {
    return "the body is larger than " + std::to_string(kLargestRequestBody) + " bytes\n";
  }
  static LabResponse Stopping() { return {.status = 503, .body = "the lab is stopping\n"}; }

  static MHD_Result Queue(MHD_Connection* connection, const LabResponse& answer) {
    MHD_Response* response = MHD_create_response_from_buffer(
        answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [key, value] : answer.headers)
      MHD_add_response_header(response, key.c_str(), value.c_str());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  LabHandler& handler;
  const LabGate& gate;
  std::atomic<bool> stopping{false};
  Deadlines deadlines;
  Lane renders;
  Lane quick;
};

// A socket that listens on the host and port; a port of 0 takes any free one. Without
// SO_REUSEPORT: a port in use must fail to bind rather than share its requests. When none can
// listen, why says so in the system's words.
struct Listener {
  int socket = -1;
  int port = 0;
  bool loopback = false;
};

std::optional<Listener> Listen(const std::string& host, int port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
      error != 0) {
    why = gai_strerror(error);
    return std::nullopt;
  }
  why = "the address cannot be bound";
  std::optional<Listener> listener;
  for (const addrinfo* address = found; address != nullptr && !listener;
       address = address->ai_next) {
    const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      why = std::strerror(errno);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_storage bound{};
    socklen_t size = sizeof(bound);
    if (bind(fd, address->ai_addr, address->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
      why = errno == EADDRINUSE
                ? "the port is in use; give another with --port, or --port 0 for any free one"
                : std::strerror(errno);
      close(fd);
      continue;
    }
    Listener made{.socket = fd};
    if (bound.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&bound);
      made.port = ntohs(v4->sin_port);
      made.loopback = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    } else {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&bound);
      made.port = ntohs(v6->sin6_port);
      made.loopback = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    listener = made;
  }
  freeaddrinfo(found);
  return listener;
}

// Each slow client holds a descriptor, and its deadline one more: as many as the system lets.
void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

Failure Serve(const LabServerOptions& options, LabSession& session) {
  // SIGINT and SIGTERM are blocked in every thread, each started below, so that this one takes
  // them; then the server stops and its render in flight with it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  LabHandler handler(
      session, {options.width, options.height, options.threads.value_or(DefaultThreadCount())},
      options.scene.value_or(""), options.module.value_or(""));
  std::string why;
  const std::optional<Listener> listener = Listen(options.host, options.port, why);
  const std::string cannotServe =
      "cannot serve on " + options.host + " port " + std::to_string(options.port);
  if (!listener) return {cannotServe + ": " + why, kExitFailure};
  RaiseDescriptorLimit();
  const LabGate gate(options.host, listener->port);
  LabServer server(handler, gate);
  MHD_Daemon* daemon = server.Start(listener->socket);
  if (daemon == nullptr) {
    close(listener->socket);
    return {cannotServe + ": the web server did not start", kExitFailure};
  }
  if (!listener->loopback && options.warn) {
    options.warn("the shadow lab listens on " + options.host +
                 ", not only on this machine: anyone who can reach it can drive the lab");
  }
  if (options.say) {
    options.say("the shadow lab of " + session.SceneName() + " is at http://" +
                UrlHost(options.host) + ':' + std::to_string(listener->port) +
                "/ (Ctrl-C ends it)");
  }
  int signal = 0;
  sigwait(&signals, &signal);
  server.Stop();
  MHD_stop_daemon(daemon);  // which closes the listening socket
  if (options.say) options.say("the shadow lab has stopped");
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
