// Pictures of the metafile tests and their comparison: PNG files of the
// outside readers, pictures of the players' raster device, and the rule
// that two pictures of one metafile agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace refpicture {

// 8-bit RGB pixels, rows top first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// A PNG file flattened onto white; an empty picture when it cannot be read.
Picture LoadPng(const std::string& path);
bool SavePng(const Picture& picture, const std::string& path);

struct Box {
  int left, top, right, bottom;  // pixels, right and bottom exclusive
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A part of the picture compared in a looser way.
struct Region {
  enum Kind {
    kBoxOnly,   // only the box of what is drawn inside compares (text, and
                // shapes a reader is known to draw wrongly)
    kNoColour,  // coverage compares, colours do not (hatches, DIB scaling)
  };
  Kind kind;
  Box box;
};

struct CompareOptions {
  int edgeSlack = 2;           // a difference must lie this close to an edge of both pictures
  double areaTolerance = 0.02; // covered areas (away from the edges) agree within this share
  int closing = 0;             // radius of the closing applied to both coverages
  int coveredThreshold = 24;   // see Covered
  int colourTolerance = 48;    // largest channel difference inside shapes
  double colourBudget = 0.02;  // share of inner pixels allowed to differ in colour
  double boxTolerance = 0.25;  // box-only regions: share of the box size each side may move
  int boxSlack = 4;            // ... and at least this many pixels
  std::vector<Region> regions;
};

struct CompareResult {
  bool same = false;
  std::string why;  // what disagreed, for the failure message
  long referenceArea = 0, candidateArea = 0, farDifferences = 0, colourDifferences = 0;
};

// Pixels count as covered when some channel differs from white by more than
// the threshold (antialiased borders, hatch tints and text all count).
constexpr int kCoveredThreshold = 24;
bool Covered(uint32_t rgb, int threshold = kCoveredThreshold);

// The two pictures must be of one size.
CompareResult Compare(const Picture& reference, const Picture& candidate, const CompareOptions& options);

// A picture of where two pictures' coverages differ, for a session to look
// at: covered in the reference only red, in the candidate only blue, in
// both light grey.
Picture CoverageDifference(const Picture& reference, const Picture& candidate, const CompareOptions& options);

// The largest channel difference of two colours.
int ColourDistance(uint32_t a, uint32_t b);

}  // namespace refpicture
