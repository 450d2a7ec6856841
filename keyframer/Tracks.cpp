// Kochanek-Bartels splines for the keyframer's tracks.
#include "Tracks.h"

#include <algorithm>
#include <cmath>

namespace keyframer {

namespace {

// The keys of a track by frame; of keys on one frame the last read counts.
std::vector<TTrackKey> Sorted(const TTrack& Track) {
  std::vector<TTrackKey> keys = Track.Keys;
  std::stable_sort(keys.begin(), keys.end(), [](const TTrackKey& A, const TTrackKey& B) { return A.Frame < B.Frame; });
  std::vector<TTrackKey> unique;
  unique.reserve(keys.size());
  for (const TTrackKey& key : keys) {
    if (!unique.empty() && unique.back().Frame == key.Frame) {
      unique.back() = key;
    } else {
      unique.push_back(key);
    }
  }
  return unique;
}

// The four tangent weights of a key from its parameters and the lengths of
// the intervals before and after it (both present).
struct TWeights {
  float InPrev, InNext, OutPrev, OutNext;
};

template <typename TKey>
TWeights WeightsOf(const TKey& Key, float Before, float After) {
  float fp = 1.0f, fn = 1.0f;
  const float dt = 0.5f * (Before + After);
  if (dt > 0.0f) {
    fp = Before / dt;
    fn = After / dt;
    const float c = std::fabs(Key.Continuity);
    fp = fp + c - c * fp;
    fn = fn + c - c * fn;
  }
  const float cm = 1.0f - Key.Continuity;
  const float tm = 0.5f * (1.0f - Key.Tension);
  const float cp = 2.0f - cm;
  const float bm = 1.0f - Key.Bias;
  const float bp = 2.0f - bm;
  return {tm * cm * bp * fp, tm * cp * bm * fp, tm * cp * bp * fn, tm * cm * bm * fn};
}

// Where Frame falls: the key that starts its interval and the fraction of
// the way to the next. False when it falls on or past an end. The keys' ease
// parameters are kept in the record but not applied: lib3ds, whose poses
// other programs show for these files, interpolates without them.
template <typename TKey>
bool Locate(const std::vector<TKey>& Keys, bool Repeat, float Frame, size_t& Index, float& U) {
  float t = Frame;
  const float first = Keys.front().Frame;
  const float last = Keys.back().Frame;
  if (Keys.size() < 2 || !std::isfinite(t) || t <= first) {
    Index = 0;
    return false;
  }
  if (t >= last) {
    if (!Repeat || !(last > first)) {
      Index = Keys.size() - 1;
      return false;
    }
    t = std::fmod(t - first, last - first) + first;
  }
  const auto next = std::upper_bound(Keys.begin(), Keys.end(), t, [](float F, const TKey& K) { return F < K.Frame; });
  Index = static_cast<size_t>(next - Keys.begin()) - 1;
  if (Index + 1 >= Keys.size()) {
    Index = Keys.size() - 1;
    return false;
  }
  const TKey& a = Keys[Index];
  const TKey& b = Keys[Index + 1];
  U = (t - a.Frame) / (b.Frame - a.Frame);
  return true;
}

template <typename TKey>
void CopyParameters(const TTrackKey& From, TKey& To) {
  To.Frame = static_cast<float>(From.Frame);
  To.Tension = From.Tension;
  To.Continuity = From.Continuity;
  To.Bias = From.Bias;
}

constexpr float kWholeTurn = 6.2831853f - 1e-5f;

TQuat Negated(const TQuat& Q) { return {-Q.X, -Q.Y, -Q.Z, -Q.W}; }

TQuat Scaled(const TQuat& Q, float S) { return {Q.X * S, Q.Y * S, Q.Z * S, Q.W * S}; }

TQuat Sum(const TQuat& A, const TQuat& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z, A.W + B.W}; }

// ln(A^-1 B), the rotation from A to B as a tangent.
TQuat LnDifference(const TQuat& A, const TQuat& B) { return Ln(Normalized(Multiply(Inverse(A), B))); }

}  // namespace

