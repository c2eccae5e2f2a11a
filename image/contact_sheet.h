// Several renders side by side in one picture, three to a row, each labelled in its top-left
// corner with a small built-in font.
#pragma once

#include <span>
#include <string>

#include "image/image_files.h"

// Images of one size with their labels (capital letters and spaces).
SrgbImage ContactSheet(std::span<const SrgbImage> images, std::span<const std::string> labels);
