// Vector and colour operations, including the precision rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Vectors.h"

namespace {

// Quiet NaN is used to check that VecNormalize leaves a vector alone when its length is NaN, and
// infinity is the expected length once the true length is past the float range.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place, so rounding in a
// normalizing division does not fail these checks; tests that need exact bits use EXPECT_EQ
// instead.
void ExpectVec(const TVec3f& V, float X, float Y, float Z) {
  EXPECT_FLOAT_EQ(V.X, X);
  EXPECT_FLOAT_EQ(V.Y, Y);
  EXPECT_FLOAT_EQ(V.Z, Z);
}

TEST(Vectors, NormalizeScalesToUnitLengthAndReturnsTheLength) {
  TVec3f v{3, 4, 0};
  // 3-4-0 has an exact length: sqrt(9 + 16) = 5, so the return value is compared exactly and the
  // components become 3/5 and 4/5.
  EXPECT_EQ(VecNormalize(v), 5.0f);
  ExpectVec(v, 0.6f, 0.8f, 0.0f);
}

TEST(Vectors, NormalizeLeavesZeroAndNaNLengthsAlone) {
  TVec3f zero{0, 0, 0};
  // A zero length must return 0 and leave the components untouched, rather than dividing 0 by 0
  // and filling them with NaN.
  EXPECT_EQ(VecNormalize(zero), 0.0f);
  ExpectVec(zero, 0, 0, 0);

  TVec3f withNaN{1, kNaN, 2};
  EXPECT_TRUE(std::isnan(VecNormalize(withNaN)));
  EXPECT_EQ(withNaN.X, 1.0f);
  EXPECT_TRUE(std::isnan(withNaN.Y));
  EXPECT_EQ(withNaN.Z, 2.0f);
}

TEST(Vectors, LengthDoesNotOverflowOrUnderflowInsideTheSum) {
  // 1e20 squared is 1e40, above the float maximum of about 3.4e38, and 1e-30 squared is 1e-60,
  // below the smallest float; both lengths must still come back exactly.
  EXPECT_EQ(VecLength(TVec3f{1e20f, 0, 0}), 1e20f);
  EXPECT_EQ(VecLength(TVec3f{1e-30f, 0, 0}), 1e-30f);
  // Here the true length is 3e38 * sqrt(2), about 4.24e38, which no float can hold, so infinity is
  // the expected answer.
  EXPECT_EQ(VecLength(TVec3f{3e38f, 3e38f, 0}), kInf);
}

TEST(Vectors, DivideByZeroGivesIeeeResults) {
  TVec3f r;
  // IEEE 754 division: 0/0 is NaN, 1/0 is +infinity and -1/0 is -infinity, with each component
  // divided on its own.
  VecDivide(TVec3f{0, 0, 0}, r, 0.0f);
  EXPECT_TRUE(std::isnan(r.X) && std::isnan(r.Y) && std::isnan(r.Z));
  VecDivide(TVec3f{1, -1, 0}, r, 0.0f);
  EXPECT_EQ(r.X, kInf);
  EXPECT_EQ(r.Y, -kInf);
  EXPECT_TRUE(std::isnan(r.Z));
}

TEST(Vectors, CrossIsRightHanded) {
  TVec3f r;
  // x cross y must be +z, and swapping the operands must flip the sign.
  VecCross(TVec3f{1, 0, 0}, TVec3f{0, 1, 0}, r);
  ExpectVec(r, 0, 0, 1);
  VecCross(TVec3f{0, 1, 0}, TVec3f{1, 0, 0}, r);
  ExpectVec(r, 0, 0, -1);
}

TEST(Vectors, CrossRoundsOnceFromDoubleProducts) {
  // 1 + 2^-12 squared needs 25 bits; single-precision products would lose the
  // low bit before the difference. Each row puts a * a - 1 into one component.
  const float a = 1.0f + 1.0f / 4096.0f;
  // a * a is 1 + 2^-11 + 2^-24; a float product drops the 2^-24 term (a tie that rounds to even),
  // so a float-only difference gives 2^-11, while the double product minus 1 keeps 2^-11 + 2^-24,
  // which a float can hold.
  const float exact = static_cast<float>(static_cast<double>(a) * a - 1.0);
  // Guards the premise: if the two results ever matched, the rows below would not tell one
  // rounding from two.
  ASSERT_NE(exact, static_cast<float>(a * a - 1.0f));
  struct Row {
    TVec3f a, b;
    float x, y, z;
  };
  // In each row one cross component works out to a * a - 1 * 1, for example X = a.Y * b.Z - a.Z *
  // b.Y in the first row, and the other two components work out to 0.
  const Row rows[] = {
      {{0, a, 1}, {0, 1, a}, exact, 0, 0},
      {{1, 0, a}, {a, 0, 1}, 0, exact, 0},
      {{a, 1, 0}, {1, a, 0}, 0, 0, exact},
  };
  for (const Row& row : rows) {
    // The pointer difference is the row index, so a failure names its row.
    SCOPED_TRACE(&row - rows);
    TVec3f r;
    VecCross(row.a, row.b, r);
    EXPECT_EQ(r.X, row.x);
    EXPECT_EQ(r.Y, row.y);
    EXPECT_EQ(r.Z, row.z);
  }
}

TEST(Vectors, AddSubAndZero) {
  // r starts at 9s, so any component that VecAdd fails to write shows up as a wrong value.
  TVec3f r{9, 9, 9};
  VecAdd(TVec3f{1, 2, 3}, TVec3f{4, 5, 6}, r);
  ExpectVec(r, 5, 7, 9);
  VecSub(TVec3f{1, 2, 3}, TVec3f{4, 5, 6}, r);
  ExpectVec(r, -3, -3, -3);
  // Starting from -0 checks that VecZero stores positive zero; scaling -0 by zero would keep the
  // sign bit.
  r = TVec3f{-0.0f, 1, 2};
  VecZero(r);
  EXPECT_FALSE(std::signbit(r.X));
  ExpectVec(r, 0, 0, 0);
}

TEST(Vectors, ColorToRGBAMultipliesByTheFloatNearestOneOver255) {
  struct Row {
    uint32_t byte;
    float expected;
  };
  // Each expected value is the byte times the float nearest 1/255. The 0 and 255 rows also pin the
  // ends of the range at exactly 0 and 1.
  const Row rows[] = {
      {0, 0.0f}, {1, 0.003921569f}, {3, 0.011764707f}, {254, 0.996078491f}, {255, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.byte);
    TRGBAColor c;
    // The same byte goes into the low three bytes and 0xAB into the top byte; alpha is still
    // expected to be 1, so the top byte is not read as alpha.
    ColorToRGBA(row.byte | row.byte << 8 | row.byte << 16 | 0xAB000000u, c);
    EXPECT_EQ(c.R, row.expected);
    EXPECT_EQ(c.G, row.expected);
    EXPECT_EQ(c.B, row.expected);
    EXPECT_EQ(c.A, 1.0f);
  }
  // The division would differ in the last bit.
  EXPECT_NE(0.011764707f, static_cast<float>(3.0 / 255.0));
}

TEST(Vectors, ColorToRGBATakesRedFromTheLowestByte) {
  TRGBAColor c;
  // 0xFF sits in the third byte from the bottom and comes out as B, which shows that R is taken
  // from the lowest byte.
  ColorToRGBA(0x00FF0000u, c);
  EXPECT_EQ(c.R, 0.0f);
  EXPECT_EQ(c.G, 0.0f);
  EXPECT_EQ(c.B, 1.0f);
}

}  // namespace