TLinearTrack::TLinearTrack(const TTrack& Track) : Repeat((Track.Flags & kTrackRepeat) != 0) {
  const std::vector<TTrackKey> sorted = Sorted(Track);
  Keys.resize(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    CopyParameters(sorted[i], Keys[i]);
    Keys[i].Value = {sorted[i].Value[0], sorted[i].Value[1], sorted[i].Value[2]};
    Keys[i].In = Keys[i].Out = {};
  }
  const size_t n = Keys.size();
  if (n < 2) return;
  const bool loop = (Track.Flags & kTrackSmooth) != 0 && n > 2;
  for (size_t i = 0; i < n; ++i) {
    TKey& c = Keys[i];
    // The neighbours: a smooth (looping) track joins its last key to its
    // first, the two being one pose.
    const TKey* p = i > 0 ? &Keys[i - 1] : (loop ? &Keys[n - 2] : nullptr);
    const TKey* nx = i + 1 < n ? &Keys[i + 1] : (loop ? &Keys[1] : nullptr);
    if (p != nullptr && nx != nullptr) {
      const float before = i > 0 ? c.Frame - p->Frame : Keys[n - 1].Frame - p->Frame;
      const float after = i + 1 < n ? nx->Frame - c.Frame : nx->Frame - Keys[0].Frame;
      const TWeights w = WeightsOf(c, before, after);
      for (size_t d = 0; d < 3; ++d) {
        const float np = c.Value[d] - p->Value[d];
        const float nn = nx->Value[d] - c.Value[d];
        c.In[d] = w.InPrev * np + w.InNext * nn;
        c.Out[d] = w.OutPrev * np + w.OutNext * nn;
      }
    } else if (nx != nullptr) {
      for (size_t d = 0; d < 3; ++d) c.In[d] = c.Out[d] = nx->Value[d] - c.Value[d];
    } else {
      for (size_t d = 0; d < 3; ++d) c.In[d] = c.Out[d] = c.Value[d] - p->Value[d];
    }
  }
}

std::array<float, 3> TLinearTrack::At(float Frame, const std::array<float, 3>& Otherwise) const {
  if (Keys.empty()) return Otherwise;
  size_t index = 0;
  float u = 0.0f;
  if (!Locate(Keys, Repeat, Frame, index, u)) return Keys[index].Value;
  const TKey& a = Keys[index];
  const TKey& b = Keys[index + 1];
  const float u2 = u * u, u3 = u2 * u;
  const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
  const float h2 = -2.0f * u3 + 3.0f * u2;
  const float h3 = u3 - 2.0f * u2 + u;
  const float h4 = u3 - u2;
  std::array<float, 3> out{};
  for (size_t d = 0; d < 3; ++d) {
    out[d] = h1 * a.Value[d] + h2 * b.Value[d] + h3 * a.Out[d] + h4 * b.In[d];
    // Keys far apart near the float's limits give tangents past it: the
    // curve between them holds the key it leaves.
    if (!std::isfinite(out[d])) return a.Value;
  }
  return out;
}

