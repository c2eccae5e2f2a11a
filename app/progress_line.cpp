/*
 * Rewrites one stderr line by returning the cursor to its start, and blanks it with spaces once
 * the share reaches 1.
 */
#include "app/progress_line.h"

#include <cstdio>

void ShowProgress(double share, double seconds) {
  if (share >= 1) {
    std::fprintf(stderr, "\r%60s\r", "");
  } else if (share > 0) {
    // A quarter done after 10 s leaves 10 * 0.75 / 0.25 = 30 s; a share of 0 prints nothing, which
    // avoids dividing by it.
    std::fprintf(stderr, "\rareashadows: rendering %3.0f%%, %.1f s left  ", 100 * share,
                 seconds * (1 - share) / share);
  }
}

FramesProgress::FramesProgress(int count) : count(count), start(std::chrono::steady_clock::now()) {}

std::function<void(double, double)> FramesProgress::ForFrame(int index, int frame) const {
  // Taken when ForFrame is called, so call it as the frame starts.
  const double before =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return [index, frame, count = count, before](double share, double seconds) {
    const double done = (index + share) / count;
    if (share >= 1) {
      std::fprintf(stderr, "\r%78s\r", "");
    } else if (done > 0) {
      std::fprintf(stderr, "\rareashadows: frame %d (%d of %d), %3.0f%%, %.1f s left  ", frame,
                   index + 1, count, 100 * done, (before + seconds) * (1 - done) / done);
    }
  };
}
