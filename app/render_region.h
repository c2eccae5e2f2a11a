// The render command's --region X0,Y0,X1,Y1: the rectangle of the frame that it renders alone,
// in pixels from the frame's top-left corner, X1 and Y1 just past it.
#pragma once

#include <string>

#include "render/renderer.h"

// The region that text gives in a width × height frame. Throws UsageError, naming --region, for
// text that is not four whole numbers between commas, for an empty region and for one that does
// not lie wholly inside the frame: a region that reaches past the frame is refused rather than
// cut to it, so that a farm's tiles never quietly cover less than they say.
TileRect ParseRegion(const std::string& text, int width, int height);

// "X0,Y0,X1,Y1", as --region takes it.
std::string RegionText(const TileRect& region);
