#include "app/report_failure.h"

#include <iostream>

#include "render/failure.h"

void PrintFailure(const std::string& message) {
  std::cerr << "areashadows: " << message << std::endl;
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
