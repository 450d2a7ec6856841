// Building the Corvane's parts, turning them into the world, and checking
// their winding and their fit in the fixed camera's view.
#include "Craft.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace makesample {

TVec operator+(const TVec& A, const TVec& B) { return {A.X + B.X, A.Y + B.Y, A.Z + B.Z}; }
TVec operator-(const TVec& A, const TVec& B) { return {A.X - B.X, A.Y - B.Y, A.Z - B.Z}; }
TVec operator*(const TVec& A, double S) { return {A.X * S, A.Y * S, A.Z * S}; }
double Dot(const TVec& A, const TVec& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; }
TVec Cross(const TVec& A, const TVec& B) {
  return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Length(const TVec& A) { return std::sqrt(Dot(A, A)); }

namespace {

constexpr double kPi = std::numbers::pi;

double Radians(double Degrees) { return Degrees * kPi / 180.0; }

// Adds vertices and faces to a part. Every face is turned so that it is
// counter-clockwise seen from outside: Inside gives, for a face's centre, a
// point that lies inside the part, behind the face.
class TBuilder {
 public:
  using TInside = std::function<TVec(const TVec& FaceCentre)>;
  TBuilder(TPart& APart, TInside AInside) : Part(APart), Inside(std::move(AInside)) {}

  uint16_t Vertex(const TVec& P, double U, double V) {
    if (Part.Vertices.size() >= 0xFFFF) throw std::runtime_error("too many vertices in " + Part.Name);
    Part.Vertices.push_back(P);
    Part.TexCoords.push_back({U, V});
    return static_cast<uint16_t>(Part.Vertices.size() - 1);
  }

  void Triangle(uint16_t A, uint16_t B, uint16_t C) {
    const TVec& a = Part.Vertices[A];
    const TVec& b = Part.Vertices[B];
    const TVec& c = Part.Vertices[C];
    const TVec centre = (a + b + c) * (1.0 / 3.0);
    const TVec normal = Cross(b - a, c - a);
    if (Length(normal) < 1e-9) throw std::runtime_error("degenerate face in " + Part.Name);
    const TVec inside = Inside(centre);
    if (Dot(normal, centre - inside) < 0) std::swap(B, C);
    Part.Faces.push_back({A, B, C});
    Part.Inside.push_back(inside);
  }

  // A, B, C, D around the quad's edge, in either direction.
  void Quad(uint16_t A, uint16_t B, uint16_t C, uint16_t D) {
    Triangle(A, B, C);
    Triangle(A, C, D);
  }

 private:
  TPart& Part;
  TInside Inside;
};

// A cross-section of a lofted part: an ellipse around the line (X, Yc, Zc)
// with half-width W (along Z) and half-height H (along Y); W = H = 0 is a tip.
struct TStation {
  double X, W, H, Yc;
};

// A body of revolution-like shape along X through the given stations
// (ascending X), Segments around. The ring starts at the bottom, where the
// texture seam is least seen. The first station is closed by a flat cap
// facing -X unless it is a tip; the last must be a tip.
void Loft(TPart& Part, const std::vector<TStation>& Stations, double Zc, int Segments, double URepeat) {
  const double x0 = Stations.front().X;
  const double x1 = Stations.back().X;
  const auto axisAt = [&](double X) {
    // The axis point of the section at X, for the winding reference.
    for (size_t i = 0; i + 1 < Stations.size(); ++i) {
      const TStation& s0 = Stations[i];
      const TStation& s1 = Stations[i + 1];
      if (X <= s1.X || i + 2 == Stations.size()) {
        const double t = std::clamp((X - s0.X) / (s1.X - s0.X), 0.0, 1.0);
        return TVec{X, s0.Yc + (s1.Yc - s0.Yc) * t, Zc};
      }
    }
    return TVec{X, Stations.front().Yc, Zc};
  };
  TBuilder surface(Part, [&](const TVec& C) { return axisAt(C.X); });
  const auto at = [&](const TStation& S, int K) {
    const double a = Radians(-90.0 + 360.0 * K / Segments);
    return TVec{S.X, S.Yc + S.H * std::sin(a), Zc + S.W * std::cos(a)};
  };
  const auto u = [&](double X) { return (X - x0) / (x1 - x0) * URepeat; };

  std::vector<std::vector<uint16_t>> rings;
  for (const TStation& s : Stations) {
    std::vector<uint16_t> ring;
    if (s.W == 0 && s.H == 0) {
      ring.push_back(surface.Vertex({s.X, s.Yc, Zc}, u(s.X), 0.5));
    } else {
      for (int k = 0; k <= Segments; ++k) ring.push_back(surface.Vertex(at(s, k), u(s.X), static_cast<double>(k) / Segments));
    }
    rings.push_back(std::move(ring));
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& r0 = rings[i];
    const auto& r1 = rings[i + 1];
    for (int k = 0; k < Segments; ++k) {
      if (r1.size() == 1) {
        surface.Triangle(r0[k], r1[0], r0[k + 1]);
      } else if (r0.size() == 1) {
        surface.Triangle(r0[0], r1[k], r1[k + 1]);
      } else {
        surface.Quad(r0[k], r1[k], r1[k + 1], r0[k + 1]);
      }
    }
  }
  const TStation& back = Stations.front();
  if (back.W > 0 && back.H > 0) {
    // The flat back: its own vertices, so that its edge stays sharp.
    TBuilder cap(Part, [&](const TVec&) { return TVec{back.X + 1.0, back.Yc, Zc}; });
    const uint16_t centre = cap.Vertex({back.X, back.Yc, Zc}, 0.5, 0.5);
    std::vector<uint16_t> rim;
    for (int k = 0; k < Segments; ++k) {
      const double a = Radians(-90.0 + 360.0 * k / Segments);
      rim.push_back(cap.Vertex(at(back, k), 0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)));
    }
    for (int k = 0; k < Segments; ++k) cap.Triangle(centre, rim[k], rim[(k + 1) % Segments]);
  }
}

// A flat disc facing -X (an exhaust glow), Segments around.
void Disc(TPart& Part, const TVec& Centre, double Radius, int Segments) {
  TBuilder disc(Part, [&](const TVec&) { return Centre + TVec{1.0, 0, 0}; });
  const uint16_t centre = disc.Vertex(Centre, 0.5, 0.5);
  std::vector<uint16_t> rim;
  for (int k = 0; k < Segments; ++k) {
    const double a = 2 * kPi * k / Segments;
    rim.push_back(disc.Vertex(Centre + TVec{0, Radius * std::sin(a), Radius * std::cos(a)}, 0.5 + 0.5 * std::cos(a),
                              0.5 + 0.5 * std::sin(a)));
  }
  for (int k = 0; k < Segments; ++k) disc.Triangle(centre, rim[k], rim[(k + 1) % Segments]);
}

// The upper half of an ellipsoid (the canopy), open at its base.
void Dome(TPart& Part, const TVec& Base, double Rx, double Ry, double Rz, int Segments, int Rings) {
  TBuilder dome(Part, [&](const TVec&) { return Base; });
  std::vector<std::vector<uint16_t>> rings;
  for (int j = 0; j < Rings; ++j) {
    const double e = Radians(90.0 * j / Rings);
    std::vector<uint16_t> ring;
    for (int k = 0; k <= Segments; ++k) {
      const double a = 2 * kPi * k / Segments;
      ring.push_back(dome.Vertex(Base + TVec{Rx * std::cos(e) * std::cos(a), Ry * std::sin(e), Rz * std::cos(e) * std::sin(a)},
                                 static_cast<double>(k) / Segments, static_cast<double>(j) / Rings));
    }
    rings.push_back(std::move(ring));
  }
  const uint16_t top = dome.Vertex(Base + TVec{0, Ry, 0}, 0.5, 1.0);
  for (int j = 0; j + 1 < Rings; ++j) {
    for (int k = 0; k < Segments; ++k) dome.Quad(rings[j][k], rings[j + 1][k], rings[j + 1][k + 1], rings[j][k + 1]);
  }
  for (int k = 0; k < Segments; ++k) dome.Triangle(rings[Rings - 1][k], top, rings[Rings - 1][k + 1]);
}

// A flat, tapering plate (wing or fin) between two outlines: Lower and Upper
// give the same four corners around the plate on its two faces. Every face
// has its own vertices (sharp edges). Uv maps a corner to its texture
// coordinate.
void Plate(TPart& Part, const std::array<TVec, 4>& Lower, const std::array<TVec, 4>& Upper,
           const std::function<TUv(const TVec&)>& Uv) {
  TVec centre;
  for (int i = 0; i < 4; ++i) centre = centre + Lower[i] + Upper[i];
  centre = centre * (1.0 / 8.0);
  TBuilder plate(Part, [&](const TVec&) { return centre; });
  const auto face = [&](const TVec& A, const TVec& B, const TVec& C, const TVec& D) {
    const TUv ua = Uv(A), ub = Uv(B), uc = Uv(C), ud = Uv(D);
    plate.Quad(plate.Vertex(A, ua.U, ua.V), plate.Vertex(B, ub.U, ub.V), plate.Vertex(C, uc.U, uc.V),
               plate.Vertex(D, ud.U, ud.V));
  };
  face(Upper[0], Upper[1], Upper[2], Upper[3]);
  face(Lower[0], Lower[1], Lower[2], Lower[3]);
  for (int i = 0; i < 4; ++i) {
    const int n = (i + 1) % 4;
    face(Lower[i], Lower[n], Upper[n], Upper[i]);
  }
}

TPart NewPart(const std::string& Name, const std::string& Material, uint32_t SmoothingGroup,
              bool TexCoordsAfterFaceList = false) {
  TPart part;
  part.Name = Name;
  part.Material = Material;
  part.SmoothingGroup = SmoothingGroup;
  part.TexCoordsAfterFaceList = TexCoordsAfterFaceList;
  return part;
}

TPart Hull() {
  TPart part = NewPart("Hull", "HULL_PANELS", 1);
  Loft(part,
       {{-26, 5.0, 4.0, 0.0},
        {-22, 6.0, 4.5, 0.0},
        {-10, 6.5, 5.0, 0.0},
        {4, 6.0, 4.5, -0.3},
        {14, 4.5, 3.5, -0.5},
        {22, 2.5, 2.0, -0.8},
        {28, 0.0, 0.0, -1.0}},
       0.0, 16, 2.0);
  return part;
}

TPart Cockpit() {
  TPart part = NewPart("Cockpit", "CANOPY_GLASS", 1);
  Dome(part, {9.0, 1.8, 0.0}, 6.5, 3.4, 2.6, 16, 6);
  return part;
}

TPart Wing(const std::string& Name, double Side) {
  TPart part = NewPart(Name, "WING_STRIPES", 0);
  // Root chord from x = 6 to -14 at the hull's side, swept tip from -12 to
  // -21 at 24 units out, with 2 units of dihedral.
  const double rootY = -1.0, rootHalf = 0.8, tipY = 1.0, tipHalf = 0.25;
  const std::array<TVec, 4> planform = {TVec{6, 0, 5 * Side}, TVec{-14, 0, 5 * Side}, TVec{-21, 0, 24 * Side},
                                        TVec{-12, 0, 24 * Side}};
  std::array<TVec, 4> lower, upper;
  for (int i = 0; i < 4; ++i) {
    const bool tip = i >= 2;
    const double y = tip ? tipY : rootY;
    const double half = tip ? tipHalf : rootHalf;
    lower[i] = planform[i] + TVec{0, y - half, 0};
    upper[i] = planform[i] + TVec{0, y + half, 0};
  }
  Plate(part, lower, upper, [](const TVec& P) {
    return TUv{(std::abs(P.Z) - 5.0) / 19.0, (P.X + 21.0) / 27.0 + (P.Y > 0 ? 0.0 : 0.02)};
  });
  return part;
}

TPart Engine(const std::string& Name, double Side) {
  TPart part = NewPart(Name, "ENGINE_METAL", 1);
  Loft(part, {{-25, 2.0, 2.0, -1.8}, {-23.5, 2.5, 2.5, -1.8}, {-14, 2.5, 2.5, -1.8}, {-9, 2.1, 2.1, -1.8},
              {-5, 0.0, 0.0, -1.8}},
       9.5 * Side, 14, 1.0);
  return part;
}

TPart Fin() {
  TPart part = NewPart("Fin", "WING_STRIPES", 0, true);
  const std::array<TVec, 4> outline = {TVec{-12, 3.5, 0}, TVec{-26, 3.5, 0}, TVec{-27, 12, 0}, TVec{-21, 12, 0}};
  std::array<TVec, 4> left, right;
  for (int i = 0; i < 4; ++i) {
    const double half = i >= 2 ? 0.2 : 0.6;
    left[i] = outline[i] + TVec{0, 0, -half};
    right[i] = outline[i] + TVec{0, 0, half};
  }
  Plate(part, left, right, [](const TVec& P) { return TUv{(P.X + 27.0) / 15.0, (P.Y - 3.5) / 8.5}; });
  return part;
}

TPart Exhausts() {
  TPart part = NewPart("Exhausts", "EXHAUST_GLOW", 0);
  Disc(part, {-25.05, -1.8, 9.5}, 1.7, 14);
  Disc(part, {-25.05, -1.8, -9.5}, 1.7, 14);
  return part;
}

// Craft frame to world: scaled by 1.3, a turn of 220 degrees about Y (the
// nose comes round towards the viewer's left), then a tilt of 40 degrees
// about X that shows the viewer the craft's back; then the centre of its
// bounding box goes to (0, 30, 0).
TVec Turn(const TVec& Craft) {
  const double yaw = Radians(220.0), tilt = Radians(40.0);
  const TVec P = Craft * 1.3;
  const TVec a{P.X * std::cos(yaw) + P.Z * std::sin(yaw), P.Y, -P.X * std::sin(yaw) + P.Z * std::cos(yaw)};
  return {a.X, a.Y * std::cos(tilt) - a.Z * std::sin(tilt), a.Y * std::sin(tilt) + a.Z * std::cos(tilt)};
}

}  // namespace

