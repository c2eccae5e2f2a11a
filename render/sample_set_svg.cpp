/*
 * Builds the SVG text from the top down: the frame and heading lines first, then the same drawing
 * routine twice, once on x and y and once on x and z. Both views share one scale, taken from the
 * largest half-extent, so lengths can be compared between them. Everything is placed through a
 * ViewMapping, which puts the light's centre in the middle of its view. SVG paints in document
 * order, so what is appended later covers what came before.
 */
#include "render/sample_set_svg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "scene/float_text.h"
#include "shadowgen/shadow_mode.h"

namespace {

constexpr double kView = 260;    // side of one view, pixels
constexpr double kMargin = 20;   // around and between the views
constexpr double kHeading = 74;  // the title, the counts and a note above the views
constexpr double kCaption = 24;  // a view's name under it
constexpr const char* kPass1Colour = "#d95f02";
constexpr const char* kPass2Colour = "#1b9e77";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

// Light space to one view's pixels: the view's two axes, the light's extent filling 80% of it.
struct ViewMapping {
  // The view's top-left corner in the document, and pixels per light-space unit.
  double left, top, scale;

  double X(double u) const { return left + kView / 2 + u * scale; }
  // SVG's y grows downward, so v is subtracted to keep larger values higher in the picture.
  double Y(double v) const { return top + kView / 2 - v * scale; }
};

// The text goes in as markup, not escaped, which the line of counts relies on for its coloured
// tspan elements; extra holds further attributes.
std::string Text(double x, double y, const std::string& text, const char* extra = "") {
  return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\"" +
         (*extra != '\0' ? " " + std::string(extra) : "") + ">" + text + "</text>\n";
}

// The shape's outline in one view: its half-extents along the view's axes, round or square.
std::string Outline(const ViewMapping& m, double halfU, double halfV, bool round) {
  const std::string style = "fill=\"#f2f2f2\" stroke=\"#555\" stroke-width=\"1.5\"";
  // A flat light seen from the side has no height, and SVG does not draw a rectangle or ellipse of
  // zero height; a thick line stands for it. This test comes before the round one so that a disc's
  // edge is caught too.
  if (halfV == 0) {
    return "<line x1=\"" + Number(m.X(-halfU)) + "\" y1=\"" + Number(m.Y(0)) + "\" x2=\"" +
           Number(m.X(halfU)) + "\" y2=\"" + Number(m.Y(0)) + "\" stroke=\"#555\" " +
           "stroke-width=\"3\"/>\n";
  }
  if (round) {
    return "<ellipse cx=\"" + Number(m.X(0)) + "\" cy=\"" + Number(m.Y(0)) + "\" rx=\"" +
           Number(halfU * m.scale) + "\" ry=\"" + Number(halfV * m.scale) + "\" " + style + "/>\n";
  }
  // A rectangle is placed by its top-left corner, which is +halfV because Y flips the axis.
  return "<rect x=\"" + Number(m.X(-halfU)) + "\" y=\"" + Number(m.Y(halfV)) + "\" width=\"" +
         Number(2 * halfU * m.scale) + "\" height=\"" + Number(2 * halfV * m.scale) + "\" " +
         style + "/>\n";
}

std::string Samples(const ViewMapping& m, const AreaShadowSample* samples, int count, bool side,
                    const char* colour, double radius) {
  std::string dots;
  for (int i = 0; i < count; ++i) {
    dots += "<circle cx=\"" + Number(m.X(samples[i].x)) + "\" cy=\"" +
            Number(m.Y(side ? samples[i].z : samples[i].y)) + "\" r=\"" + Number(radius) +
            "\" fill=\"" + colour + "\" fill-opacity=\"0.85\"/>\n";
  }
  return dots;
}

// One view: the outline, the second pass under the first, and the view's name.
std::string View(const AreaShadowSampleSet& g, const ViewMapping& m, bool side) {
  const bool round = g.mode == DiscLight || g.mode == SphereLight;
  const bool volume = g.mode == Simple || g.mode == BoxLight || g.mode == SphereLight;
  const double halfU = g.lightWidth;
  // Round shapes take lightWidth as their radius in every direction, and flat ones have no height.
  // A DiscLight of width 10 thus gets halfV 10 from above, a circle, and 0 from the side, a line;
  // a BoxLight gets lightLength and then lightHeight.
  const double halfV = side ? (volume ? (round ? g.lightWidth : g.lightHeight) : 0)
                            : (round ? g.lightWidth : g.lightLength);
  std::string view = "<rect x=\"" + Number(m.left) + "\" y=\"" + Number(m.top) + "\" width=\"" +
                     Number(kView) + "\" height=\"" + Number(kView) +
                     "\" fill=\"white\" stroke=\"#bbb\"/>\n";
  if (g.mode != Simple) view += Outline(m, halfU, halfV, round && (side ? volume : true));
  // The second pass's samples follow the first's in the array. They are drawn first and smaller,
  // so that the first pass's dots stay visible on top.
  view += Samples(m, g.samples + g.pass1Count, g.pass2Count, side, kPass2Colour, 2.5);
  view += Samples(m, g.samples, g.pass1Count, side, kPass1Colour, 4.5);
  if (g.mode == Simple) {
    // The one ray that Simple traces goes to the light's centre.
    view += "<circle cx=\"" + Number(m.X(0)) + "\" cy=\"" + Number(m.Y(0)) +
            "\" r=\"7\" fill=\"none\" stroke=\"black\" stroke-width=\"2\"/>\n";
  }
  view += Text(m.left + kView / 2, m.top + kView + 17,
               side ? "side view (x, z)" : "top view (x, y)", "text-anchor=\"middle\"");
  return view;
}

}  // namespace

std::string SampleSetSvg(const AreaShadowSampleSet& g, const std::string& title) {
  // The largest half-extent, whichever of the three the mode uses; the floor of 1e-6 keeps the
  // division below defined for a light of no size.
  const double extent =
      std::max({static_cast<double>(g.lightWidth), static_cast<double>(g.lightLength),
                static_cast<double>(g.lightHeight), 1e-6});
  // Half of 80% of the view for a half-extent: at an extent of 10 the scale is 0.4 * 260 / 10 =
  // 10.4, and the light's full 20 units span 208 of the 260 pixels.
  const double scale = 0.4 * kView / extent;
  const double top = kMargin + kHeading;
  const ViewMapping topView{kMargin, top, scale};
  const ViewMapping sideView{2 * kMargin + kView, top, scale};
  const double width = 3 * kMargin + 2 * kView;
  const double height = top + kView + kCaption + kMargin;

  std::string counts = "<tspan fill=\"" + std::string(kPass1Colour) +
                       "\">● first pass: " + std::to_string(g.pass1Count) + " samples (density " +
                       std::to_string(g.pass1Density) + ")</tspan>   <tspan fill=\"" +
                       kPass2Colour + "\">● second pass: " + std::to_string(g.pass2Count) +
                       " samples (density " + std::to_string(g.pass2Density) + ")</tspan>";
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
                    "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " +
                    Number(height) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  svg += Text(kMargin, kMargin + 14, title, "font-size=\"16\" font-weight=\"bold\"");
  svg += Text(kMargin, kMargin + 38, counts);
  if (g.mode == Simple) svg += Text(kMargin, kMargin + 58, "○ the one ray that Simple traces");
  svg += View(g, topView, false);
  svg += View(g, sideView, true);
  return svg + "</svg>\n";
}
