// Comparing the silhouettes of two pictures of a model on black.
#pragma once

#include <cstddef>

#include "PngFile.h"

// The share of pixels that are not black in the two pictures that is not
// black in both: intersection over union of the model's silhouettes.
inline double SilhouetteOverlap(const TRgbImage& A, const TRgbImage& B) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i + 2 < A.Pixels.size() && i + 2 < B.Pixels.size(); i += 3) {
    const bool inA = A.Pixels[i] + A.Pixels[i + 1] + A.Pixels[i + 2] > 0;
    const bool inB = B.Pixels[i] + B.Pixels[i + 1] + B.Pixels[i + 2] > 0;
    both += inA && inB;
    either += inA || inB;
  }
  return either == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(either);
}
