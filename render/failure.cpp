/*
 * Raises UsageError for unusable option values and turns a caught exception into a message and an
 * exit status.
 */
#include "render/failure.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "scene/scene_error.h"

void CheckRange(const char* option, int value, int lowest, int highest) {
  if (value < lowest || value > highest) {
    throw UsageError(std::string(option) + ": " + std::to_string(value) + " is outside the range " +
                     std::to_string(lowest) + ".." + std::to_string(highest));
  }
}

void CheckNameFits(const char* option, const std::string& path) {
  std::error_code error;
  // The error_code overload reports instead of throwing; a path that is merely missing passes.
  if (!std::filesystem::exists(path, error) && error == std::errc::filename_too_long) {
    throw UsageError(std::string(option) + ": the name is too long for the file system: " + path);
  }
}

// Rethrows the current exception to sort it by type, so calling it outside a handler ends the
// program. The specific types come before std::exception, which would otherwise catch a UsageError
// and report kExitFailure.
Failure CaughtFailure() {
  try {
    throw;
  } catch (const SceneError& error) {
    return {error.what(), kExitBadInput};
  } catch (const UsageError& error) {
    return {error.what(), kExitBadInput};
  } catch (const std::bad_alloc&) {
    return {"out of memory", kExitFailure};
  } catch (const std::exception& error) {
    return {error.what(), kExitFailure};
  }
}
