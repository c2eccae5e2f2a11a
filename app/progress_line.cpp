#include "app/progress_line.h"

#include <cstdio>

void ShowProgress(double share, double seconds) {
  if (share >= 1) {
    std::fprintf(stderr, "\r%60s\r", "");
  } else if (share > 0) {
    std::fprintf(stderr, "\rareashadows: rendering %3.0f%%, %.1f s left  ", 100 * share,
                 seconds * (1 - share) / share);
  }
}
