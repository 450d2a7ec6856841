// The framing camera: the bounding sphere of a model's finite vertices, a
// view that fits it whatever the picture's shape, and orbit, pan and zoom
// that keep the model between the near and far planes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Framing.h"
#include "Unit3DS.h"

namespace {

// An object whose faces use every vertex in turn (0 1 2, 3 4 5...), unless
// Faces gives its own.
void AddObject(T3DModel& Model, std::vector<TVec3f> Vertices, std::vector<TFace3> Faces = {}) {
  T3DObject* object = Model.AddObject();
  if (Faces.empty()) {
    for (uint32_t i = 0; i + 2 < Vertices.size(); i += 3) Faces.push_back({i, i + 1, i + 2});
  }
  object->Vertices = std::move(Vertices);
  object->VertexCount = static_cast<int32_t>(object->Vertices.size());
  object->Faces = std::move(Faces);
  object->FaceCount = static_cast<int32_t>(object->Faces.size());
}

double Distance(const TVec3f& A, const TVec3f& B) {
  return std::sqrt(double(A.X - B.X) * (A.X - B.X) + double(A.Y - B.Y) * (A.Y - B.Y) + double(A.Z - B.Z) * (A.Z - B.Z));
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(Framing, TheSphereHoldsTheFiniteVerticesOfDrawnFacesOnly) {
  T3DModel model;
  EXPECT_TRUE(ModelBounds(model).Empty);
  AddObject(model, {});
  EXPECT_TRUE(ModelBounds(model).Empty);
  // Vertices no face uses, faces with a corner that is not finite, faces
  // naming a vertex the object lacks: none of them is framed.
  AddObject(model, {{10, 0, 0}, {0, 4, 0}, {1, 1, 1}, {1e11f, 0, 0}, {kNan, 1, 1}, {0, -1e11f, 0}},
            {{0, 1, 2}, {0, 1, 4}, {2, 1, 9}});
  EXPECT_FALSE(ModelBounds(model).Empty);
  AddObject(model, {{-2, 0, 0}, {kInf, 0, 0}, {0, 0, 6}, {-2, 0, 0}, {0, 0, 6}, {0, 0, 0}}, {{0, 1, 2}, {3, 4, 5}});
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

TEST(Framing, OnlyFacesThatDrawCount) {
  T3DModel model;
  AddObject(model, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});  // no face in range
  AddObject(model, {{kNan, 0, 0}, {1, 0, 0}, {0, 1, 0}});          // no face with finite corners
  AddObject(model, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {0, 0, 0}, {1, 1, 1}, {3, 3, 3}});  // a point, a line
  EXPECT_FALSE(HasDrawnFace(model));
  EXPECT_TRUE(ModelBounds(model).Empty);
  const TOrbitView view = FrameModel(model, 100, 100);
  EXPECT_TRUE(view.Sphere.Empty);
  // One face with an area is enough; the collapsed faces stay out of the frame.
  AddObject(model, {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}});
  EXPECT_TRUE(HasDrawnFace(model));
  const TBoundingSphere sphere = ModelBounds(model);
  EXPECT_FLOAT_EQ(sphere.Centre.X, 0);
  EXPECT_FLOAT_EQ(sphere.Centre.Y, 1);
  EXPECT_FLOAT_EQ(sphere.Radius, std::sqrt(2.0f));
}

TEST(Framing, CoordinatesAtTheFloatRangesEndStillDraw) {
  T3DModel model;
  AddObject(model, {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 3e38f, 0}});
  EXPECT_TRUE(HasDrawnFace(model));
}

TEST(Framing, CoordinatesAtTheFloatRangesEndKeepTheFixedCamera) {
  T3DModel model;
  AddObject(model, {{-3e38f, 0, 0}, {3e38f, 0, 0}, {0, 1, 0}});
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

// Where a point shows in the picture of View (-1..1 across each side) and
// how far in front of the eye it lies, as gluPerspective and gluLookAt make it.
struct TSeen {
  double X, Y, Depth;
};
TSeen Project(const TOrbitView& View, int Width, int Height, const TVec3f& P) {
  const TVec3f eye = View.Eye();
  double f[3] = {double(View.Centre.X) - eye.X, double(View.Centre.Y) - eye.Y, double(View.Centre.Z) - eye.Z};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& c : f) c /= fl;
  double s[3] = {-f[2], 0, f[0]};  // f x (0, 1, 0)
  const double sl = std::hypot(s[0], s[2]);
  s[0] /= sl, s[2] /= sl;
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  const double d[3] = {double(P.X) - eye.X, double(P.Y) - eye.Y, double(P.Z) - eye.Z};
  const double depth = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
  const double t = std::tan(kFieldOfView / 2 * M_PI / 180);
  const double aspect = double(Width) / Height;
  return {(d[0] * s[0] + d[1] * s[1] + d[2] * s[2]) / (depth * t * aspect),
          (d[0] * u[0] + d[1] * u[1] + d[2] * u[2]) / (depth * t), depth};
}