TRotationTrack::TRotationTrack(const TTrack& Track) : Repeat((Track.Flags & kTrackRepeat) != 0) {
  const std::vector<TTrackKey> sorted = Sorted(Track);
  Keys.resize(sorted.size());
  TQuat total;
  for (size_t i = 0; i < sorted.size(); ++i) {
    CopyParameters(sorted[i], Keys[i]);
    // Each key turns on from the one before it, by the negated angle.
    const TQuat turn = AxisAngle({sorted[i].Value[1], sorted[i].Value[2], sorted[i].Value[3]}, -sorted[i].Value[0]);
    total = i == 0 ? turn : Normalized(Multiply(turn, total));
    Keys[i].Angle = sorted[i].Value[0];
    Keys[i].Value = Keys[i].In = Keys[i].Out = total;
  }
  const size_t n = Keys.size();
  if (n < 2) return;
  // As for the other tracks, a smooth track joins its last key to its first.
  const bool loop = (Track.Flags & kTrackSmooth) != 0 && n > 2;
  for (size_t i = 0; i < n; ++i) {
    TKey& c = Keys[i];
    const TKey* pk = i > 0 ? &Keys[i - 1] : (loop ? &Keys[n - 2] : nullptr);
    const TKey* nk = i + 1 < n ? &Keys[i + 1] : (loop ? &Keys[1] : nullptr);
    if (pk == nullptr || nk == nullptr) continue;  // an end: its own value
    TQuat p = pk->Value;
    TQuat nx = nk->Value;
    if (Dot(p, c.Value) < 0.0f) p = Negated(p);
    if (Dot(nx, c.Value) < 0.0f) nx = Negated(nx);
    // A neighbour that turns a whole revolution or more adds no tangent: the
    // difference of the poses would not show its turns.
    const TQuat qm = pk->Angle > kWholeTurn ? TQuat{0, 0, 0, 0} : LnDifference(p, c.Value);
    const TQuat qn = nk->Angle > kWholeTurn ? TQuat{0, 0, 0, 0} : LnDifference(c.Value, nx);
    const float before = i > 0 ? c.Frame - pk->Frame : Keys[n - 1].Frame - pk->Frame;
    const float after = i + 1 < n ? nk->Frame - c.Frame : nk->Frame - Keys[0].Frame;
    const TWeights w = WeightsOf(c, before, after);
    // Outgoing and incoming tangents, and the squad control points that
    // carry them.
    const TQuat out = Sum(Scaled(qm, w.OutPrev), Scaled(qn, w.OutNext));
    const TQuat in = Sum(Scaled(qm, w.InPrev), Scaled(qn, w.InNext));
    c.Out = Normalized(Multiply(c.Value, Exp(Scaled(Sum(out, Scaled(qn, -1.0f)), 0.5f))));
    c.In = Normalized(Multiply(c.Value, Exp(Scaled(Sum(qm, Scaled(in, -1.0f)), 0.5f))));
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    Keys[i].ToNext = ArcBetween(Keys[i].Value, Keys[i + 1].Value);
    Keys[i].OutToNextIn = ArcBetween(Keys[i].Out, Keys[i + 1].In);
  }
}

TQuat TRotationTrack::At(float Frame) const {
  if (Keys.empty()) return {};
  size_t index = 0;
  float u = 0.0f;
  if (!Locate(Keys, Repeat, Frame, index, u)) return Keys[index].Value;
  const TKey& a = Keys[index];
  const TKey& b = Keys[index + 1];
  return Normalized(Slerp(Slerp(a.Value, b.Value, u, a.ToNext), Slerp(a.Out, b.In, u, a.OutToNextIn), 2.0f * u * (1.0f - u)));
}

bool HiddenAt(const TTrack& Hide, float Frame) {
  bool hidden = false;
  for (const TTrackKey& key : Hide.Keys) {
    if (static_cast<float>(key.Frame) <= Frame) hidden = !hidden;
  }
  return hidden;
}

bool HiddenThroughout(const TTrack& Hide, float First, float Last) {
  if (!HiddenAt(Hide, First)) return false;
  // Every key after First switches it; of keys on one frame all count.
  std::vector<float> later;
  for (const TTrackKey& key : Hide.Keys) {
    const float frame = static_cast<float>(key.Frame);
    if (frame > First && frame <= Last) later.push_back(frame);
  }
  std::sort(later.begin(), later.end());
  bool hidden = true;
  for (size_t i = 0; i < later.size(); ++i) {
    hidden = !hidden;
    if (!hidden && (i + 1 == later.size() || later[i + 1] != later[i])) return false;
  }
  return true;
}

}  // namespace keyframer
