// Numbers as the shortest decimal text that reads back to the same value.
#pragma once

#include <string>

// The shortest decimal text that reads back to f in single precision ("0.1" for 0.1f).
std::string ShortestText(float f);
// The same for a double-precision value.
std::string ShortestText(double d);

// The double nearest to f's shortest text: printed as the shortest double, it shows that text
// (0.1f becomes the double 0.1, not 0.10000000149011612).
double ShortestDouble(float f);
