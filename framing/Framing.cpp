// Bounding sphere, fitting and orbiting.
#include "Framing.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Unit3DS.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
double Radians(double Degrees) { return Degrees * kPi / 180.0; }

bool Finite(const TVec3f& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }

// A face whose corners all lie on one line (or one point) draws no pixel.
bool HasArea(const TVec3f& A, const TVec3f& B, const TVec3f& C) {
  const double u[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
  const double v[3] = {double(C.X) - A.X, double(C.Y) - A.Y, double(C.Z) - A.Z};
  return u[1] * v[2] - u[2] * v[1] != 0 || u[2] * v[0] - u[0] * v[2] != 0 || u[0] * v[1] - u[1] * v[0] != 0;
}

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

namespace {

// A face that draws: its three corners exist, are finite and span an area.
// Files keep collapsed objects (every vertex at one point) whose faces draw
// nothing.
bool Draws(const T3DObject& Object, const TFace3& Face) {
  if (!Object.FaceInRange(Face)) return false;
  const TVec3f &a = Object.Vertices[Face.A], &b = Object.Vertices[Face.B], &c = Object.Vertices[Face.C];
  return Finite(a) && Finite(b) && Finite(c) && HasArea(a, b, c);
}

// The vertices a model is framed by: per object, which of its vertices a face
// that draws uses.
class TFramedVertices {
 public:
  // Placements, when given, name the objects drawn and where: each object's
  // vertices are visited through every matrix that places it, and objects
  // no placement names are left out.
  explicit TFramedVertices(const T3DModel& Model, const std::vector<TFramePlacement>* Placed = nullptr)
      : Source(Model), Placements(Placed) {
    Used.resize(static_cast<size_t>(std::max(Model.ObjectCount(), 0)));
    for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
      const T3DObject* object = Model.Objects(i);
      if (object == nullptr) continue;
      std::vector<uint8_t>& used = Used[static_cast<size_t>(i)];
      for (const TFace3& face : object->Faces) {
        if (!Draws(*object, face)) continue;
        if (used.empty()) used.assign(object->Vertices.size(), 0);
        used[face.A] = used[face.B] = used[face.C] = 1;
      }
    }
  }

  template <typename TVisit>
  void ForEach(TVisit&& Visit) const {
    if (Placements != nullptr) {
      for (const TFramePlacement& placement : *Placements) VisitPlaced(placement, Visit);
      return;
    }
    for (size_t i = 0; i < Used.size(); ++i) {
      const std::vector<uint8_t>& used = Used[i];
      if (used.empty()) continue;
      const TVec3f* vertices = Source.Objects(static_cast<int32_t>(i))->Vertices.data();
      for (size_t v = 0; v < used.size(); ++v) {
        if (used[v] != 0) Visit(vertices[v]);
      }
    }
  }

 private:
  // The object's framed vertices through the placement's matrix; a vertex
  // the matrix takes out of the float range is left out, as a non-finite
  // stored one is.
  template <typename TVisit>
  void VisitPlaced(const TFramePlacement& Placement, TVisit&& Visit) const {
    if (Placement.Object >= Used.size() || Placement.Matrix == nullptr) return;
    const std::vector<uint8_t>& used = Used[Placement.Object];
    if (used.empty()) return;
    const float* m = Placement.Matrix;
    const TVec3f* vertices = Source.Objects(static_cast<int32_t>(Placement.Object))->Vertices.data();
    for (size_t v = 0; v < used.size(); ++v) {
      if (used[v] == 0) continue;
      const double x = vertices[v].X, y = vertices[v].Y, z = vertices[v].Z;
      const TVec3f placed{static_cast<float>(m[0] * x + m[4] * y + m[8] * z + m[12]),
                          static_cast<float>(m[1] * x + m[5] * y + m[9] * z + m[13]),
                          static_cast<float>(m[2] * x + m[6] * y + m[10] * z + m[14])};
      if (Finite(placed)) Visit(placed);
    }
  }

  const T3DModel& Source;
  const std::vector<TFramePlacement>* Placements;
  std::vector<std::vector<uint8_t>> Used;  // empty for an object with nothing drawn
};

TBoundingSphere SphereOf(const TFramedVertices& Framed) {
  TBoundingSphere sphere;
  double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  Framed.ForEach([&](const TVec3f& v) {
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
  Framed.ForEach([&](const TVec3f& v) {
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

}  // namespace

TBoundingSphere ModelBounds(const T3DModel& Model) { return SphereOf(TFramedVertices(Model)); }

TBoundingSphere ModelBounds(const T3DModel& Model, const std::vector<TFramePlacement>& Placements) {
  return SphereOf(TFramedVertices(Model, &Placements));
}

bool HasDrawnFace(const T3DModel& Model) {
  for (int32_t i = 0; i < Model.ObjectCount(); ++i) {
    const T3DObject* object = Model.Objects(i);
    if (object == nullptr) continue;
    for (const TFace3& face : object->Faces) {
      if (Draws(*object, face)) return true;
    }
  }
  return false;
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

// How far in front of the eye, along the line of sight, the sphere's centre
// lies: every point of the sphere lies within its radius of that depth, also
// when the view looks past the centre.
double SphereDepth(const TOrbitView& View) {
  const TVec3f eye = View.Eye();
  const TVec3f& c = View.Sphere.Centre;
  double back[3];
  Direction(View.Azimuth, View.Elevation, back);
  return -(double(c.X - eye.X) * back[0] + double(c.Y - eye.Y) * back[1] + double(c.Z - eye.Z) * back[2]);
}

}  // namespace

float TOrbitView::NearPlane() const {
  const double d = SphereDepth(*this), r = Sphere.Radius * 1.05;
  // Inside or near the sphere the near plane comes close, but never so close
  // that the depth buffer loses all precision.
  return static_cast<float>(std::max({d - r, Distance * 0.01, r * 1e-4, 1e-6}));
}

float TOrbitView::FarPlane() const {
  const double d = SphereDepth(*this), r = Sphere.Radius * 1.05;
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

namespace {

TOrbitView FrameVertices(const TFramedVertices& framed, int Width, int Height, float Azimuth, float Elevation) {
  const TBoundingSphere sphere = SphereOf(framed);
  TOrbitView view = FrameSphere(sphere, Width, Height, Azimuth, Elevation);
  if (sphere.Empty || !(sphere.Radius > 0)) return view;
  // The view's axes: right and up on the screen, back towards the eye.
  double back[3];
  Direction(view.Azimuth, view.Elevation, back);
  double right[3] = {back[2], 0, -back[0]};
  const double length = std::hypot(right[0], right[2]);
  right[0] /= length, right[2] /= length;
  const double up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                        back[0] * right[1] - back[1] * right[0]};
  // A vertex at (x, y, z) on these axes, seen from an eye at depth E with the
  // view's centre at (cx, cy), shows inside the margin when
  // |x - cx| <= tx (E - z) and |y - cy| <= ty (E - z). Over all vertices that
  // holds for E >= (max(x + tx z) - min(x - tx z)) / (2 tx), with cx the
  // middle of the two, and the same for y: four extremes decide the eye.
  const double ty = std::tan(Radians(kFieldOfView / 2)) / kFitMargin;
  const double tx = ty * Aspect(Width, Height);
  const TVec3f& c = sphere.Centre;
  const auto onAxes = [&](const TVec3f& v, double& x, double& y, double& z) {
    const double d[3] = {double(v.X) - c.X, double(v.Y) - c.Y, double(v.Z) - c.Z};
    x = d[0] * right[0] + d[2] * right[2];
    y = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
    z = d[0] * back[0] + d[1] * back[1] + d[2] * back[2];
  };
  constexpr double kHuge = std::numeric_limits<double>::infinity();
  double xHigh = -kHuge, xLow = kHuge, yHigh = -kHuge, yLow = kHuge, zHigh = -kHuge, zLow = kHuge;
  framed.ForEach([&](const TVec3f& v) {
    double x, y, z;
    onAxes(v, x, y, z);
    xHigh = std::max(xHigh, x + tx * z), xLow = std::min(xLow, x - tx * z);
    yHigh = std::max(yHigh, y + ty * z), yLow = std::min(yLow, y - ty * z);
    zHigh = std::max(zHigh, z), zLow = std::min(zLow, z);
  });
  // The nearest vertex stays clear of the eye, so the near plane (at least a
  // hundredth of the distance) never cuts it.
  const double zMiddle = (zHigh + zLow) / 2;
  const double eye = std::max({(xHigh - xLow) / (2 * tx), (yHigh - yLow) / (2 * ty),
                               zHigh + 0.02 * (zHigh - zLow) + 1e-3 * sphere.Radius});
  // Any centre between these bounds keeps the model inside the picture.
  const double cxLow = xHigh - tx * eye, cxHigh = xLow + tx * eye;
  const double cyLow = yHigh - ty * eye, cyHigh = yLow + ty * eye;
  double cx = (xHigh + xLow) / 2, cy = (yHigh + yLow) / 2;
  // The one that centres the picture: where the vertices seen farthest left
  // and right (up and down) lie equally far from the middle. Seen through
  // the perspective that is no midpoint of coordinates; each pass solves it
  // for the two extreme vertices of the last and takes the next extremes,
  // which after a few passes stay the same.
  for (int pass = 0; pass < 8; ++pass) {
    struct TExtreme {
      double Seen, Coordinate, Depth;
    };
    TExtreme rightmost{-kHuge, 0, 1}, leftmost{kHuge, 0, 1}, topmost{-kHuge, 0, 1}, bottommost{kHuge, 0, 1};
    framed.ForEach([&](const TVec3f& v) {
      double x, y, z;
      onAxes(v, x, y, z);
      const double depth = eye - z;
      const double sx = (x - cx) / depth, sy = (y - cy) / depth;
      if (sx > rightmost.Seen) rightmost = {sx, x, depth};
      if (sx < leftmost.Seen) leftmost = {sx, x, depth};
      if (sy > topmost.Seen) topmost = {sy, y, depth};
      if (sy < bottommost.Seen) bottommost = {sy, y, depth};
    });
    const auto centred = [](const TExtreme& High, const TExtreme& Low) {
      return std::fabs(High.Seen + Low.Seen) <= 1e-7 * (High.Seen - Low.Seen);
    };
    if (centred(rightmost, leftmost) && centred(topmost, bottommost)) break;
    const auto solve = [](const TExtreme& High, const TExtreme& Low) {
      return (High.Coordinate / High.Depth + Low.Coordinate / Low.Depth) / (1 / High.Depth + 1 / Low.Depth);
    };
    cx = std::clamp(solve(rightmost, leftmost), std::min(cxLow, cxHigh), std::max(cxLow, cxHigh));
    cy = std::clamp(solve(topmost, bottommost), std::min(cyLow, cyHigh), std::max(cyLow, cyHigh));
  }
  const double centre[3] = {c.X + cx * right[0] + cy * up[0] + zMiddle * back[0],
                            c.Y + cy * up[1] + zMiddle * back[1],
                            c.Z + cx * right[2] + cy * up[2] + zMiddle * back[2]};
  view.Centre = {static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])};
  view.Distance = static_cast<float>(eye - zMiddle);
  return view;
}

}  // namespace

TOrbitView FrameModel(const T3DModel& Model, int Width, int Height, float Azimuth, float Elevation) {
  return FrameVertices(TFramedVertices(Model), Width, Height, Azimuth, Elevation);
}

TOrbitView FrameModel(const T3DModel& Model, const std::vector<TFramePlacement>& Placements, int Width, int Height,
                      float Azimuth, float Elevation) {
  return FrameVertices(TFramedVertices(Model, &Placements), Width, Height, Azimuth, Elevation);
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