std::vector<TPart> BuildCorvane() {
  std::vector<TPart> parts = {Hull(),
                              Cockpit(),
                              Wing("WingL", -1.0),
                              Wing("WingR", 1.0),
                              Engine("EngineL", -1.0),
                              Engine("EngineR", 1.0),
                              Fin(),
                              Exhausts()};
  TVec lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
  TVec hi = lo * -1.0;
  for (TPart& part : parts) {
    for (TVec& v : part.Vertices) {
      v = Turn(v);
      lo = {std::min(lo.X, v.X), std::min(lo.Y, v.Y), std::min(lo.Z, v.Z)};
      hi = {std::max(hi.X, v.X), std::max(hi.Y, v.Y), std::max(hi.Z, v.Z)};
    }
    for (TVec& p : part.Inside) p = Turn(p);
  }
  const TVec shift = TVec{0, 30, 0} - (lo + hi) * 0.5;
  for (TPart& part : parts) {
    TVec sum;
    for (TVec& v : part.Vertices) {
      v = v + shift;
      sum = sum + v;
    }
    for (TVec& p : part.Inside) p = p + shift;
    part.Centre = sum * (1.0 / static_cast<double>(part.Vertices.size()));
  }
  return parts;
}

void CheckWinding(const std::vector<TPart>& Parts) {
  for (const TPart& part : Parts) {
    for (size_t f = 0; f < part.Faces.size(); ++f) {
      const TVec& p0 = part.Vertices[part.Faces[f][0]];
      const TVec& p1 = part.Vertices[part.Faces[f][1]];
      const TVec& p2 = part.Vertices[part.Faces[f][2]];
      // The viewer's face normal with its sign turned back, as
      // the vertex normals get it: it must point out of the part.
      const TVec viewerNormal = Cross(p0 - p2, p2 - p1) * -1.0;
      const TVec centre = (p0 + p1 + p2) * (1.0 / 3.0);
      if (Dot(viewerNormal, centre - part.Inside[f]) <= 0) {
        throw std::runtime_error(part.Name + ": face " + std::to_string(f) + " is not counter-clockwise from outside");
      }
    }
  }
}

TViewFit FitInView(const std::vector<TPart>& Parts) {
  const TVec eye{0, 20, 120}, centre{0, 30, 0}, up{0, 1, 0};
  TVec f = centre - eye;
  f = f * (1.0 / Length(f));
  TVec s = Cross(f, up);
  s = s * (1.0 / Length(s));
  const TVec u = Cross(s, f);
  const double tanHalf = std::tan(Radians(45.0 / 2));
  const double aspect = 870.0 / 612.0;
  TViewFit fit{0, std::numeric_limits<double>::max(), 0};
  for (const TPart& part : Parts) {
    for (const TVec& v : part.Vertices) {
      const TVec d = v - eye;
      const double depth = Dot(d, f);
      fit.NearestDepth = std::min(fit.NearestDepth, depth);
      fit.FarthestDepth = std::max(fit.FarthestDepth, depth);
      const double x = Dot(d, s) / (depth * tanHalf * aspect);
      const double y = Dot(d, u) / (depth * tanHalf);
      fit.MaxNdc = std::max({fit.MaxNdc, std::abs(x), std::abs(y)});
    }
  }
  return fit;
}

}  // namespace makesample
