// The framing camera: the bounding sphere of a model's finite vertices, a
// view that fits it whatever the picture's shape, and orbit, pan and zoom
// that keep the model between the near and far planes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Framing.h"
#include "Unit3DS.h"

namespace {

void AddObject(T3DModel& Model, std::vector<TVec3f> Vertices) {
  T3DObject* object = Model.AddObject();
  object->Vertices = std::move(Vertices);
  object->VertexCount = static_cast<int32_t>(object->Vertices.size());
}

double Distance(const TVec3f& A, const TVec3f& B) {
  return std::sqrt(double(A.X - B.X) * (A.X - B.X) + double(A.Y - B.Y) * (A.Y - B.Y) + double(A.Z - B.Z) * (A.Z - B.Z));
}

TEST(Framing, TheSphereHoldsEveryFiniteVertexOfEveryObject) {
  T3DModel model;
  EXPECT_TRUE(ModelBounds(model).Empty);
  AddObject(model, {});
  EXPECT_TRUE(ModelBounds(model).Empty);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  AddObject(model, {{10, 0, 0}, {nan, 1, 1}, {0, 4, 0}});
  AddObject(model, {{-2, 0, 0}, {inf, 0, 0}, {0, 0, 6}});
  const TBoundingSphere sphere = ModelBounds(model);
  ASSERT_FALSE(sphere.Empty);
  EXPECT_FLOAT_EQ(sphere.Centre.X, 4);
  EXPECT_FLOAT_EQ(sphere.Centre.Y, 2);
  EXPECT_FLOAT_EQ(sphere.Centre.Z, 3);
  for (const TVec3f& v : {TVec3f{10, 0, 0}, TVec3f{0, 4, 0}, TVec3f{-2, 0, 0}, TVec3f{0, 0, 6}}) {
    EXPECT_LE(Distance(v, sphere.Centre), sphere.Radius * 1.000001);
  }
  EXPECT_FLOAT_EQ(sphere.Radius, static_cast<float>(std::sqrt(36.0 + 4 + 9)));
}

TEST(Framing, CoordinatesAtTheFloatRangesEndKeepTheFixedCamera) {
  T3DModel model;
  AddObject(model, {{-3e38f, 0, 0}, {3e38f, 0, 0}});
  EXPECT_TRUE(ModelBounds(model).Empty);
}

TEST(Framing, TheSphereFitsTheNarrowerSideWithTheMarginFromEveryDirection) {
  const TBoundingSphere sphere{{100, -20, 5}, 7, false};
  const double halfHeight = 22.5 * M_PI / 180;
  for (const auto& [width, height] : {std::pair{870, 612}, std::pair{300, 900}, std::pair{256, 256}, std::pair{0, 0}}) {
    for (const auto& [azimuth, elevation] : {std::pair{0.f, kFrontElevation}, std::pair{135.f, 60.f}, std::pair{-90.f, -89.f}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " from " + std::to_string(azimuth));
      const TOrbitView view = FrameSphere(sphere, width, height, azimuth, elevation);
      const double aspect = width > 0 && height > 0 ? double(width) / height : 1.0;
      const double half = std::min(halfHeight, std::atan(std::tan(halfHeight) * aspect));
      // The sphere's silhouette spans exactly the narrower half-angle, less the margin.
      EXPECT_NEAR(std::asin(sphere.Radius / Distance(view.Eye(), sphere.Centre)), std::asin(std::sin(half) / kFitMargin),
                  1e-5);
      EXPECT_LT(view.NearPlane(), Distance(view.Eye(), sphere.Centre) - sphere.Radius);
      EXPECT_GT(view.FarPlane(), Distance(view.Eye(), sphere.Centre) + sphere.Radius);
      EXPECT_GT(view.NearPlane(), 0);
    }
  }
}

TEST(Framing, OrbitPanAndZoomStayInBounds) {
  const TBoundingSphere sphere{{0, 0, 0}, 2, false};
  TOrbitView view = FrameSphere(sphere, 100, 100);
  view.Orbit(400, 200);
  EXPECT_NEAR(view.Azimuth, 40, 1e-4);
  EXPECT_FLOAT_EQ(view.Elevation, 89);
  view.Orbit(0, -500);
  EXPECT_FLOAT_EQ(view.Elevation, -89);
  for (int i = 0; i < 100; ++i) view.Zoom(1);
  EXPECT_GE(view.Distance, 2 * 0.02f);
  EXPECT_GT(view.NearPlane(), 0);  // inside the sphere the near plane comes close but stays positive
  for (int i = 0; i < 200; ++i) view.Zoom(-1);
  EXPECT_LE(view.Distance, 2 * 200.0f);
  // A pan of one view height moves the centre by that height, square to the view.
  TOrbitView front = FrameSphere(sphere, 100, 100, 0, 0);
  const double height = 2 * front.Distance * std::tan(22.5 * M_PI / 180);
  front.Pan(1, 0);
  EXPECT_NEAR(front.Centre.X, height, 1e-4);
  EXPECT_NEAR(front.Centre.Y, 0, 1e-4);
  EXPECT_NEAR(front.Centre.Z, 0, 1e-4);
  front.Pan(0, 0.5f);
  EXPECT_NEAR(front.Centre.Y, height / 2, 1e-4);
}

}  // namespace
