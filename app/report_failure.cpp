#include "app/report_failure.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "render/failure.h"

namespace {

// A word longer than any file name may be is an input that no one reads whole; its start is
// enough to know it by.
constexpr std::size_t kLongestWord = 256;
constexpr std::size_t kCutWord = 80;

bool IsSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t';
}

// The characters of a UTF-8 text: its bytes but those that continue a character.
std::size_t Characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first n characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == n) break;
  }
  return text.substr(0, end);
}

// PrintFailure's line and the terminate handler's are one line: the first failure's.
std::mutex lineMutex;
bool failurePrinted = false;  // guarded by lineMutex
std::terminate_handler abortHandler = nullptr;

// What a library's thread pool throws when it runs out: std::thread's system_error or TBB's
// runtime_error "pthread_create has failed: ..." for a thread that cannot start, bad_alloc for
// memory. Its failure line's start, with what() to follow for the threads; null for anything
// else.
const char* ExhaustionStart(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return "out of memory";
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if ((system != nullptr && system->code() == std::errc::resource_unavailable_try_again) ||
      std::string_view(error.what()).starts_with("pthread_create has failed"))
    return "cannot start threads: ";
  return nullptr;
}

void WriteText(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Allocates nothing: it runs when memory or threads have run out, and a handler that throws is
// an abort.
[[noreturn]] void EndOnExhaustion() {
  const char* start = nullptr;
  const char* what = "";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      start = ExhaustionStart(error);
      if (dynamic_cast<const std::bad_alloc*>(&error) == nullptr) what = error.what();
    } catch (...) {
    }
  }
  std::unique_lock lock(lineMutex);
  // After a reported failure the program is ending with its status; a library's thread that
  // fails meanwhile (a pool still starting its workers) must not make that an abort.
  if (start != nullptr || failurePrinted) {
    if (!failurePrinted) {
      WriteText("areashadows: ");
      WriteText(start);
      WriteText(what);
      WriteText("\n");
    }
    // The outputs being written are unnamed files until they are complete, and go with the
    // process; nothing else may run, as the failing library's state is gone.
    std::_Exit(kExitFailure);
  }
  lock.unlock();
  if (abortHandler != nullptr) abortHandler();
  std::abort();
}

}  // namespace

std::string FailureText(const std::string& message) {
  std::string text = "areashadows: ";
  for (std::size_t i = 0; i < message.size();) {
    if (IsSpace(message[i])) {
      text += message[i++];
      continue;
    }
    std::size_t end = i;
    while (end < message.size() && !IsSpace(message[end]))
      ++end;
    const std::string_view word = std::string_view(message).substr(i, end - i);
    const std::size_t length = Characters(word);
    if (length <= kLongestWord) {
      text += word;
    } else {
      text += FirstCharacters(word, kCutWord);
      text += "… (" + std::to_string(length) + " characters)";
    }
    i = end;
  }
  return text;
}

void PrintFailure(const std::string& message) {
  const std::lock_guard lock(lineMutex);
  std::cerr << FailureText(message) << std::endl;
  failurePrinted = true;
}

void ReportThreadStartFailuresAtTerminate() {
  abortHandler = std::set_terminate(EndOnExhaustion);
}

std::string ExitStatusText() {
  return "\nExit status: " + std::to_string(kExitOk) + " when done; " +
         std::to_string(kExitFailure) + " when the render, the module or a file cannot be made; " +
         std::to_string(kExitBadInput) +
         " for bad\ninput (an option, a scene, an OBJ file or a setting), with nothing written; "
         "130 or 143 when\nended by SIGINT or SIGTERM, with nothing written.\n";
}

std::string ServeExitStatusText() {
  return "\nExit status: " + std::to_string(kExitOk) + " when SIGINT or SIGTERM stopped the lab; " +
         std::to_string(kExitFailure) + " when the lab cannot be opened or its\naddress bound; " +
         std::to_string(kExitBadInput) + " for bad input (an option or the scene).\n";
}

std::string FarmExitStatusText() {
  return "\nExit status: " + std::to_string(kExitOk) +
         " when submitted (with --wait: when every frame is merged), or when every\nframe "
         "exists; " +
         std::to_string(kExitFailure) +
         " when sbatch or oiiotool is missing, sbatch refuses a job, or (with --wait) a\ntask "
         "or the merge fails; " +
         std::to_string(kExitBadInput) +
         " for bad input (an option, a scene, a setting or an output), with\nnothing written "
         "or submitted.\n";
}

int ReportFailure() {
  const Failure failure = CaughtFailure();
  PrintFailure(failure.message);
  return failure.status;
}
