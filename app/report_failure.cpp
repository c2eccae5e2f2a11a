#include "app/report_failure.h"

#include <iostream>

#include "render/failure.h"

void PrintFailure(const std::string& message) {
  std::cerr << "areashadows: " << message << std::endl;
}

int ReportFailure() {
  const Failure failure = CaughtFailure();
  PrintFailure(failure.message);
  return failure.status;
}
