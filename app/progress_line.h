// The render's progress as a user at a terminal sees it: one line on stderr, rewritten in place,
// with the percentage done and the time left, and cleared when the render ends.
#pragma once

// For RenderOptions::progress.
void ShowProgress(double share, double seconds);