// A box of the given half sizes about Centre, as twelve triangles' corners.
std::vector<TVec3f> Box(TVec3f Centre, float Hx, float Hy, float Hz) {
  std::vector<TVec3f> corners;
  for (int i = 0; i < 8; ++i) {
    corners.push_back({Centre.X + (i & 1 ? Hx : -Hx), Centre.Y + (i & 2 ? Hy : -Hy), Centre.Z + (i & 4 ? Hz : -Hz)});
  }
  std::vector<TVec3f> out;
  const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                            {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  for (const auto& face : faces) {
    for (int k : face) out.push_back(corners[k]);
  }
  return out;
}

TEST(Framing, TheModelsProjectedExtentFillsThePictureWithTheMargin) {
  struct Row {
    const char* Case;
    std::vector<TVec3f> Vertices;
  };
  const Row rows[] = {
      {"a long thin rod", Box({500, -3, 7}, 100, 0.5f, 0.5f)},
      {"a flat floor", Box({0, 0, 0}, 40, 0.01f, 25)},
      {"a tall mast", Box({0, 30, 0}, 1, 30, 1)},
      {"a cube", Box({-1, 2, 3}, 1, 1, 1)},
  };
  for (const Row& row : rows) {
    T3DModel model;
    AddObject(model, row.Vertices);
    // A far vertex no face uses changes nothing.
    model.Objects(0)->Vertices.push_back({1e11f, 1e11f, 0});
    for (const auto& [width, height] : {std::pair{870, 612}, std::pair{256, 256}, std::pair{200, 800}}) {
      for (const auto& [azimuth, elevation] : {std::pair{kFitAzimuth, kFitElevation}, std::pair{0.f, 0.f},
                                               std::pair{-120.f, -60.f}, std::pair{90.f, 89.f}}) {
        SCOPED_TRACE(std::string(row.Case) + " " + std::to_string(width) + "x" + std::to_string(height) + " from " +
                     std::to_string(azimuth) + "," + std::to_string(elevation));
        const TOrbitView view = FrameModel(model, width, height, azimuth, elevation);
        double widest = 0, left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
        for (const TVec3f& v : row.Vertices) {
          const TSeen seen = Project(view, width, height, v);
          widest = std::max({widest, std::fabs(seen.X), std::fabs(seen.Y)});
          left = std::min(left, seen.X), right = std::max(right, seen.X);
          bottom = std::min(bottom, seen.Y), top = std::max(top, seen.Y);
          EXPECT_GT(seen.Depth, view.NearPlane());
          EXPECT_LT(seen.Depth, view.FarPlane());
        }
        // Inside the picture, touching the margin on the side that decides,
        // and in the middle both ways.
        EXPECT_NEAR(widest, 1 / kFitMargin, 1e-4);
        EXPECT_NEAR(left + right, 0, 1e-4);
        EXPECT_NEAR(bottom + top, 0, 1e-4);
      }
    }
  }
}

TEST(Framing, ALongThinModelFillsMoreOfThePictureThanItsSphere) {
  T3DModel model;
  AddObject(model, Box({0, 0, 0}, 50, 1, 1));
  const TOrbitView fitted = FrameModel(model, 870, 612, 0, 0);
  const TOrbitView sphere = FrameSphere(ModelBounds(model), 870, 612, 0, 0);
  const TVec3f end{50, 0, 1};
  // Seen from the front the rod's length runs across the picture: framed by
  // its extent, it spans the width less the margin; by its sphere, the height.
  EXPECT_NEAR(Project(fitted, 870, 612, end).X, 1 / kFitMargin, 1e-3);
  EXPECT_LT(Project(sphere, 870, 612, end).X, 0.75);
}

}  // namespace
