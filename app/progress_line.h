// The render's progress as a user at a terminal sees it: one line on stderr, rewritten in place,
// with the percentage done and the time left, and cleared when the render ends.
#pragma once

#include <chrono>
#include <functional>

// For RenderOptions::progress.
void ShowProgress(double share, double seconds);

// The same for a command that renders several frames: the frame, its place among them, and the
// whole command's percentage done and time left, from the frames done so far and the frame's
// own share.
class FramesProgress {
 public:
  // The command's clock starts here, before its first frame.
  explicit FramesProgress(int count);

  // For RenderOptions::progress of frame number `frame`, index (from 0) among the count.
  std::function<void(double share, double seconds)> ForFrame(int index, int frame) const;

 private:
  int count;
  std::chrono::steady_clock::time_point start;
};
