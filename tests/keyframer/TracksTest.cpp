// Track evaluation: keys are met exactly, ends hold or wrap, hide keys toggle.
// (How values run between keys is compared with lib3ds elsewhere.)
#include <gtest/gtest.h>

#include <cmath>

#include "Tracks.h"

namespace {

using keyframer::TLinearTrack;
using keyframer::TRotationTrack;

TTrack Linear(uint16_t Flags, std::initializer_list<std::pair<int32_t, std::array<float, 3>>> Keys) {
  TTrack track;
  track.Flags = Flags;
  for (const auto& [frame, value] : Keys) {
    TTrackKey key;
    key.Frame = frame;
    key.Value = {value[0], value[1], value[2], 0};
    track.Keys.push_back(key);
  }
  return track;
}

TEST(Tracks, KeysAreMetExactlyAndEndsHold) {
  const TLinearTrack track(Linear(0, {{10, {1, 2, 3}}, {20, {5, -1, 0}}, {40, {2, 2, 2}}}));
  for (const auto& [frame, want] : std::vector<std::pair<float, std::array<float, 3>>>{
           {10, {1, 2, 3}}, {20, {5, -1, 0}}, {40, {2, 2, 2}}, {0, {1, 2, 3}}, {100, {2, 2, 2}}}) {
    const auto got = track.At(frame, {});
    for (size_t d = 0; d < 3; ++d) EXPECT_NEAR(got[d], want[d], 1e-5f) << "frame " << frame;
  }
}

TEST(Tracks, KeysOutOfOrderAreSortedAndTheLastOfAFrameCounts) {
  const TLinearTrack track(Linear(0, {{20, {2, 0, 0}}, {0, {0, 0, 0}}, {20, {4, 0, 0}}}));
  EXPECT_FLOAT_EQ(track.At(20, {})[0], 4.0f);
  EXPECT_FLOAT_EQ(track.At(10, {})[0], 2.0f);  // halfway on a two-key spline
}

TEST(Tracks, ARepeatingTrackWrapsPastItsLastKey) {
  const TLinearTrack track(Linear(kTrackRepeat | kTrackSmooth,
                                  {{0, {0, 0, 0}}, {10, {10, 0, 0}}, {20, {0, 5, 0}}, {30, {0, 0, 0}}}));
  for (const float frame : {3.0f, 12.5f, 27.0f}) {
    const auto once = track.At(frame, {});
    const auto again = track.At(frame + 30.0f, {});
    for (size_t d = 0; d < 3; ++d) EXPECT_NEAR(once[d], again[d], 1e-4f);
  }
}

TEST(Tracks, WithoutKeysTheDefaultAndWithOneKeyItsValue) {
  EXPECT_FLOAT_EQ(TLinearTrack().At(5, {1, 1, 1})[1], 1.0f);
  EXPECT_FLOAT_EQ(TLinearTrack(Linear(0, {{7, {3, 4, 5}}})).At(-100, {})[2], 5.0f);
}

TEST(Tracks, RotationKeysAreRelativeTurnsByTheNegatedAngle) {
  TTrack track;
  for (const int32_t frame : {0, 10}) {
    TTrackKey key;
    key.Frame = frame;
    key.Value = {static_cast<float>(M_PI / 2), 0, 0, 1};  // a quarter turn about Z each
    track.Keys.push_back(key);
  }
  const TRotationTrack rotation(track);
  const keyframer::TMatrix4 first = keyframer::Rotation(rotation.At(0));
  // X goes to -Y: the quarter turn is taken clockwise.
  EXPECT_NEAR(first[0], 0.0f, 1e-6f);
  EXPECT_NEAR(first[1], -1.0f, 1e-6f);
  // The second key adds its quarter turn to the first: a half turn.
  const keyframer::TMatrix4 second = keyframer::Rotation(rotation.At(10));
  EXPECT_NEAR(second[0], -1.0f, 1e-6f);
  EXPECT_NEAR(second[5], -1.0f, 1e-6f);
}

TEST(Tracks, AZeroAxisIsNoRotation) {
  TTrack track;
  TTrackKey key;
  key.Value = {1.0f, 0, 0, 0};
  track.Keys.push_back(key);
  const keyframer::TQuat q = TRotationTrack(track).At(0);
  EXPECT_FLOAT_EQ(q.W, 1.0f);
  EXPECT_FLOAT_EQ(q.X, 0.0f);
}

TEST(Tracks, HideKeysSwitchTheNodeOffAndOnInTurn) {
  const TTrack hide = Linear(0, {{10, {}}, {20, {}}});
  EXPECT_FALSE(keyframer::HiddenAt(hide, 5));
  EXPECT_TRUE(keyframer::HiddenAt(hide, 10));
  EXPECT_TRUE(keyframer::HiddenAt(hide, 15));
  EXPECT_FALSE(keyframer::HiddenAt(hide, 25));
}

TEST(Tracks, HiddenThroughoutOnlyWhenNoFrameOfTheRangeShowsTheNode) {
  struct TCase {
    std::vector<int32_t> Keys;
    bool Hidden;  // over frames 0 to 100
  };
  const TCase cases[] = {
      {{}, false},
      {{0}, true},
      {{-5}, true},      // hidden before the range starts
      {{10}, false},     // shown until frame 10
      {{0, 50}, false},  // shown again at 50
      {{0, 150}, true},  // shown again only past the range
      {{0, 50, 50}, true},  // two keys on one frame switch it off and on at once
      {{0, 30, 60}, false},
  };
  for (const TCase& c : cases) {
    TTrack hide;
    for (int32_t frame : c.Keys) {
      TTrackKey key;
      key.Frame = frame;
      hide.Keys.push_back(key);
    }
    EXPECT_EQ(keyframer::HiddenThroughout(hide, 0, 100), c.Hidden) << ::testing::PrintToString(c.Keys);
  }
}

}  // namespace
