// Bounding sphere, fitting and orbiting.
#include "Framing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "Unit3DS.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
double Radians(double Degrees) { return Degrees * kPi / 180.0; }

bool Finite(const TVec3f& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

float Aspect(int Width, int Height) {
  return Width > 0 && Height > 0 ? static_cast<float>(static_cast<double>(Width) / Height) : 1.0f;
}

// Unit vector from the centre towards the eye.
void Direction(float Azimuth, float Elevation, double Out[3]) {
  const double a = Radians(Azimuth), e = Radians(Elevation);
  Out[0] = std::sin(a) * std::cos(e);
  Out[1] = std::sin(e);
  Out[2] = std::cos(a) * std::cos(e);
}

}  // namespace

TBoundingSphere ModelBounds(const T3DModel& Model) {
  TBoundingSphere sphere;
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  const auto eachVertex = [&](auto&& Visit) {
    for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
      const T3DObject* object = Model.Objects(i);
      if (object == nullptr) continue;
      for (const TVec3f& v : object->Vertices) {
        if (Finite(v)) Visit(v);
      }
    }
  };
  eachVertex([&](const TVec3f& v) {
    const double p[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k) {
      low[k] = sphere.Empty ? p[k] : std::min(low[k], p[k]);
      high[k] = sphere.Empty ? p[k] : std::max(high[k], p[k]);
    }
    sphere.Empty = false;
  });
  if (sphere.Empty) return sphere;
  const double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
  double farthest = 0;
  eachVertex([&](const TVec3f& v) {
    const double d[3] = {v.X - centre[0], v.Y - centre[1], v.Z - centre[2]};
    farthest = std::max(farthest, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  });
  sphere.Centre = {static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])};
  sphere.Radius = static_cast<float>(std::sqrt(farthest));
  // Coordinates near the float range's end leave no sphere a camera could
  // stand off from; such a model keeps the fixed camera, as an empty one.
  if (!Finite(sphere.Centre) || !std::isfinite(sphere.Radius) || !std::isfinite(sphere.Radius * 400.0f)) {
    return TBoundingSphere{};
  }
  return sphere;
}

TVec3f TOrbitView::Eye() const {
  double d[3];
  Direction(Azimuth, Elevation, d);
  return {static_cast<float>(Centre.X + d[0] * Distance), static_cast<float>(Centre.Y + d[1] * Distance),
          static_cast<float>(Centre.Z + d[2] * Distance)};
}

void TOrbitView::Orbit(float DeltaAzimuth, float DeltaElevation) {
  Azimuth = std::remainder(Azimuth + DeltaAzimuth, 360.0f);
  Elevation = std::clamp(Elevation + DeltaElevation, -89.0f, 89.0f);
}

void TOrbitView::Pan(float Right, float Up) {
  // One view height at the centre's distance, in model units.
  const double height = 2.0 * Distance * std::tan(Radians(kFieldOfView / 2));
  double back[3];
  Direction(Azimuth, Elevation, back);
  // Right = up(0,1,0) x back, normalised; camera up = back x right.
  double right[3] = {back[2], 0, -back[0]};
  const double length = std::hypot(right[0], right[2]);
  if (length > 0) right[0] /= length, right[2] /= length;
  const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                        back[0] * right[1] - back[1] * right[0]};
  Centre.X = static_cast<float>(Centre.X + (right[0] * Right + up[0] * Up) * height);
  Centre.Y = static_cast<float>(Centre.Y + (right[1] * Right + up[1] * Up) * height);
  Centre.Z = static_cast<float>(Centre.Z + (right[2] * Right + up[2] * Up) * height);
}

void TOrbitView::Zoom(float Steps) {
  const float size = std::max(Sphere.Radius, 1e-6f);
  Distance = std::clamp(static_cast<float>(Distance * std::pow(0.85, Steps)), size * 0.02f, size * 200.0f);
}

namespace {

// Distance from the eye to the sphere's centre.
double SphereDistance(const TOrbitView& View) {
  const TVec3f eye = View.Eye();
  const TVec3f& c = View.Sphere.Centre;
  return std::sqrt(double(eye.X - c.X) * (eye.X - c.X) + double(eye.Y - c.Y) * (eye.Y - c.Y) +
                   double(eye.Z - c.Z) * (eye.Z - c.Z));
}

}  // namespace

float TOrbitView::NearPlane() const {
  const double d = SphereDistance(*this), r = Sphere.Radius * 1.05;
  // Inside or near the sphere the near plane comes close, but never so close
  // that the depth buffer loses all precision.
  return static_cast<float>(std::max({d - r, Distance * 0.01, r * 1e-4, 1e-6}));
}

float TOrbitView::FarPlane() const {
  const double d = SphereDistance(*this), r = Sphere.Radius * 1.05;
  return static_cast<float>(std::max(d + r, static_cast<double>(NearPlane()) * 2));
}

TOrbitView FrameSphere(const TBoundingSphere& Sphere, int Width, int Height, float Azimuth, float Elevation) {
  TOrbitView view;
  view.Sphere = Sphere;
  view.Azimuth = Azimuth;
  view.Elevation = Elevation;
  view.Orbit(0, 0);
  if (Sphere.Empty) return view;
  // A point (or a model of one repeated vertex) still gets a view of some size.
  float radius = Sphere.Radius;
  if (!(radius > 0)) {
    radius = std::max(1.0f, std::max({std::fabs(Sphere.Centre.X), std::fabs(Sphere.Centre.Y),
                                      std::fabs(Sphere.Centre.Z)}) * 1e-3f);
  }
  view.Sphere.Radius = radius;
  view.Centre = Sphere.Centre;
  // The narrower of the two fields of view decides.
  const double halfHeight = Radians(kFieldOfView / 2);
  const double halfWidth = std::atan(std::tan(halfHeight) * Aspect(Width, Height));
  const double half = std::min(halfHeight, halfWidth);
  view.Distance = static_cast<float>(radius * kFitMargin / std::sin(half));
  return view;
}

void ApplyOrbitView(const TOrbitView& View, int Width, int Height) {
  glViewport(0, 0, Width, Height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, Aspect(Width, Height), View.NearPlane(), View.FarPlane());
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const TVec3f eye = View.Eye();
  gluLookAt(eye.X, eye.Y, eye.Z, View.Centre.X, View.Centre.Y, View.Centre.Z, 0, 1, 0);
}
