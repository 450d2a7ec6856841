// Opaque faces repeated later in their object, left out of the drawing.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "AuthoredScene.h"

namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;

uint64_t FaceHash(const uint32_t* Corners) {
  uint64_t hash = Corners[0];
  hash = hash * 0x9E3779B97F4A7C15ull ^ Corners[1];
  hash = hash * 0x9E3779B97F4A7C15ull ^ Corners[2];
  return hash * 0xC2B2AE3D27D4EB4Full;
}

// Per face of Corners (3 a face), whether a later face has the same three
// corners in the same order. An open-addressed table of face numbers keeps
// this near linear on the objects of millions of faces the explorer opens.
std::vector<bool> RepeatedLater(const std::vector<uint32_t>& Corners, size_t FaceCount) {
  std::vector<bool> repeated(FaceCount, false);
  const size_t slots = std::bit_ceil(std::max<size_t>(FaceCount * 2, 16));
  std::vector<uint32_t> table(slots, kEmpty);
  for (size_t f = FaceCount; f-- > 0;) {
    const uint32_t* face = Corners.data() + f * 3;
    for (size_t slot = FaceHash(face) & (slots - 1);; slot = (slot + 1) & (slots - 1)) {
      if (table[slot] == kEmpty) {
        table[slot] = static_cast<uint32_t>(f);
        break;
      }
      if (std::equal(face, face + 3, Corners.data() + size_t{table[slot]} * 3)) {
        repeated[f] = true;
        break;
      }
    }
  }
  return repeated;
}

void DropRepeated(TSceneObject& Object) {
  Object.DrawnIndices.clear();
  Object.DrawnBatches.clear();
  // The opaque batches' corners, in batch order.
  std::vector<uint32_t> corners;
  for (size_t b = 0; b < Object.OpaqueBatches; ++b) {
    const TSceneBatch& batch = Object.Batches[b];
    const size_t first = std::min<size_t>(batch.FirstCorner, Object.Indices.size());
    const size_t last = std::min<size_t>(first + batch.CornerCount / 3 * 3, Object.Indices.size());
    corners.insert(corners.end(), Object.Indices.begin() + static_cast<std::ptrdiff_t>(first),
                   Object.Indices.begin() + static_cast<std::ptrdiff_t>(last));
  }
  const size_t faceCount = corners.size() / 3;
  if (faceCount < 2 || faceCount > kEmpty) return;
  const std::vector<bool> repeated = RepeatedLater(corners, faceCount);
  if (std::find(repeated.begin(), repeated.end(), true) == repeated.end()) return;
  size_t face = 0;
  for (size_t b = 0; b < Object.OpaqueBatches; ++b) {
    const TSceneBatch& batch = Object.Batches[b];
    const size_t first = std::min<size_t>(batch.FirstCorner, Object.Indices.size());
    const size_t faces = (std::min<size_t>(first + batch.CornerCount / 3 * 3, Object.Indices.size()) - first) / 3;
    const uint32_t drawnFirst = static_cast<uint32_t>(Object.DrawnIndices.size());
    for (size_t end = face + faces; face < end; ++face) {
      if (repeated[face]) continue;
      Object.DrawnIndices.insert(Object.DrawnIndices.end(), corners.begin() + static_cast<std::ptrdiff_t>(face * 3),
                                 corners.begin() + static_cast<std::ptrdiff_t>(face * 3 + 3));
    }
    Object.DrawnBatches.push_back(
        {batch.Material, drawnFirst, static_cast<uint32_t>(Object.DrawnIndices.size()) - drawnFirst});
  }
}

}  // namespace

void TAuthoredScene::DropRepeatedFaces() {
  for (TSceneObject& object : Objects) DropRepeated(object);
}
